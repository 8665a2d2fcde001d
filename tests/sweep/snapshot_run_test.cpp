// Runs recorded with -snapshot-out and replayed with -snapshot-in, in-process against a fake
// exchange: the replay writes the recorded run's rows, trade lines and summary byte for byte
// (its own run stamp and host aside), failed downloads of every kind included, with no request
// and no pause; it replays other shards and caps of one recording; and damaged, incomplete or
// hostile snapshots are refused without a silent error row.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <regex>
#include <set>

#include "format/grid.hpp"
#include "snapshot/gzip_body.hpp"
#include "support/candle_body.hpp"
#include "support/fake_exchange.hpp"
#include "support/no_network.hpp"
#include "support/scratch_dir.hpp"
#include "support/sweep_dataset.hpp"
#include "support/test_env.hpp"
#include "sweep/app.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;
using testing::FakeExchange;
using testing::NoNetwork;
using testing::Reply;

using testing::slurp;

// What one in-process run leaves behind, filled by run() after runFennick returns: exit status,
// the contents of the two output files, standard output, standard error and the pauses asked for.
// The status starts at -1, which no test here expects.
struct RunOutput {
  int status = -1;
  std::string rows;
  std::string trades;
  std::string summary;
  std::string err;
  std::vector<std::int64_t> pauses;
};

// The texts with every record's run stamp and host taken out (the summary's too).
std::string withoutIdentity(const std::string& text) {
  // Matches only where the host follows the run stamp directly. The whitespace between the two is
  // captured and put back, so one pattern serves the compact rows and the spaced summary:
  // "run_at":"1971-01-01T00:00:00Z","host":"replay-host" becomes "run_at":"","host":"".
  static const std::regex stamp(R"re("run_at": ?"[^"]*",( ?\n? *)"host": ?"[^"]*")re");
  return std::regex_replace(text, stamp, "\"run_at\":\"\",$1\"host\":\"\"");
}

// Fixture shared by the recording and replay tests. A typical test calls serveMarket(), records
// with run(), then calls replay() on the same directory and compares the two outputs.
class SnapshotRunTest : public ::testing::Test {
 protected:
  // `live` (at least 3) selectable symbols, in byte order in `symbols_`; downloads of the
  // first three fail in every way a download can fail, one only on its first attempt.
  void serveMarket(int live) {
    // The candle handler below indexes symbols_[0] to symbols_[2]. A failed ASSERT returns from
    // this helper only, not from the test that called it.
    ASSERT_GE(live, 3);
    list_ = testing::instrumentList(live, 11);
    for (const auto& e : list_) {
      if (e.selectable) symbols_.push_back(e.instId);
    }
    // The sweep takes symbols in byte order, so after this sort symbols_[0] is the first one an
    // unsplit run downloads.
    std::sort(symbols_.begin(), symbols_.end());
    // The first list request fails with 503 and the second succeeds, so the recorded run has to
    // retry before it knows any symbol.
    ex_.onInstruments(std::vector<Reply>{Reply(503, "<html>busy</html>", "text/html"),
                                         Reply(200, testing::instrumentEnvelope(list_))});
    ex_.onCandles([this](const std::string& inst, const std::string& bar) {
      const std::string key = inst + " " + bar;
      int seen = 0;
      {
        // The lock covers just the counter; replies are built outside it. The counter holds the
        // earlier requests for this symbol and bar, 0 on the first, and is not reset between runs
        // of one test.
        std::lock_guard lock(mu_);
        seen = asked_[key]++;
      }
      // An exchange error inside an HTTP 200 reply, given on every attempt, so the download ends
      // as a failure.
      if (key == symbols_[0] + " 1m") {
        return Reply(200, R"({"code":"51001","data":[],"msg":"Instrument ID doesn't exist."})");
      }
      // The candle path reports this one as a JSON parse error of the HTML body, not as an HTTP
      // status; the byte-for-byte test looks for that text.
      if (key == symbols_[0] + " 3m") return Reply(503, "<html>busy</html>", "text/html");
      if (key == symbols_[1] + " 5m") {
        Reply cut(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
        cut.cutAfter = 1000;  // the connection drops mid-body: a transport failure
        return cut;
      }
      // A well-formed reply with too few candles: 50 where the other downloads get 300. Its error
      // row reads "candles too few: 50".
      if (key == symbols_[1] + " 15m") {
        return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 50)));
      }
      // Refused on the first request alone, so the retry succeeds and the download does not count
      // as failed. A later live run in the same test gets the candles at once, and its rows still
      // match.
      if (key == symbols_[2] + " 30m" && seen == 0) {
        return Reply(200, R"({"code":"50011","data":[],"msg":"Too Many Requests"})");
      }
      return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
    });
  }

  // Runs the program against the fake exchange with both output files in the scratch directory,
  // placed ahead of the caller's flags. Tests that need their own -out, or an old output file left
  // in place, call runFennick directly.
  RunOutput run(std::vector<std::string> args, Env* envOverride = nullptr) {
    const std::string rows = tmp_ / "rows.jsonl";
    const std::string trades = tmp_ / "trades.jsonl";
    // The paths are the same for each run of a test, so the files are removed first. Otherwise a
    // run refused before it opens them would seem to have written the previous run's rows.
    fs::remove(rows);
    fs::remove(trades);
    args.insert(args.begin(), {"-out", rows, "-trades-out", trades});
    testing::TestEnv own;
    // The cast is unchecked: an override has to be a TestEnv, because the captured output and
    // pauses are read from it below.
    testing::TestEnv& env = envOverride ? static_cast<testing::TestEnv&>(*envOverride) : own;
    RunOutput r;
    r.status = runFennick(args, env, ex_.base());
    r.rows = slurp(rows);
    r.trades = slurp(trades);
    r.summary = env.out();
    r.err = env.err();
    r.pauses = env.pauses();
    return r;
  }

  // A replay in an environment of its own: another host, another clock, no network.
  RunOutput replay(std::vector<std::string> args) {
    // Declared before the environment that points to it, so it outlives that environment. It
    // counts the requests made, and the check below demands zero.
    NoNetwork none;
    testing::TestEnv env(&none);
    env.host = "replay-host";
    // 365 days after the clock's 1970 epoch. Since 1970 was not a leap year, this run is stamped
    // 1971-01-01T00:00:00Z, which tells its records from the live ones.
    env.wallClock = std::chrono::system_clock::time_point(std::chrono::hours(24 * 365));
    RunOutput r = run(std::move(args), &env);
    EXPECT_EQ(none.calls, 0);
    return r;
  }

  // Only names the directory. It is not created here, because a recording accepts a new or empty
  // directory and one test needs to fill it first.
  std::string snap() const { return tmp_ / "snap"; }

  testing::ScratchDir tmp_;
  FakeExchange ex_;
  std::vector<testing::InstrumentEntry> list_;
  // Filled by serveMarket() and left empty in tests that set up their own instrument list.
  std::vector<std::string> symbols_;
  std::mutex mu_;
  // Requests seen so far, keyed by "symbol bar" as in the handler; guarded by mu_.
  std::map<std::string, int> asked_;
};

TEST_F(SnapshotRunTest, ReplayWritesTheRecordedRunByteForByte) {
  serveMarket(4);
  const RunOutput live = run({"-snapshot-out", snap()});
  ASSERT_EQ(live.status, 0) << live.err;
  // Failed downloads are reported as rows, so standard error stays empty even though four of them
  // failed.
  EXPECT_EQ(live.err, "");
  // The manifest marks a finished recording; without it a replay is refused.
  ASSERT_TRUE(fs::exists(fs::path(snap()) / "manifest.json"));

  const RunOutput again = replay({"-snapshot-in", snap()});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(again.err, "");
  EXPECT_TRUE(again.pauses.empty());  // no 80 ms pauses, no retry pauses
  // Only the run stamp and the host are the replay's own.
  EXPECT_NE(again.rows, live.rows);
  EXPECT_NE(again.rows.find(R"("run_at":"1971-01-01T00:00:00Z","host":"replay-host")"),
            std::string::npos);
  // Comparing inside EXPECT_TRUE makes a mismatch report just a false value, where EXPECT_EQ would
  // print both files in full. The short summary below can afford EXPECT_EQ.
  EXPECT_TRUE(withoutIdentity(again.rows) == withoutIdentity(live.rows));
  EXPECT_TRUE(withoutIdentity(again.trades) == withoutIdentity(live.trades));
  EXPECT_EQ(withoutIdentity(again.summary), withoutIdentity(live.summary));

  // The failed downloads came back as the same error rows, each kind of failure once.
  for (const std::string& error :
       {std::string(R"("error":"okx code=51001 msg=Instrument ID doesn't exist.")"),
        std::string(R"("error":"[json.exception.parse_error.101] parse error at line 1)"),
        std::string(R"("error":"candles too few: 50")"), std::string(R"("error":"GET \")")}) {
    EXPECT_NE(again.rows.find(error), std::string::npos) << error;
  }
  // The four are the 1m and 3m downloads of the first symbol and the 5m and 15m downloads of the
  // second. The third symbol's 30m succeeded on its retry and is not among them.
  EXPECT_NE(live.summary.find(R"("failed": 4)"), std::string::npos) << live.summary;
}

TEST_F(SnapshotRunTest, OneRecordingReplaysOtherShardsAndCaps) {
  serveMarket(5);
  // Records the unsplit, uncapped run, so the snapshot covers the symbols that any of the narrower
  // runs below can select.
  ASSERT_EQ(run({"-snapshot-out", snap()}).status, 0);
  const std::vector<std::vector<std::string>> flagSets = {
      {"-shard", "0", "-shards", "3"},
      {"-shard", "1", "-shards", "3"},
      {"-shard", "2", "-shards", "3"},
      {"-max-symbols", "2"},
      {"-shard", "1", "-shards", "2", "-max-symbols", "1"},
  };
  for (const auto& flags : flagSets) {
    SCOPED_TRACE(flags[1]);
    // A live run with the same flags and no snapshot gives the expected output, so the selection
    // made on replay is checked against the real one.
    const RunOutput live = run(flags);
    ASSERT_EQ(live.status, 0) << live.err;
    std::vector<std::string> args = flags;
    args.insert(args.end(), {"-snapshot-in", snap()});
    const RunOutput again = replay(args);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_TRUE(withoutIdentity(again.rows) == withoutIdentity(live.rows));
    EXPECT_TRUE(withoutIdentity(again.trades) == withoutIdentity(live.trades));
    EXPECT_EQ(withoutIdentity(again.summary), withoutIdentity(live.summary));
  }
}

// Records shard 0 of 2 and replays shard 1, so none of the symbols replayed has a candle answer in
// the snapshot. The run still ends with status 0.
TEST_F(SnapshotRunTest, ASymbolTheSnapshotLacksIsAnErrorRowNamingIt) {
  serveMarket(4);
  ASSERT_EQ(run({"-snapshot-out", snap(), "-shard", "0", "-shards", "2"}).status, 0);
  const RunOutput other = replay({"-snapshot-in", snap(), "-shard", "1", "-shards", "2"});
  ASSERT_EQ(other.status, 0) << other.err;
  std::size_t lines = 0;
  std::istringstream rows(other.rows);
  for (std::string line; std::getline(rows, line); ++lines) {
    EXPECT_NE(line.find("the snapshot holds no answer for instrument "), std::string::npos) << line;
  }
  // Without this check the test would pass with no rows at all, had shard 1 held no symbol.
  EXPECT_GT(lines, 0u);
  // A missing symbol gives one error row per bar size, so the row count is a multiple of the
  // grid's interval count.
  EXPECT_EQ(lines % kIntervals.size(), 0u);
  // The row names the instrument and the bar.
  std::smatch m;
  // The dot does not match a newline in this regex syntax, so both captures come from one row. The
  // match refers into other.rows, which has to stay alive and unchanged while m is used.
  ASSERT_TRUE(std::regex_search(
      other.rows, m,
      std::regex(R"re("inst_id":"([^"]+)","interval":"1m".*?instrument ([^ ]+) at bar 1m")re")));
  EXPECT_EQ(m[1], m[2]);
}

TEST_F(SnapshotRunTest, ABarSizeTheSnapshotLacksIsAnErrorRowAndOneNotice) {
  serveMarket(3);
  ASSERT_EQ(run({"-snapshot-out", snap()}).status, 0);
  // As if the recording run's grid had no last bar size: its entries leave the manifest.
  const IntervalBar& last = kIntervals.back();
  const fs::path manifest = fs::path(snap()) / "manifest.json";
  std::string kept;
  std::istringstream lines(slurp(manifest));
  for (std::string line; std::getline(lines, line);) {
    // Drops whole lines, which relies on the manifest holding each entry on a line of its own.
    if (line.find("\"bar\":\"" + std::string(last.bar) + "\"") == std::string::npos) {
      kept += line + "\n";
    }
  }
  // If the dropped entry was the last of its array, the line before it now ends in a comma.
  // Turning ",\n]" into "\n]" keeps the manifest valid JSON.
  kept = std::regex_replace(kept, std::regex(",\n\\]"), "\n]");
  // The temporary stream is closed at the end of this statement, so the replay below reads the
  // complete file.
  std::ofstream(manifest, std::ios::binary | std::ios::trunc) << kept;

  const RunOutput r = replay({"-snapshot-in", snap()});
  ASSERT_EQ(r.status, 0) << r.err;
  // One notice for the bar size, not one per symbol: three symbols lack it, yet standard error
  // holds a single line.
  EXPECT_EQ(r.err, "fennick: the snapshot holds no answer at bar size " + std::string(last.label) +
                       ": its rows are error rows\n");
  std::size_t errors = 0;
  std::istringstream rows(r.rows);
  for (std::string line; std::getline(rows, line);) {
    // The other bar sizes are skipped because serveMarket() makes some of their downloads fail for
    // reasons of their own.
    if (line.find("\"interval\":\"" + std::string(last.label) + "\"") == std::string::npos) {
      continue;
    }
    ++errors;
    EXPECT_NE(line.find("the snapshot holds no answer for instrument "), std::string::npos) << line;
  }
  // One error row for each symbol at the missing bar size.
  EXPECT_EQ(errors, symbols_.size());
}

TEST_F(SnapshotRunTest, ADamagedBodyStopsTheReplayWithStatusTwoAndNoErrorRow) {
  serveMarket(3);
  ASSERT_EQ(run({"-snapshot-out", snap()}).status, 0);
  // The third symbol's 1m download succeeded when recorded. It is also that symbol's first, so a
  // replay that stops there has written no row for the symbol.
  const std::string victim = "candles/" + symbols_[2] + ".1m.gz";
  // The replacement is valid gzip around valid JSON, so unpacking and parsing raise no complaint.
  // What gives it away is its inflated size, which differs from the one recorded.
  std::ofstream(fs::path(snap()) / victim, std::ios::binary | std::ios::trunc)
      << snapshot::gzipBody("{\"code\":\"0\",\"msg\":\"\",\"data\":[]}").value();
  const RunOutput again = replay({"-snapshot-in", snap()});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.summary, "");  // no summary vouches for a damaged replay
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix
  // and leaves the actual sizes out.
  EXPECT_EQ(again.err.rfind("fennick: snapshot " + snap() + ": " + victim + ": inflates to", 0), 0u)
      << again.err;
  // The rows before it are written; none for the damaged download or after it.
  EXPECT_EQ(again.rows.find(symbols_[2]), std::string::npos);
  EXPECT_NE(again.rows.find(symbols_[1]), std::string::npos);
  // The damage must not turn into an error row either, so no row mentions the snapshot.
  EXPECT_EQ(again.rows.find("snapshot"), std::string::npos);
}

TEST_F(SnapshotRunTest, AMissingBodyOrManifestIsRefusedBeforeAnyOutputIsTouched) {
  serveMarket(3);
  ASSERT_EQ(run({"-snapshot-out", snap()}).status, 0);
  const std::string victim = "candles/" + symbols_[1] + ".2H.gz";
  fs::remove(fs::path(snap()) / victim);
  // Stands for the output of an earlier run. The test bypasses run() because that would delete
  // this file first.
  std::ofstream(tmp_.path() / "rows.jsonl") << "previous run\n";
  NoNetwork none;
  testing::TestEnv env(&none);
  const std::vector<std::string> args{"-snapshot-in", snap(), "-out", tmp_ / "rows.jsonl"};
  EXPECT_EQ(runFennick(args, env, ex_.base()), 2);
  // The missing body is found before the sweep starts, although it belongs to the second symbol:
  // the output file still has its old content afterwards.
  EXPECT_EQ(env.err(), "fennick: snapshot " + snap() + ": open " + snap() + "/" + victim +
                           ": No such file or directory\n");
  EXPECT_EQ(env.out(), "");
  EXPECT_EQ(slurp(tmp_.path() / "rows.jsonl"), "previous run\n");

  // The body removed above is still missing, yet the next message is about the manifest, which is
  // needed before any body can be looked up.
  fs::remove(fs::path(snap()) / "manifest.json");  // as a recording that died leaves it
  testing::TestEnv env2(&none);
  EXPECT_EQ(runFennick(args, env2, ex_.base()), 2);
  EXPECT_EQ(env2.err(), "fennick: snapshot " + snap() +
                            " is incomplete: it has no manifest.json (the recording did not "
                            "finish)\n");
  EXPECT_EQ(slurp(tmp_.path() / "rows.jsonl"), "previous run\n");
  EXPECT_EQ(none.calls, 0);
}

TEST_F(SnapshotRunTest, RecordingRefusesADirectoryInUseAndBothFlagsAtOnce) {
  serveMarket(3);
  fs::create_directories(snap());
  // One unrelated file is enough to make the directory count as in use. The last check confirms
  // that it was left alone.
  std::ofstream(fs::path(snap()) / "notes.txt") << "mine";
  const RunOutput full = run({"-snapshot-out", snap()});
  EXPECT_EQ(full.status, 2);
  EXPECT_EQ(full.err, "fennick: snapshot directory " + snap() +
                          " is not empty; a recording goes into a new or empty directory\n");
  EXPECT_EQ(ex_.instrumentRequests(), 0);  // refused before anything was asked
  // The directory given for replay holds no manifest, but the message is about the flags: the
  // conflict is reported before the snapshot is examined.
  const RunOutput both = run({"-snapshot-out", tmp_ / "x", "-snapshot-in", snap()});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err, "fennick: -snapshot-in and -snapshot-out cannot be given together\n");
  EXPECT_EQ(slurp(fs::path(snap()) / "notes.txt"), "mine");
}

// A failed download is itself a recorded answer, so this recording is complete and has its
// manifest although the run ended with status 2.
TEST_F(SnapshotRunTest, AFailedInstrumentListIsRecordedAndReplayedAsTheSameFailure) {
  ex_.onInstruments(std::vector<Reply>{Reply(503, "<html>down</html>", "text/html")});
  const RunOutput live = run({"-snapshot-out", snap()});
  EXPECT_EQ(live.status, 2);
  EXPECT_EQ(live.err, "fetch instruments failed: http 503 <html>down</html>\n");
  const RunOutput again = replay({"-snapshot-in", snap()});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, live.err);
  // The replay goes through the recorded failure without waiting between attempts.
  EXPECT_TRUE(again.pauses.empty());
  EXPECT_NE(
      slurp(fs::path(snap()) / "manifest.json").find(R"("kind":"instruments","error":"http 503)"),
      std::string::npos);
}

TEST_F(SnapshotRunTest, ARecordingStoppedByAnOutputItCannotMakeIsLeftIncomplete) {
  serveMarket(3);
  // The parent folder does not exist, so opening the output fails after the flags have been
  // accepted.
  const std::string nowhere = tmp_ / "no-such-folder/rows.jsonl";
  testing::TestEnv env;
  const std::vector<std::string> args{"-snapshot-out", snap(), "-out", nowhere};
  // Called directly, since run() would add an -out of its own ahead of this one.
  EXPECT_EQ(runFennick(args, env, ex_.base()), 2);
  EXPECT_EQ(env.err(), "open " + nowhere + ": No such file or directory\n");
  EXPECT_FALSE(fs::exists(fs::path(snap()) / "manifest.json"))
      << "a manifest would vouch for downloads the run never made";
  const RunOutput again = replay({"-snapshot-in", snap()});
  EXPECT_EQ(again.status, 2);
  EXPECT_EQ(again.err, "fennick: snapshot " + snap() +
                           " is incomplete: it has no manifest.json (the recording did not "
                           "finish)\n");
  EXPECT_EQ(again.rows, "");
}

TEST_F(SnapshotRunTest, AnOutputThatIsAFileOfTheSnapshotInUseIsRefused) {
  serveMarket(3);
  ASSERT_EQ(run({"-snapshot-out", snap()}).status, 0);
  // The bytes are kept so that the end of the test can show that no refused run emptied or rewrote
  // a snapshot file.
  const std::string manifest = slurp(fs::path(snap()) / "manifest.json");
  const std::string body = "candles/" + symbols_[0] + ".1H.gz";
  const std::string bodyBytes = slurp(fs::path(snap()) / body);
  // A hard link has a path outside the snapshot but is the same file, so comparing paths cannot
  // catch it; the file's identity has to be compared. The symlink to the directory below does
  // resolve to a path inside.
  fs::create_hard_link(fs::path(snap()) / "manifest.json", tmp_.path() / "hard.json");
  fs::create_hard_link(fs::path(snap()) / body, tmp_.path() / "hard.gz");
  fs::create_directory_symlink(snap(), tmp_.path() / "via-link");
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::string inside =
      " lies inside the snapshot directory " + snap() + "; write it outside\n";
  // Two kinds of refusal are covered. Paths that lead into the snapshot directory, directly or
  // through the link, get the "lies inside" message; the two hard links get the "is a file of the
  // snapshot" one. The last case applies the rule to a directory still to be recorded.
  const Case cases[] = {
      {{"-snapshot-in", snap(), "-out", snap() + "/manifest.json"},
       "fennick: -out " + snap() + "/manifest.json" + inside},
      {{"-snapshot-in", snap(), "-out", tmp_ / "rows2.jsonl", "-trades-out", snap() + "/" + body},
       "fennick: -trades-out " + snap() + "/" + body + inside},
      {{"-snapshot-in", snap(), "-out", tmp_ / "via-link/x.jsonl"},
       "fennick: -out " + (tmp_ / "via-link/x.jsonl") + inside},
      {{"-snapshot-in", snap(), "-out", tmp_ / "hard.json"},
       "fennick: " + (tmp_ / "hard.json") + " is a file of the snapshot " + snap() +
           "; write the output elsewhere\n"},
      {{"-snapshot-in", snap(), "-out", tmp_ / "rows2.jsonl", "-trades-out", tmp_ / "hard.gz"},
       "fennick: " + (tmp_ / "hard.gz") + " is a file of the snapshot " + snap() +
           "; write the output elsewhere\n"},
      {{"-snapshot-out", tmp_ / "snap2", "-out", tmp_ / "snap2/manifest.json"},
       "fennick: -out " + (tmp_ / "snap2/manifest.json") + " lies inside the snapshot directory " +
           (tmp_ / "snap2") + "; write it outside\n"},
  };
  // Each case gets a fresh environment, so the exact comparison of standard error sees the message
  // of that case alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.err);
    NoNetwork none;
    testing::TestEnv env(&none);
    EXPECT_EQ(runFennick(c.args, env, ex_.base()), 2);
    EXPECT_EQ(env.err(), c.err);
    EXPECT_EQ(env.out(), "");
  }
  EXPECT_EQ(slurp(fs::path(snap()) / "manifest.json"), manifest);
  EXPECT_EQ(slurp(fs::path(snap()) / body), bodyBytes);
  // The refused recording must not leave a manifest, which would make its directory look complete.
  EXPECT_FALSE(fs::exists(tmp_ / "snap2/manifest.json"));
}

// A shared snapshot's texts reach the operator's terminal only escaped: a file name that would
// retitle and clear the terminal, and one that would show its end reversed.
TEST_F(SnapshotRunTest, ManifestTextsReachATerminalEscaped) {
  // The snapshot is written by hand, as no recording would produce such a file name.
  fs::create_directories(snap());
  // The bytes the manifest's JSON escapes decode to; the last escape before "zg.gz" is U+202E in
  // UTF-8. A hex escape in C++ runs on over following hex digits, and here the letter z ends it.
  const std::string hostile = "\x1b]0;pwned\x07\x1b[2J\xe2\x80\xaezg.gz";
  std::ofstream(fs::path(snap()) / "manifest.json")
      << R"({"format":"fennick-snapshot","format_version":1,"fennick_version":"f","run_at":"r",)"
      << R"("host":"h","rest_base":"http://x","flags":[],"entries":[{"url":"http://x/a",)"
      << R"("attempt":1,"status":200,"file":"\u001b]0;pwned\u0007\u001b[2J\u202ezg.gz",)"
      << R"("bytes":1,"sha256":")" << std::string(64, '0') << R"("}],"failures":[]})";
  const std::string args[] = {"-snapshot-in", snap(), "-out", tmp_ / "rows.jsonl"};
  const std::string prefix = "fennick: snapshot " + snap() + ": manifest.json: entry 1: file \"";
  const std::string suffix = "\" is not a plain name inside the snapshot\n";
  NoNetwork none;
  testing::TestEnv onTerminal(&none);
  // The only difference between the two runs. The same message is escaped for a terminal and
  // passed through unchanged otherwise.
  onTerminal.terminal = true;
  EXPECT_EQ(runFennick(args, onTerminal, ex_.base()), 2);
  EXPECT_EQ(onTerminal.err(), prefix + "\\x1b]0;pwned\\x07\\x1b[2J\\u202ezg.gz" + suffix);
  testing::TestEnv toFile(&none);
  EXPECT_EQ(runFennick(args, toFile, ex_.base()), 2);
  EXPECT_EQ(toFile.err(), prefix + hostile + suffix) << "a file or pipe gets the bytes";
}

// Every file under `root`, relative to it.
std::set<std::string> filesUnder(const fs::path& root) {
  // Collects regular files only and fails the test on a symlink, which could lead out of the tree
  // without showing in the names.
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    EXPECT_FALSE(e.is_symlink()) << e.path();
    if (e.is_regular_file()) names.insert(fs::relative(e.path(), root).string());
  }
  return names;
}

TEST_F(SnapshotRunTest, HostileInstrumentIdsStayInsideTheSnapshotAndReplay) {
  using namespace std::string_literals;
  // Ids that would misbehave as file names: a climb out of the folder, an absolute path, a NUL,
  // control characters and an overlong name. The s suffix on the third keeps the text after its
  // NUL; a plain literal would end there.
  const std::vector<std::string> ids = {
      "../../evil-USDT-SWAP",
      "/abs/path-USDT-SWAP",
      "nul\0byte-USDT-SWAP"s,
      "ctl\n\x1b[2J-USDT-SWAP",
      std::string(300, 'L') + "-USDT-SWAP",
  };
  std::string body = R"({"code":"0","msg":"","data":[)";
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) body += ',';
    std::string quoted;
    // Escapes just the three special characters these ids contain. An id with a quote or a
    // backslash would need a branch of its own.
    for (char c : ids[i]) {
      if (c == '\0') {
        quoted += "\\u0000";
      } else if (c == '\n') {
        quoted += "\\n";
      } else if (c == '\x1b') {
        quoted += "\\u001b";
      } else {
        quoted += c;
      }
    }
    body += R"({"instId":")" + quoted + R"(","state":"live","settleCcy":"USDT"})";
  }
  body += "]}";
  ex_.onInstruments(std::vector<Reply>{Reply(200, body)});
  ex_.onCandles([](const std::string& inst, const std::string& bar) {
    return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
  });
  const RunOutput live = run({"-snapshot-out", snap()});
  ASSERT_EQ(live.status, 0) << live.err;
  EXPECT_NE(live.summary.find(R"("symbols": 5)"), std::string::npos) << live.summary;
  EXPECT_NE(live.summary.find(R"("failed": 0)"), std::string::npos) << live.summary;

  // Only the run's own files beside the snapshot; inside it, plain names in one folder.
  const std::set<std::string> all = filesUnder(tmp_.path());
  for (const std::string& name : all) {
    const bool ours = name == "rows.jsonl" || name == "trades.jsonl";
    EXPECT_TRUE(ours || name.starts_with("snap/")) << name;
  }
  const std::set<std::string> inside = filesUnder(snap());
  // One body per symbol and bar size plus two more files, manifest.json being one of them. The
  // exact count also shows that no two downloads shared a file name.
  EXPECT_EQ(inside.size(), 2 + ids.size() * kIntervals.size());
  // Slashes and the dots of the id are percent-encoded, so "../../evil" becomes one plain name;
  // the dots before the bar and "gz" belong to the file name itself.
  EXPECT_TRUE(inside.contains("candles/%2E%2E%2F%2E%2E%2Fevil-USDT-SWAP.1m.gz"));
  EXPECT_TRUE(inside.contains("candles/%2Fabs%2Fpath-USDT-SWAP.2H.gz"));
  EXPECT_TRUE(inside.contains("candles/nul%00byte-USDT-SWAP.5m.gz"));
  EXPECT_TRUE(inside.contains("candles/ctl%0A%1B%5B2J-USDT-SWAP.1H.gz"));
  // The id of 300 letters cannot appear in full within this limit, which includes the "candles/"
  // prefix, so its name has to be shortened and still differ for each bar size.
  for (const std::string& name : inside) EXPECT_LE(name.size(), 120u) << name;

  const RunOutput again = replay({"-snapshot-in", snap()});
  ASSERT_EQ(again.status, 0) << again.err;
  // The ids in the rows come back unchanged, so the encoding and shortening affect file names
  // alone.
  EXPECT_TRUE(withoutIdentity(again.rows) == withoutIdentity(live.rows));
  EXPECT_TRUE(withoutIdentity(again.trades) == withoutIdentity(live.trades));
  EXPECT_EQ(withoutIdentity(again.summary), withoutIdentity(live.summary));
}

TEST_F(SnapshotRunTest, VersionIsPrintedOnStandardOutput) {
  testing::TestEnv env;
  const std::vector<std::string> args{"-version"};
  EXPECT_EQ(runFennick(args, env, ex_.base()), 0);
  EXPECT_EQ(env.out(), "fennick 1.1.0\n");
  EXPECT_EQ(env.err(), "");
  // The version is answered without asking the exchange for anything.
  EXPECT_EQ(ex_.instrumentRequests(), 0);
}

}  // namespace
}  // namespace fennick

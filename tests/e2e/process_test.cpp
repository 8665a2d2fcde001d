// The built programs run as separate processes: exit statuses, standard error, output files and
// the status line that appears only when standard error is a terminal.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <pty.h>
#include <unistd.h>
#include <filesystem>
#include <fstream>

#include "format/grid.hpp"
#include "support/candle_body.hpp"
#include "support/child_process.hpp"
#include "support/fake_exchange.hpp"
#include "support/scratch_dir.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick {
namespace {

using testing::FakeExchange;
using testing::Reply;
using testing::runChild;

using testing::slurp;

// Runs fennick with standard error on a pseudo-terminal; `screen` receives what it drew there.
testing::ChildResult runOnTerminal(const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& env,
                                   std::string& screen) {
  // The parent holds both ends of the terminal. Nothing reads the master until the child has
  // ended, so what the child draws has to fit in the terminal's buffer.
  int master = -1;
  int slave = -1;
  EXPECT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const auto r = runChild(FENNICK_UNDER_TEST, args, env, slave);
  ::close(slave);
  ::fcntl(master, F_SETFL, O_NONBLOCK);
  char buf[4096];
  // Once the slave is closed and the buffer drained, Linux fails the read with EIO rather than
  // returning 0; either ends the loop. The non-blocking flag turns a wait into EAGAIN if another
  // process still holds the slave.
  for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;) screen.append(buf, n);
  ::close(master);
  return r;
}

// googletest builds a new fixture for each test, so the scratch directory, the fake exchange and
// its request counts start afresh every time.
class ProcessTest : public ::testing::Test {
 protected:
  // Each candle reply is made from the instrument and bar asked for, not from the order of
  // requests, so two runs in one test can be compared row by row.
  void serveMarket(int live) {
    const auto list = testing::instrumentList(live, 7);
    ex_.onInstruments(std::vector<Reply>{Reply(200, testing::instrumentEnvelope(list))});
    ex_.onCandles([](const std::string& inst, const std::string& bar) {
      return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
    });
  }

  // A scale of 0 takes out the pauses between requests, which at scale 1 last 80 ms each.
  std::map<std::string, std::string> envFor(const std::string& base) {
    return {{"FENNICK_TEST_REST_BASE", base}, {"FENNICK_TEST_PAUSE_SCALE", "0"}};
  }

  // Has to stay declared before dir_, whose initializer reads it: members are initialized in
  // declaration order.
  testing::ScratchDir scratch_;
  std::filesystem::path dir_ = scratch_.path();
  FakeExchange ex_;
};

TEST_F(ProcessTest, ShippedBinaryAnswersHelpAndRefusesBadFlags) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* errHas;
  };
  // Help and errors alike go to standard error and leave standard output empty; only the status
  // tells them apart, 0 for help and 2 for a flag that is unknown, has a bad value or lacks one.
  const std::vector<Case> cases = {
      {{"-h"}, 0, "-trades-out string"},
      {{"--help"}, 0, "max symbols per worker, 0 all shard"},
      {{"-bogus"}, 2, "bogus"},
      {{"-shard", "x"}, 2, "-shard"},
      {{"-out"}, 2, "-out"},
  };
  for (const Case& c : cases) {
    const auto r = runChild(FENNICK_SHIPPED, c.args);
    EXPECT_EQ(r.exitCode, c.status) << c.args[0];
    EXPECT_EQ(r.out, "") << c.args[0];
    EXPECT_NE(r.err.find(c.errHas), std::string::npos) << c.args[0] << ": " << r.err;
  }
}

TEST_F(ProcessTest, UnreachableExchangeStopsBeforeAnyFileIsTouched) {
  const auto out = dir_ / "sweep.jsonl";
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // child starts.
  std::ofstream(out) << "previous run\n";
  const std::string base = testing::closedBase();
  const auto r = runChild(FENNICK_UNDER_TEST, {"-out", out.string()}, envFor(base));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  const std::string want =
      "fetch instruments failed: GET \"" + base + "/api/v5/public/instruments?instType=SWAP\": ";
  // rfind from position 0 is a prefix test. The transport's own error text follows the prefix and
  // is left open.
  EXPECT_EQ(r.err.rfind(want, 0), 0u) << r.err;
  EXPECT_EQ(r.err.back(), '\n');
  EXPECT_EQ(slurp(out), "previous run\n");
}

TEST_F(ProcessTest, OutputInAMissingDirectoryStopsWithStatusTwo) {
  serveMarket(1);
  const auto out = dir_ / "missing" / "sweep.jsonl";
  const auto r = runChild(FENNICK_UNDER_TEST, {"-out", out.string()}, envFor(ex_.base()));
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find(out.string()), std::string::npos) << r.err;
  // The counts pin the order of the start: the instrument list is fetched, then the output is
  // opened, and only then are candles asked for. A failed open therefore costs one request.
  EXPECT_EQ(ex_.instrumentRequests(), 1);
  EXPECT_EQ(ex_.candleRequests(), 0);
}

TEST_F(ProcessTest, FullRunWritesFilesAndSummaryAndKeepsStderrSilent) {
  serveMarket(2);
  const auto out = dir_ / "rows.jsonl";
  const auto trades = dir_ / "trades.jsonl";
  // The trailing word that belongs to no flag must not stop the run.
  const auto r = runChild(FENNICK_UNDER_TEST,
                          {"-out", out.string(), "-trades-out", trades.string(), "ignored"},
                          envFor(ex_.base()));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");  // standard error is a file here: no status line
  const auto summary = nlohmann::json::parse(r.out);
  EXPECT_EQ(summary["symbols"], 2);
  EXPECT_EQ(summary["combos"], 2 * kComboCount);
  EXPECT_EQ(summary["output"], out.string());
  EXPECT_EQ(r.out.back(), '\n');
  const std::string rows = slurp(out);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 2 * kComboCount);
  const std::string tradeText = slurp(trades);
  EXPECT_EQ(std::count(tradeText.begin(), tradeText.end(), '\n'),
            summary["trades"].get<std::int64_t>());
}

TEST_F(ProcessTest, RunIsStampedInTheProcesssLocalZone) {
  serveMarket(1);
  struct Case {
    const char* tz;  // POSIX zone texts need no zone database; their offsets are west of UTC
    const char* suffix;
  };
  // POSIX offsets count what is added to local time to reach UTC, so the sign flips: XST-8 is
  // eight hours east and prints +08:00, NST3:30 prints -03:30.
  const Case cases[] = {{"UTC0", "Z"}, {"XST-8", "+08:00"}, {"NST3:30", "-03:30"}};
  for (const Case& c : cases) {
    auto env = envFor(ex_.base());
    env["TZ"] = c.tz;
    const auto out = dir_ / "rows.jsonl";
    const auto r = runChild(FENNICK_UNDER_TEST, {"-out", out.string(), "-max-symbols", "1"}, env);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string runAt = nlohmann::json::parse(r.out)["run_at"];
    EXPECT_TRUE(runAt.ends_with(c.suffix)) << c.tz << ": " << runAt;
    // 19 is the length of a date and time down to whole seconds, as in 2022-02-06T16:00:00. With Z
    // the stamp has 20 characters, with +08:00 it has 25; a fraction of a second would fail here.
    EXPECT_EQ(runAt.size(), 19 + std::string_view(c.suffix).size()) << runAt;
  }
}

TEST_F(ProcessTest, StatusLineOnATerminalLeavesStdoutAndFilesUnchanged) {
  serveMarket(2);
  const auto plainOut = dir_ / "plain.jsonl";
  const auto plain = runChild(FENNICK_UNDER_TEST, {"-out", plainOut.string()}, envFor(ex_.base()));
  ASSERT_EQ(plain.exitCode, 0);

  const auto ttyOut = dir_ / "tty.jsonl";
  std::string screen;
  const auto tty = runOnTerminal({"-out", ttyOut.string()}, envFor(ex_.base()), screen);

  ASSERT_EQ(tty.exitCode, 0);
  // The screen text is the raw bytes sent, so a status line that was later erased is still found
  // in it.
  EXPECT_NE(screen.find("symbols"), std::string::npos) << screen;
  EXPECT_NE(screen.find("rows"), std::string::npos) << screen;
  // The line is cleared before the summary is printed.
  EXPECT_EQ(screen.substr(screen.size() - 4), "\r\x1b[K") << screen;

  // These two fields differ between the runs by nature: the start time and the path given to -out.
  auto withoutRunAt = [](std::string text) {
    auto j = nlohmann::json::parse(text);
    j.erase("run_at");
    j.erase("output");
    return j;
  };
  EXPECT_EQ(withoutRunAt(tty.out), withoutRunAt(plain.out));
  // Rows are kept in file order, so the comparison also requires both runs to write them in the
  // same sequence.
  auto rowsOf = [](const std::filesystem::path& p) {
    std::string text = slurp(p);
    std::vector<nlohmann::json> rows;
    std::size_t at = 0;
    for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
      auto j = nlohmann::json::parse(text.substr(at, nl - at));
      j.erase("run_at");
      rows.push_back(j);
    }
    return rows;
  };
  EXPECT_EQ(rowsOf(ttyOut), rowsOf(plainOut));
}

// Every line of a file is a whole JSON object and the file ends with a line feed.
::testing::AssertionResult wholeLines(const std::filesystem::path& p) {
  const std::string text = slurp(p);
  // An empty file passes, so callers that need content check its size or line count as well.
  if (!text.empty() && text.back() != '\n')
    return ::testing::AssertionFailure() << "torn last line";
  std::size_t at = 0;
  for (std::size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    // With exceptions turned off, a line that does not parse gives a discarded value, which is not
    // an object and so fails the next check.
    const auto line = nlohmann::json::parse(text.substr(at, nl - at), nullptr, false);
    if (!line.is_object())
      return ::testing::AssertionFailure() << "not a record: " << text.substr(at, nl - at);
  }
  return ::testing::AssertionSuccess();
}

TEST_F(ProcessTest, WithStandardOutputClosedTheSummaryStaysOutOfTheMainFile) {
  serveMarket(1);
  const auto out = dir_ / "main.jsonl";
  // After sh -c the first argument becomes $0, the program, and the next $1, the path. With
  // descriptor 1 closed, a plain open would be given that lowest free number, and a summary
  // written to standard output would land in the rows file.
  const auto r =
      runChild("/bin/sh", {"-c", "exec \"$0\" -out \"$1\" >&-", FENNICK_UNDER_TEST, out.string()},
               envFor(ex_.base()));
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(wholeLines(out));
  const std::string rows = slurp(out);
  EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), kComboCount);
  EXPECT_EQ(rows.find("\"symbols\""), std::string::npos) << "the summary went into the file";
}

TEST_F(ProcessTest, OutputToStandardOutputEndsWhenTheReaderGoes) {
  // The rows of three symbols are far more than a pipe holds; the reader takes one line and
  // leaves. A writer that also held the pipe open for reading would wait until `timeout` ends
  // it (status 124), one killed by SIGPIPE would end without a word (status 141); this one
  // reports the failed write like any other and ends with status 1.
  serveMarket(3);
  const auto r =
      runChild("/bin/sh",
               {"-c", "{ timeout 20 \"$0\" -out /dev/stdout; echo \"status $?\" >&2; } | head -n 1",
                FENNICK_UNDER_TEST},
               envFor(ex_.base()));
  // A pipeline's status is that of its last command, here head. The writer's own status is seen
  // only through the echo to standard error.
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "fennick: write /dev/stdout: Broken pipe\nstatus 1\n");
  ASSERT_NE(r.out.find('\n'), std::string::npos);
  EXPECT_TRUE(nlohmann::json::parse(r.out.substr(0, r.out.find('\n'))).is_object());
}

TEST_F(ProcessTest, BeyondTheFileSizeLimitFilesKeepWholeLinesAndTheRunReportsIt) {
  serveMarket(2);
  const auto rows = dir_ / "rows.jsonl";
  const auto trades = dir_ / "trades.jsonl";
  // 40 blocks of 512 bytes: the limit falls in the middle of some line of each file.
  const auto r = runChild("/bin/sh",
                          {"-c", "ulimit -f 40; exec \"$0\" -out \"$1\" -trades-out \"$2\"",
                           FENNICK_UNDER_TEST, rows.string(), trades.string()},
                          envFor(ex_.base()));
  // Passing the limit raises SIGXFSZ, which kills a process by default; a status of 1 and the
  // "File too large" text need a process that outlives the signal and sees the write fail.
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_NE(r.err.find("fennick: write " + rows.string() + ": File too large"), std::string::npos)
      << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["combos"], 2 * kComboCount)
      << "the run goes on to its summary";
  EXPECT_TRUE(wholeLines(rows));
  EXPECT_TRUE(wholeLines(trades));
  // The limit is 20,480 bytes. Ending on a whole line may leave the file shorter, but more than
  // 15,360 bytes shows that only a tail was given up.
  EXPECT_LE(std::filesystem::file_size(rows), 40u * 512u);
  EXPECT_GT(std::filesystem::file_size(rows), 30u * 512u);
}

TEST_F(ProcessTest, AFailedInstrumentListReachesATerminalEscaped) {
  // The exchange's message holds a title change and a colour change.
  ex_.onInstruments(std::vector<Reply>{
      Reply(200, R"({"code":"1","msg":"\u001b]0;pwned\u0007\u001b[31mred","data":[]})")});
  const std::string raw = "fetch instruments failed: okx code=1 msg=\x1b]0;pwned\x07\x1b[31mred\n";
  const auto toFile =
      runChild(FENNICK_UNDER_TEST, {"-out", (dir_ / "a.jsonl").string()}, envFor(ex_.base()));
  EXPECT_EQ(toFile.exitCode, 2);
  EXPECT_EQ(toFile.err, raw) << "redirected standard error keeps the bytes";

  std::string screen;
  const auto toTerminal =
      runOnTerminal({"-out", (dir_ / "b.jsonl").string()}, envFor(ex_.base()), screen);
  EXPECT_EQ(toTerminal.exitCode, 2);
  // On the terminal each control byte appears as four visible characters, a backslash, x and two
  // hex digits, so the title and colour changes are shown and not carried out.
  EXPECT_NE(screen.find("msg=\\x1b]0;pwned\\x07\\x1b[31mred"), std::string::npos) << screen;
  EXPECT_EQ(screen.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace fennick

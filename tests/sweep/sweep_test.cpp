// The whole sweep in-process against a fake exchange: row order and content, trade lines,
// totals, failed downloads, pauses, the shard split and the symbol cap.
#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "base/rounding.hpp"
#include "format/grid.hpp"
#include "sim/simulate.hpp"
#include "support/candle_body.hpp"
#include "support/fake_exchange.hpp"
#include "support/scratch_dir.hpp"
#include "support/sweep_dataset.hpp"
#include "support/test_env.hpp"
#include "sweep/app.hpp"

namespace fennick {
namespace {

// The rows of one symbol and bar size: every strategy at every threshold.
constexpr std::size_t kRowsPerInterval = kStrategyCount * kThresholdCount;

using nlohmann::json;
using testing::FakeExchange;
using testing::Reply;

using testing::slurp;

// Splits text into lines without their newlines: "a\nb\n" gives "a" and "b", and an empty text
// gives no lines. A last line without a newline fails the test and is left out.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    // ASSERT cannot be used in a function that returns a value, so the failure is recorded here
    // and the loop left by hand. Without the break, npos + 1 would wrap to 0 and the loop would
    // start over without end.
    EXPECT_NE(nl, std::string::npos) << "last line without newline";
    if (nl == std::string::npos) break;
    lines.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return lines;
}

// What one run leaves behind, with both files already split into lines. The trades stay empty when
// the run was asked for no trade file.
struct SweepRun {
  int status = -1;
  std::string out;
  std::string err;
  std::vector<std::string> rows;
  std::vector<std::string> trades;
  std::vector<std::int64_t> pauses;
};

// Fixture for whole sweeps. A test sets the market, and if needed the zone offset, before calling
// run(), then checks the lines, summary and pauses returned as well as the requests the exchange
// counted.
class SweepTest : public ::testing::Test {
 protected:
  // Serves `live` selectable symbols among refused ones; downloads listed in `failing`
  // ("SYM bar") answer an exchange error.
  void serveMarket(int live, std::set<std::string> failing = {}) {
    list_ = testing::instrumentList(live, 42);
    ex_.onInstruments(std::vector<Reply>{Reply(200, testing::instrumentEnvelope(list_))});
    // The set is captured by value because the handler is called long after serveMarket() has
    // returned.
    ex_.onCandles([failing](const std::string& inst, const std::string& bar) {
      // Besides "SYM bar", an entry may use a star on either side: "* 1m" fails one bar size for
      // every symbol, "SYM *" fails one symbol throughout, and "* *" fails every candle download.
      if (failing.contains(inst + " " + bar) || failing.contains("* " + bar) ||
          failing.contains(inst + " *") || failing.contains("* *")) {
        return Reply(200, R"({"code":"51001","msg":"Instrument ID doesn't exist","data":[]})");
      }
      return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
    });
  }

  // The symbols a sweep should select, in the byte order in which it should write them. Refused
  // instruments in the list are left out.
  std::vector<std::string> liveSymbolsSorted() const {
    std::vector<std::string> s;
    for (const auto& e : list_)
      if (e.selectable) s.push_back(e.instId);
    std::sort(s.begin(), s.end());
    return s;
  }

  // Runs one sweep with its files in the scratch directory. Without withTrades the flag is not
  // passed and the trade file not read, so lines left there by an earlier run of the same test
  // cannot slip into the result.
  SweepRun run(std::vector<std::string> args, bool withTrades = true) {
    const auto outPath = dir_ / "rows.jsonl";
    const auto tradePath = dir_ / "trades.jsonl";
    args.insert(args.begin(), {"-out", outPath.string()});
    if (withTrades) args.insert(args.end(), {"-trades-out", tradePath.string()});
    testing::TestEnv env;
    env.offset = zoneOffset_;
    SweepRun r;
    r.status = runFennick(args, env, ex_.base());
    r.pauses = env.pauses();
    r.out = env.out();
    r.err = env.err();
    // Also checks that the file ends in a newline, since linesOf() fails the test otherwise.
    r.rows = linesOf(slurp(outPath));
    if (withTrades) r.trades = linesOf(slurp(tradePath));
    return r;
  }

  testing::ScratchDir scratch_;
  // Initialized from scratch_, so it has to stay declared after it.
  std::filesystem::path dir_ = scratch_.path();
  FakeExchange ex_;
  std::vector<testing::InstrumentEntry> list_;
  // Read when run() builds its environment, so a test has to set it before that call.
  std::chrono::seconds zoneOffset_{0};
};

TEST_F(SweepTest, RunIsStampedInTheEnvironmentsZone) {
  serveMarket(1);
  // The test clock stands at the 1970 epoch, so three and a half hours west of UTC it is still
  // 20:30 on the last day of 1969.
  zoneOffset_ = std::chrono::hours{-3} - std::chrono::minutes{30};
  SweepRun r = run({"-max-symbols", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_FALSE(r.rows.empty());
  ASSERT_FALSE(r.trades.empty());
  for (const std::string& line : {r.rows.front(), r.trades.front()}) {
    EXPECT_EQ(json::parse(line)["run_at"], "1969-12-31T20:30:00-03:30") << line;
  }
  // The summary puts a space after the colon, so this searches for its exact text.
  EXPECT_NE(r.out.find("\"run_at\": \"1969-12-31T20:30:00-03:30\""), std::string::npos) << r.out;
}

TEST_F(SweepTest, FullRunWritesEveryCombinationInOrderWithItsTrades) {
  serveMarket(3);
  SweepRun r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  ASSERT_EQ(r.rows.size(), 3u * kComboCount);

  // Rows in sweep order: symbols in byte order, then intervals, strategies and thresholds; each
  // row's trade lines follow in the trade file, as many as "trades", adding up to its ROI.
  const std::vector<std::string> symbols = liveSymbolsSorted();
  // Index into the trade file. It runs on across all rows, which ties the order of the trade lines
  // to the order of the rows.
  std::size_t t = 0;
  Summary sum;
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    const json row = json::parse(r.rows[i]);
    // Position within one symbol's rows. It splits into interval, strategy and threshold, with the
    // threshold changing fastest. With 3 strategies and 2 thresholds, for example, an interval has
    // 6 rows, and position 9 is interval 9 / 6 = 1, strategy 9 % 6 / 2 = 1 and threshold 9 % 2 =
    // 1.
    const std::size_t combo = i % kComboCount;
    EXPECT_EQ(row["run_at"], "1970-01-01T00:00:00Z");
    EXPECT_EQ(row["host"], "test-host");
    EXPECT_EQ(row["provider"], "okx_public");
    EXPECT_EQ(row["inst_id"], symbols[i / kComboCount]);
    EXPECT_EQ(row["interval"], kIntervals[combo / kRowsPerInterval].label);
    EXPECT_EQ(row["strategy"], kStrategies[combo % kRowsPerInterval / kThresholdCount].name);
    EXPECT_EQ(row["threshold"].get<double>(), kThresholds[combo % kThresholdCount]);
    EXPECT_EQ(row["candles"], 300);
    EXPECT_FALSE(row.contains("error"));
    const json& m = row["metrics"];
    double sumRoi = 0;
    // k counts the trades this row claims while t moves through the file, so a wrong count shifts
    // the later rows onto lines that are not theirs.
    for (std::int64_t k = 0; k < m["trades"].get<std::int64_t>(); ++k, ++t) {
      // Fatal, because the next line would read past the end of the trades.
      ASSERT_LT(t, r.trades.size());
      const json tr = json::parse(r.trades[t]);
      for (const char* key : {"run_at", "host", "provider", "inst_id", "interval", "strategy"})
        EXPECT_EQ(tr[key], row[key]) << key;
      EXPECT_EQ(tr["threshold"].get<double>(), row["threshold"].get<double>());
      sumRoi += tr["realized_roi_pct"].get<double>();
    }
    // The row's ROI is the sum of its trades rounded once to two places, so the same rounding has
    // to be applied before the exact comparison.
    EXPECT_EQ(round2(sumRoi), m["realized_roi_pct"].get<double>());
    sum.Trades += m["trades"].get<std::int64_t>();
    sum.Wins += m["wins"].get<std::int64_t>();
    sum.Losses += m["losses"].get<std::int64_t>();
    // Adds the ROI as the rows show it, already rounded. Floating-point sums depend on order, so
    // this has to follow row order for the summary to match.
    sum.RealizedROI += m["realized_roi_pct"].get<double>();
  }
  // No trade line is left over that belongs to no row.
  EXPECT_EQ(t, r.trades.size());
  EXPECT_GT(sum.Trades, 0) << "the dataset should make the strategies trade";

  // The summary: the rows' totals, the ROI summed in row order and rounded once.
  const json summary = json::parse(r.out);
  EXPECT_EQ(summary["symbols"], 3);
  EXPECT_EQ(summary["combos"], 3 * kComboCount);
  EXPECT_EQ(summary["failed"], 0);
  EXPECT_EQ(summary["trades"], sum.Trades);
  EXPECT_EQ(summary["wins"], sum.Wins);
  EXPECT_EQ(summary["losses"], sum.Losses);
  EXPECT_EQ(summary["realized_roi_pct"].get<double>(), round2(sum.RealizedROI));
  EXPECT_EQ(summary["output"], (dir_ / "rows.jsonl").string());

  // One 80 ms pause after every successful download, the last one included; nothing else.
  EXPECT_EQ(r.pauses, std::vector<std::int64_t>(3 * kIntervalCount, 80));
  // One request per symbol and bar size, so nothing was retried and nothing fetched twice.
  EXPECT_EQ(ex_.candleRequests(), 3 * kIntervalCount);
  EXPECT_EQ(ex_.instrumentRequests(), 1);
  // The candle downloads share one connection; the instrument list has its own.
  EXPECT_EQ(ex_.connectionCount(), 2);

  // Every request asks for 300 candles with the bar code, never the label.
  std::set<std::string> bars;
  for (const auto& req : ex_.requests()) {
    // The instrument list request is skipped, as it is not a candle download.
    if (req.path != testing::kCandlesPathOnly) continue;
    EXPECT_EQ(req.params.at("limit"), "300");
    bars.insert(req.params.at("bar"));
  }
  std::set<std::string> gridBars;
  // The comparison below then shows that each bar size of the grid was requested and nothing else.
  for (const IntervalBar& iv : kIntervals) gridBars.emplace(iv.bar);
  EXPECT_EQ(bars, gridBars);
}

TEST_F(SweepTest, OneFailedIntervalBecomesOneErrorRowAndLeavesTheOthersAlone) {
  // The last bar size of the grid fails for every symbol.
  const IntervalBar& last = kIntervals.back();
  constexpr std::size_t kGood = kIntervalCount - 1;
  serveMarket(2, {"* " + std::string(last.bar)});
  SweepRun r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  // For each symbol, the good intervals give a row per strategy and threshold, and the failed one
  // adds a single error row.
  ASSERT_EQ(r.rows.size(), 2u * (kGood * kRowsPerInterval + 1));
  // The error row's members (its bytes are the writer's, held in tests/format).
  const json err = json::parse(r.rows[kGood * kRowsPerInterval]);
  // The failing bar size is last in the grid, so the error row comes right after the first
  // symbol's good rows, and the symbol is the one that sorts first.
  EXPECT_EQ(err["inst_id"], liveSymbolsSorted()[0]);
  EXPECT_EQ(err["interval"], last.label);
  EXPECT_EQ(err["strategy"], "");
  EXPECT_EQ(err["threshold"], 0);
  EXPECT_EQ(err["candles"], 0);
  // An error row still carries the whole metrics object, with every member zero.
  EXPECT_EQ(err["metrics"], json::parse(R"({"trades":0,"wins":0,"losses":0,"win_rate":0,)"
                                        R"("realized_roi_pct":0,"max_drawdown_pct":0})"));
  EXPECT_EQ(err["error"], "okx code=51001 msg=Instrument ID doesn't exist");
  const json summary = json::parse(r.out);
  EXPECT_EQ(summary["failed"], 2);
  // Only combinations that were simulated are counted, so the failed interval adds nothing here.
  EXPECT_EQ(summary["combos"], 2 * kGood * kRowsPerInterval);
  // Retries pause 0.5, 1.0, 1.5 s; a failed download gets no 80 ms pause.
  std::vector<std::int64_t> perSymbol(kGood, 80);
  // The failing interval comes last, so its three retry pauses follow the symbol's 80 ms ones. The
  // second symbol repeats the same sequence.
  perSymbol.insert(perSymbol.end(), {500, 1000, 1500});
  std::vector<std::int64_t> want = perSymbol;
  want.insert(want.end(), perSymbol.begin(), perSymbol.end());
  EXPECT_EQ(r.pauses, want);
}

TEST_F(SweepTest, EveryDownloadFailingGivesAnErrorRowPerIntervalAndNoSweepPause) {
  serveMarket(2, {"* *"});
  SweepRun r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  ASSERT_EQ(r.rows.size(), 2u * kIntervalCount);
  for (std::size_t i = 0; i < r.rows.size(); ++i) {
    // With each download failing there is one row per interval, so plain division and remainder by
    // the interval count give the symbol and the interval.
    const json row = json::parse(r.rows[i]);
    EXPECT_EQ(row["interval"], kIntervals[i % kIntervalCount].label);
    EXPECT_EQ(row["inst_id"], liveSymbolsSorted()[i / kIntervalCount]);
    EXPECT_TRUE(row.contains("error"));
  }
  EXPECT_TRUE(r.trades.empty());
  // Retry pauses are still expected; only the pause that follows a successful download must be
  // absent.
  for (std::int64_t p : r.pauses) EXPECT_NE(p, 80);
  const json summary = json::parse(r.out);
  EXPECT_EQ(summary["combos"], 0);
  // One failure per symbol and bar size, however many attempts each of them took.
  EXPECT_EQ(summary["failed"], 2 * kIntervalCount);
  EXPECT_EQ(summary["symbols"], 2);
}

TEST_F(SweepTest, NoSelectedSymbolLeavesEmptyFilesAndAZeroSummary) {
  // With no selectable symbol the list request still succeeds, so this is a valid run and ends
  // with status 0.
  serveMarket(0);
  SweepRun r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.rows.empty());
  EXPECT_TRUE(r.trades.empty());
  // Without a symbol there is nothing to download, and so no pause either.
  EXPECT_EQ(ex_.candleRequests(), 0);
  EXPECT_TRUE(r.pauses.empty());
  const json summary = json::parse(r.out);
  for (const char* key : {"symbols", "combos", "failed", "trades", "wins", "losses"})
    EXPECT_EQ(summary[key], 0) << key;
  EXPECT_EQ(summary["realized_roi_pct"].get<double>(), 0.0);
}

TEST_F(SweepTest, ShardsTogetherWriteTheRowsOfOneUnsplitRunEachOnce) {
  serveMarket(5);
  const SweepRun whole = run({}, false);
  ASSERT_EQ(whole.status, 0);
  // A multiset keeps duplicates, so a row written by two shards would show up in the comparison. A
  // plain set would hide it.
  std::multiset<std::string> parts;
  std::int64_t symbols = 0;
  for (int shard = 0; shard < 3; ++shard) {
    SweepRun r = run({"-shard", std::to_string(shard), "-shards", "3"}, false);
    ASSERT_EQ(r.status, 0) << r.err;
    // The rows can be compared as whole lines because the test environment gives each run the same
    // host and clock.
    parts.insert(r.rows.begin(), r.rows.end());
    const json summary = json::parse(r.out);
    EXPECT_EQ(summary["shard"], shard);
    EXPECT_EQ(summary["shards"], 3);
    symbols += summary["symbols"].get<std::int64_t>();
  }
  // The five symbols are divided among the three shards with none lost and none counted twice.
  EXPECT_EQ(symbols, 5);
  EXPECT_EQ(parts, std::multiset<std::string>(whole.rows.begin(), whole.rows.end()));
  // Makes sure the unsplit run has no repeated rows itself, which the claim that each row is
  // written once depends on.
  EXPECT_EQ(std::set<std::string>(whole.rows.begin(), whole.rows.end()).size(), whole.rows.size());
}

TEST_F(SweepTest, MaxSymbolsKeepsTheSymbolsThatSortFirst) {
  serveMarket(6);
  SweepRun r = run({"-max-symbols", "2"}, false);
  ASSERT_EQ(r.status, 0);
  std::vector<std::string> seen;
  for (const std::string& line : r.rows) {
    std::string inst = json::parse(line)["inst_id"];
    // Joins only neighbouring rows of a symbol. A symbol whose rows were split up would be listed
    // twice and fail the comparison below.
    if (seen.empty() || seen.back() != inst) seen.push_back(inst);
  }
  const auto sorted = liveSymbolsSorted();
  EXPECT_EQ(seen, (std::vector<std::string>{sorted[0], sorted[1]}));
  EXPECT_EQ(json::parse(r.out)["symbols"], 2);
}

TEST_F(SweepTest, SummaryIsTheSameWithAndWithoutTradeLines) {
  serveMarket(2);
  SweepRun with = run({}, true);
  SweepRun without = run({}, false);
  ASSERT_EQ(with.status, 0);
  ASSERT_EQ(without.status, 0);
  // The summary names the rows file, so the texts can be equal only because both runs write to the
  // same path.
  EXPECT_EQ(with.out, without.out);
  EXPECT_EQ(with.rows, without.rows);
  // Shows that the dataset does trade, so the two runs really differ in what they write.
  EXPECT_FALSE(with.trades.empty());
}

TEST_F(SweepTest, ARecordTheWriterRefusesIsMissingWhileTheTotalsStillCountIt) {
  // A bar whose high overflows the ROI arithmetic gives its trade an infinite MFE: that trade
  // line cannot be written, but its row and the summary still count the trade.
  list_ = testing::instrumentList(3, 3);
  std::string symbol;
  const IntervalBar* spiked_iv = nullptr;
  std::vector<Candle> candles;
  sim::SimResult first;
  // Looks for the first symbol and bar size where this strategy and threshold trade. Both breaks
  // are needed: a further pass would replace the candles that belong to the trade found.
  for (const std::string& sym : liveSymbolsSorted()) {
    for (const IntervalBar& iv : kIntervals) {
      candles = testing::walkCandles(sym, iv.bar, 300);
      first = sim::simulate(candles, Strategy::BaselineLong, 0.05);
      symbol = sym;
      // Points into the grid itself, not at a loop copy, so it stays valid after the loop.
      spiked_iv = &iv;
      if (!first.trades.empty()) break;
    }
    if (!first.trades.empty()) break;
  }
  ASSERT_FALSE(first.trades.empty());
  // The candle after the entry, so the candles up to and including the entry keep their values.
  const auto spike = static_cast<std::size_t>(first.trades[0].EntryIndex + 1);
  // Close to the largest double but still finite, so the candle itself can be sent and parsed.
  // Only the arithmetic on it overflows.
  candles[spike].High = 1.7e308;
  const auto spiked = sim::simulate(candles, Strategy::BaselineLong, 0.05);
  ASSERT_EQ(spiked.trades[0].ExitReason, "tp_full");

  ex_.onInstruments(std::vector<Reply>{Reply(200, testing::instrumentEnvelope(list_))});
  // Captures the test's local variables by reference, so they have to stay unchanged until the run
  // below is over. The spiked series goes out for one symbol and bar size, and the others get
  // their usual candles.
  ex_.onCandles([&](const std::string& inst, const std::string& bar) {
    if (inst == symbol && bar == spiked_iv->bar) return Reply(200, testing::candleBodyOf(candles));
    return Reply(200, testing::candleBodyOf(testing::walkCandles(inst, bar, 300)));
  });
  SweepRun r = run({});
  ASSERT_EQ(r.status, 0) << r.err;
  // A trade line that cannot be written does not remove its row, so the row count stays complete.
  ASSERT_EQ(r.rows.size(), 3u * kComboCount);

  auto isSpiked = [&](const json& j) {
    return j["inst_id"] == symbol && j["interval"] == spiked_iv->label;
  };
  std::int64_t counted = 0;
  for (const std::string& line : r.rows) {
    const json row = json::parse(line);
    if (isSpiked(row)) counted += row["metrics"]["trades"].get<std::int64_t>();
  }
  std::int64_t written = 0;
  // Each matching line adds 1, so this counts the trade lines written for the spiked symbol and
  // bar size.
  for (const std::string& line : r.trades) written += isSpiked(json::parse(line));
  // Asks only for a shortfall, not for exactly one, since other strategies and thresholds at this
  // bar size trade on the same spiked candles.
  EXPECT_GT(counted, written);
  const json summary = json::parse(r.out);
  std::int64_t rowTrades = 0;
  for (const std::string& line : r.rows)
    rowTrades += json::parse(line)["metrics"]["trades"].get<std::int64_t>();
  // The summary agrees with the rows, not with the shorter trade file.
  EXPECT_EQ(summary["trades"], rowTrades);
  EXPECT_LT(static_cast<std::int64_t>(r.trades.size()), rowTrades);
}

TEST_F(SweepTest, OneFileForRowsAndTradesIsRefusedBeforeAnythingIsTouched) {
  serveMarket(1);
  namespace fs = std::filesystem;
  const fs::path x = dir_ / "x.jsonl";
  std::ofstream(x) << "previous run\n";
  // The directory has to exist for the paths through "sub/.." to resolve on disk.
  fs::create_directories(dir_ / "sub");
  fs::create_symlink(x, dir_ / "link.jsonl");
  fs::create_hard_link(x, dir_ / "hard.jsonl");
  struct Case {
    std::string out, trades;
  };
  // The same file under different spellings: the identical path, a dot, a climb back through a
  // folder, a symlink and a hard link. In the last pair the file does not exist yet, so there is
  // nothing on disk to compare and the paths have to be resolved.
  const std::vector<Case> cases = {
      {x.string(), x.string()},
      {x.string(), (dir_ / "." / "x.jsonl").string()},
      {(dir_ / "sub" / ".." / "x.jsonl").string(), x.string()},
      {x.string(), (dir_ / "link.jsonl").string()},
      {(dir_ / "hard.jsonl").string(), x.string()},
      {(dir_ / "new.jsonl").string(), (dir_ / "sub" / ".." / "new.jsonl").string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.out + " / " + c.trades);
    testing::TestEnv env;
    const std::vector<std::string> args{"-out", c.out, "-trades-out", c.trades};
    EXPECT_EQ(runFennick(args, env, ex_.base()), 2);
    // The message repeats the -out path as it was given, not in its resolved form.
    EXPECT_EQ(env.err(), "fennick: -out and -trades-out name the same file, " + c.out +
                             "; give the trade file a path of its own\n");
    EXPECT_EQ(env.out(), "");
  }
  EXPECT_EQ(slurp(x), "previous run\n");
  // A refused run must not create the file either.
  EXPECT_FALSE(fs::exists(dir_ / "new.jsonl"));
  EXPECT_EQ(ex_.instrumentRequests(), 0);

  // A device takes both without harm: whole lines written one by one do not overwrite.
  testing::TestEnv env;
  const std::vector<std::string> args{"-out", "/dev/null", "-trades-out", "/dev/null"};
  EXPECT_EQ(runFennick(args, env, ex_.base()), 0) << env.err();
}

// Names that only meet once the files are open: a link to a file not made yet, and a
// descriptor's name under /proc. The files are compared after opening, before either is emptied.
TEST_F(SweepTest, OneFileReachedOnlyOnceOpenedIsRefusedBeforeItIsEmptied) {
  serveMarket(1);
  namespace fs = std::filesystem;
  const fs::path trades = dir_ / "t.jsonl";
  // The link dangles, so before opening, the two names cannot be matched as one existing file.
  fs::create_symlink(trades, dir_ / "link.jsonl");  // t.jsonl does not exist yet
  testing::TestEnv env;
  const std::vector<std::string> viaLink{"-out", dir_ / "link.jsonl", "-trades-out", trades};
  EXPECT_EQ(runFennick(viaLink, env, ex_.base()), 2);
  EXPECT_EQ(env.err(), "fennick: -out and -trades-out name the same file, " +
                           (dir_ / "link.jsonl").string() +
                           "; give the trade file a path of its own\n");
  EXPECT_EQ(env.out(), "");
  EXPECT_EQ(slurp(trades), "");

  // The link case above has already been checked, so a system without /proc skips only the
  // descriptor case.
  if (!fs::exists("/proc/self/fd")) GTEST_SKIP() << "no /proc";
  const fs::path kept = dir_ / "kept.jsonl";
  std::ofstream(kept) << "previous run\n";
  // The descriptor has to stay open until the run is over, because its name under /proc disappears
  // when it is closed.
  const int fd = ::open(kept.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  testing::TestEnv env2;
  const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
  const std::vector<std::string> args{"-out", viaFd, "-trades-out", kept};
  EXPECT_EQ(runFennick(args, env2, ex_.base()), 2);
  ::close(fd);
  EXPECT_EQ(env2.err(), "fennick: -out and -trades-out name the same file, " + viaFd +
                            "; give the trade file a path of its own\n");
  // The old content survives even though the file was opened for output, so opening must not
  // truncate it; emptying may come only after the two files have been compared.
  EXPECT_EQ(slurp(kept), "previous run\n");
}

TEST_F(SweepTest, OutputThatCannotBeWrittenIsReportedAndFailsTheRun) {
  serveMarket(1);
  // This Linux device opens normally but fails writes as if the disk were full, so the error
  // appears during the run and not at the start.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  testing::TestEnv env;
  const std::vector<std::string> args{"-out", "/dev/full"};
  // Status 1 marks a run that went through but lost output; the refusals in the tests above end
  // with 2.
  EXPECT_EQ(runFennick(args, env, ex_.base()), 1);
  EXPECT_NE(env.err().find("/dev/full"), std::string::npos) << env.err();
  // The run still completes and reports its totals.
  EXPECT_EQ(json::parse(env.out())["combos"], kComboCount);
}

}  // namespace
}  // namespace fennick

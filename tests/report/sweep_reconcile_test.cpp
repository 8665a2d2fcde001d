// A real sweep against a fake exchange, then the report over its files: its totals equal the
// summaries the sweep printed; its failure groups and trade counts agree with the rows.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <set>
#include <sstream>

#include "base/rounding.hpp"
#include "format/grid.hpp"
#include "report/model/report_model.hpp"
#include "report/read/input_pass.hpp"
#include "support/candle_body.hpp"
#include "support/fake_exchange.hpp"
#include "support/report_fixtures.hpp"
#include "support/sweep_dataset.hpp"
#include "support/test_env.hpp"
#include "sweep/app.hpp"

namespace fennick::report {
namespace {

using fennick::testing::FakeExchange;
using fennick::testing::Reply;
using testing::ScratchDir;

// A sweep is run in-process against a fake exchange, and this holds what it left behind: the
// summary it printed and the paths of its row and trade files. The tests feed those files to the
// report and compare the result with the summary, once through the printed totals and once through
// the model. The two sides add up the same trades separately, so a difference means that one of
// them counts or rounds otherwise.
struct Sweep {
  nlohmann::json summary;
  std::string rowsPath;
  std::string tradesPath;
};

// Sweeps `live` symbols; the downloads named in `failing` ("SYMBOL BAR") fail.
Sweep sweep(const ScratchDir& dir, const std::string& name, int live, std::uint64_t seed,
            const std::set<std::string>& failing) {
  FakeExchange ex;
  const auto list = fennick::testing::instrumentList(live, seed);
  ex.onInstruments(std::vector<Reply>{Reply(200, fennick::testing::instrumentEnvelope(list))});
  // The handler keeps its own copy of the set.
  ex.onCandles([failing](const std::string& inst, const std::string& bar) {
    // Besides "SYMBOL BAR", an entry such as "* 5m" makes that bar fail for each symbol.
    if (failing.contains(inst + " " + bar) || failing.contains("* " + bar)) {
      // The refusal comes as HTTP 200 with an error code in the body, so the sweep must read the
      // body to see the failure.
      return Reply(200, R"({"code":"51001","msg":"Instrument ID doesn't exist","data":[]})");
    }
    return Reply(200,
                 fennick::testing::candleBodyOf(fennick::testing::walkCandles(inst, bar, 300)));
  });
  Sweep s;
  s.rowsPath = (dir.path() / (name + ".jsonl")).string();
  s.tradesPath = (dir.path() / (name + "-trades.jsonl")).string();
  fennick::testing::TestEnv env;
  // Each sweep its own start time, so each is a run of its own.
  env.wallClock = std::chrono::system_clock::time_point{} + std::chrono::hours(seed);
  const std::vector<std::string> args{"-out", s.rowsPath, "-trades-out", s.tradesPath};
  // ASSERT_EQ returns without a value and cannot be used in a function that returns one, hence
  // EXPECT_EQ.
  EXPECT_EQ(runFennick(args, env, ex.base()), 0);
  const std::string text = env.out();
  // The whole output is parsed, so it must be one JSON document; stray text would throw here.
  s.summary = nlohmann::json::parse(text);
  return s;
}

TEST(SweepReconcile, ReportTotalsEqualTheRunSummaries) {
  ScratchDir dir;
  const Sweep a = sweep(dir, "a", 3, 7, {"* 1H"});
  const Sweep b = sweep(dir, "b", 2, 11, {});
  const auto aSymbols = a.summary["symbols"].get<std::int64_t>();
  ASSERT_EQ(a.summary["failed"], aSymbols) << "one failed download per symbol";
  // With no trades, the equalities below would compare zeros and prove little.
  ASSERT_GT(a.summary["trades"].get<std::int64_t>(), 0);

  // One report over both runs: each run's totals line carries its own summary's figures.
  const ReportOutcome r =
      testing::report({"--trades", a.tradesPath, "--trades", b.tradesPath, a.rowsPath, b.rowsPath});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find("Bad lines"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Note: for"), std::string::npos) << "trade files match the rows";

  std::vector<std::string> totalsLines;
  std::istringstream in(r.out);
  bool inTotals = false;
  // Collects the lines between the "Totals" heading and the next empty line, stepping over the
  // column header. A new line in that section would change the count checked below.
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Totals")) {
      inTotals = true;
      std::getline(in, line);  // the header
      continue;
    }
    if (inTotals && line.empty()) break;
    if (inTotals) totalsLines.push_back(line);
  }
  // One line for each of the two runs and one for both together.
  ASSERT_EQ(totalsLines.size(), 3u) << r.out;
  // Run a started at hour 7 and run b at hour 11, and their files are passed in that order too.
  for (std::size_t i = 0; i < 2; ++i) {
    const nlohmann::json& s = (i == 0 ? a : b).summary;
    std::istringstream fields(totalsLines[i]);
    std::string runAt, host;
    std::int64_t symbols, combos, failed, trades, wins, losses;
    double roi;
    fields >> runAt;
    // An empty host leaves its column blank. Reading it anyway would skip the blanks, take the
    // symbol count as the host and shift the later figures by one.
    if (!s["host"].get<std::string>().empty()) fields >> host;
    fields >> symbols >> combos >> failed >> trades >> wins >> losses >> roi;
    EXPECT_EQ(runAt, s["run_at"]);
    EXPECT_EQ(symbols, s["symbols"]);
    EXPECT_EQ(combos, s["combos"]);
    EXPECT_EQ(failed, s["failed"]);
    EXPECT_EQ(trades, s["trades"]);
    EXPECT_EQ(wins, s["wins"]);
    EXPECT_EQ(losses, s["losses"]);
    EXPECT_EQ(roi, s["realized_roi_pct"].get<double>()) << totalsLines[i];
  }
  EXPECT_TRUE(totalsLines[2].starts_with("  all runs")) << totalsLines[2];
}

// Reads the files straight into the model, so the figures are compared before any formatting for
// the screen.
TEST(SweepReconcile, RunTotalsAreBitForBitTheSummary) {
  ScratchDir dir;
  const Sweep a = sweep(dir, "a", 4, 3, {"* 5m"});
  RowAggregator rows;
  TradeAggregator trades;
  BadLineLog bad;
  auto rowFile = File::openForReading(a.rowsPath);
  auto tradeFile = File::openForReading(a.tradesPath);
  ASSERT_TRUE(rowFile && tradeFile);
  ASSERT_TRUE(readMainFile(*rowFile, rows, bad));
  ASSERT_TRUE(readTradeFile(*tradeFile, trades, bad));
  EXPECT_EQ(bad.count(), 0);
  const ReportModel m = buildModel({}, {}, rows, &trades, bad, {});
  ASSERT_EQ(m.runs.size(), 1u);
  const Summary& t = m.runs[0];
  EXPECT_EQ(t.RunAt, a.summary["run_at"]);
  EXPECT_EQ(t.Host, a.summary["host"]);
  EXPECT_EQ(t.Symbols, a.summary["symbols"]);
  EXPECT_EQ(t.Combos, a.summary["combos"]);
  EXPECT_EQ(t.Failed, a.summary["failed"]);
  EXPECT_EQ(t.Trades, a.summary["trades"]);
  EXPECT_EQ(t.Wins, a.summary["wins"]);
  EXPECT_EQ(t.Losses, a.summary["losses"]);
  // EXPECT_EQ on doubles allows no tolerance, so the sum must come out identical and not merely
  // close.
  EXPECT_EQ(t.RealizedROI, a.summary["realized_roi_pct"].get<double>());
  EXPECT_EQ(m.tradeLines, a.summary["trades"]);
  EXPECT_EQ(m.tradeCountMismatches, 0);
  // The four symbols fail with the same text, so they form one group whose count is the number of
  // failed downloads.
  ASSERT_EQ(m.failures.size(), 1u);
  EXPECT_EQ(m.failures[0].count, a.summary["failed"]);
  // The intervals are a bit set by grid index: 1m is bit 0, 3m bit 1 and 5m bit 2, so 5m alone
  // gives 4.
  EXPECT_EQ(m.failures[0].intervals, 1u << 2);  // 5m
  EXPECT_EQ(m.failures[0].error, "okx code=51001 msg=Instrument ID doesn't exist");
  // Every combination with rows is in one result: ranked, with too few trades, or none.
  std::int64_t combos = 0;
  for (const auto* list : {&m.ranked, &m.tooFew, &m.noTrades}) {
    // One result can stand for a run of neighbouring thresholds, both ends included: from index 2
    // to index 4 it covers 4 - 2 + 1 = 3 combinations.
    for (const ResultLine& r : *list) combos += r.lastThreshold - comboAt(r.combo).threshold + 1;
  }
  // Every interval but the failed 5m.
  EXPECT_EQ(combos, kComboCount / kIntervalCount * (kIntervalCount - 1));
}

}  // namespace
}  // namespace fennick::report

// The terminal report over the hand-made sweep: exact leaderboard lines, --top, best per interval,
// failures, totals, trade figures with inf and -, safe exchange texts, the 100-column limit.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sstream>

#include "base/display_text.hpp"
#include "format/grid.hpp"
#include "report/render/column_fit.hpp"
#include "support/hand_made_sweep.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::ScratchDir;

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : linesOf(text)) {
    if (l == line) return true;
  }
  return false;
}

// Whether a line of `text` begins with the words `cells`: a row of a table with one column per
// bar size, whatever widths the grid's size gives the columns and whatever columns follow.
bool hasCells(const std::string& text, const std::vector<std::string>& cells) {
  for (const std::string& l : linesOf(text)) {
    if (testing::beginsWith(testing::wordsOf(l), cells)) return true;
  }
  return false;
}

// The hand-made trades, each moved to a day of its own: then the interval clustered by exit day
// is Student's t interval of the trades.
std::string tradesOnDaysOfTheirOwn() {
  std::vector<Trade> trades = testing::handMadeTradeRecords();
  for (std::size_t i = 0; i < trades.size(); ++i) {
    trades[i].EntryTime += static_cast<std::int64_t>(i) * 86400000;
    trades[i].ExitTime += static_cast<std::int64_t>(i) * 86400000;
  }
  return testing::lines(trades);
}

class TextReport : public ::testing::Test {
 protected:
  // The hand-made sweep has few trades: two trades are enough to be ranked here.
  ReportOutcome run(std::vector<std::string> extra, bool withTrades = true) {
    std::vector<std::string> args{"--min-trades", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    if (withTrades) args.insert(args.end(), {"--trades", tradesPath_});
    args.push_back(mainPath_);
    return testing::report(args);
  }

  ScratchDir dir_;
  std::string mainPath_ = dir_.write("sweep.jsonl", testing::handMadeRows());
  std::string tradesPath_ = dir_.write("trades.jsonl", testing::handMadeTrades());
};

TEST_F(TextReport, LeaderboardLinesCarryTheExactFigures) {
  const ReportOutcome r = run({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Ranked net of fees (0.5 per trade): 6.25 - 6 x 0.5 = 3.25, 0 - 4 x 0.5 = -2. With trade
  // files the drawdown is the pooled book's: net trades 1.5, -2.5, 5, -2.5, -2.75, 4.5 by exit
  // over 3 slices peak at 4 / 3 and fall to -1.25 / 3, 1.75 below; the 2h result's four trades
  // close at once, 0.5 / 2 up then -3.5 / 2 down, 1.75 too; one winning trade has none.
  const std::string expected[] = {
      "Leaderboard: all 2 results with at least 2 trades, by total ROI net of fees",
      "  # strategy           int thr        sym trades   win%  total ROI    net ROI  net>0  book "
      "DD",
      "  1 strategy1_baseline 1m  0.05         3      6  50.0%       6.25       3.25  33.3%     "
      "1.75",
      "  2 strategy1_refined  2h  0.1          2      4  50.0%       0.00      -2.00  50.0%     "
      "1.75",
      // One trade is too few: listed apart, however large its ROI.
      "Too few trades to rank (1 to 1): 1 result, by total ROI net of fees",
      "  1 strategy2_baseline 1m  0.5          1      1 100.0%      20.00      19.50 100.0%     "
      "0.00",
      "  book DD: pooled book of all trades across symbols, capital split equally, ROI % (capital "
      "view)",
      "Never traded in any symbol: 1 combination",
      "  strategy1_baseline: 2h 0.4",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;

  // Without trade files the order is by gross ROI.
  const ReportOutcome gross = run({"--min-trades", "1"}, false);
  EXPECT_TRUE(hasLine(gross.out,
                      "Leaderboard: all 3 results with at least 1 trade, by total "
                      "realized ROI"))
      << gross.out;
  EXPECT_TRUE(hasLine(gross.out,
                      "  1 strategy2_baseline 1m  0.5          1      1 100.0%      "
                      "20.00      19.50 100.0%     0.00"))
      << gross.out;
}

// A steady loser's rows each have a drawdown of 0 (it counts only below a positive peak), but its
// pooled book falls by the whole loss: with trade files the leaderboard shows the book's.
TEST(TextReportDrawdown, TheBookShowsASteadyLosersFall) {
  ScratchDir dir;
  const std::string rows = dir.write(
      "sweep.jsonl", testing::handMadeRows() + testing::lines(testing::steadyLoserRowRecords()));
  const std::string trades =
      dir.write("trades.jsonl",
                testing::handMadeTrades() + testing::lines(testing::steadyLoserTradeRecords()));
  const std::string note =
      "  book DD: pooled book of all trades across symbols, capital split equally, ROI % (capital "
      "view)";
  struct Case {
    std::vector<std::string> flags;
    std::string header;  // its end
    std::string line;
    bool note;
  };
  const Case cases[] = {
      // Net of 0.5 per trade: -1.5 - 2.5 - 3 - 3 = -10 over 2 slices.
      {{"--trades", trades},
       "net ROI  net>0  book DD",
       "  3 strategy1_refined  1h  0.2          2      4   0.0%      -8.00     -10.00   0.0%     "
       "5.00",
       true},
      // Ranked gross the book books realized ROI: -8 over 2 slices.
      {{"--rank", "gross", "--trades", trades},
       "net ROI  ROI>0  book DD",
       "  3 strategy1_refined  1h  0.2          2      4   0.0%      -8.00     -10.00   0.0%     "
       "4.00",
       true},
      // Without trade files the rows' own drawdowns, as ever.
      {{},
       "net ROI  ROI>0 worst DD",
       "  3 strategy1_refined  1h  0.2          2      4   0.0%      -8.00     -10.00   0.0%     "
       "0.00",
       false},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args{"--min-trades", "2"};
    args.insert(args.end(), c.flags.begin(), c.flags.end());
    args.push_back(rows);
    const ReportOutcome r = testing::report(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find(c.header + "\n"), std::string::npos) << r.out;
    EXPECT_TRUE(hasLine(r.out, c.line)) << c.line << "\n" << r.out;
    EXPECT_EQ(hasLine(r.out, note), c.note) << r.out;
  }
}

// The share of positive symbols is counted in the unit the results are ranked by: a row whose
// gains the fees eat is no positive symbol of a ranking net of fees.
TEST(TextReportShares, PositiveSymbolsInTheRankingsUnit) {
  ScratchDir dir;
  const std::string rows =
      dir.write("rows.jsonl", testing::lines(std::vector<Row>{testing::comboRow(
                                  "A-USDT-SWAP", "1h", "strategy1_baseline", 0.05, 2, 1, 0.5)}));
  const ReportOutcome net = testing::report({"--min-trades", "1", "--rank", "net", rows});
  const ReportOutcome gross = testing::report({"--min-trades", "1", "--rank", "gross", rows});
  EXPECT_TRUE(hasLine(net.out,
                      "  1 strategy1_baseline 1h  0.05         1      2  50.0%       0.50      "
                      "-0.50   0.0%     0.00"))
      << net.out;
  EXPECT_NE(net.out.find("net ROI  net>0 worst DD"), std::string::npos) << net.out;
  EXPECT_TRUE(hasLine(gross.out,
                      "  1 strategy1_baseline 1h  0.05         1      2  50.0%       0.50      "
                      "-0.50 100.0%     0.00"))
      << gross.out;
  EXPECT_NE(gross.out.find("net ROI  ROI>0 worst DD"), std::string::npos) << gross.out;
}

TEST_F(TextReport, RankOrders) {
  struct Case {
    std::string rank;
    std::string title;
    std::string first;  // the first result's strategy and interval
  };
  // Per trade net: 0.54 and -0.5; lower bounds -3.27 and -2.82, with every trade on a day of its
  // own. When every trade closes on one day, neither has an interval and they keep grid order.
  const Case cases[] = {
      {"gross", "by total realized ROI", "strategy1_baseline 1m"},
      {"net", "by total ROI net of fees", "strategy1_baseline 1m"},
      {"expectancy", "by mean ROI per trade net of fees", "strategy1_baseline 1m"},
      {"lower", "by lower bound of the 95% interval of the net mean trade",
       "strategy1_refined  2h"},
  };
  const std::string oneDay = tradesPath_;
  tradesPath_ = dir_.write("spread.jsonl", tradesOnDaysOfTheirOwn());
  for (const Case& c : cases) {
    const ReportOutcome r = run({"--rank", c.rank});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "Leaderboard: all 2 results with at least 2 trades, " + c.title))
        << r.out;
    EXPECT_NE(r.out.find("  1 " + c.first), std::string::npos) << c.rank << "\n" << r.out;
  }
  tradesPath_ = oneDay;
  const ReportOutcome lower = run({"--rank", "lower"});
  EXPECT_NE(lower.out.find("  1 strategy1_baseline 1m"), std::string::npos) << lower.out;
}

TEST_F(TextReport, TopLimitsEveryTable) {
  struct Case {
    std::vector<std::string> flags;
    std::string title;
    // Result lines in the leaderboard, too-few, trade-figure, how-sure and capital tables.
    std::size_t rows;
  };
  const Case cases[] = {
      {{}, "Leaderboard: all 2 results with at least 2 trades, by total ROI net of fees", 10},
      {{"--top", "1"},
       "Leaderboard: top 1 of 2 results with at least 2 trades, by total ROI net "
       "of fees",
       6},
      {{"-top", "0"},
       "Leaderboard: all 2 results with at least 2 trades, by total ROI net of fees",
       10},
      {{"--top=9"},
       "Leaderboard: all 2 results with at least 2 trades, by total ROI net of fees",
       10},
  };
  for (const Case& c : cases) {
    const ReportOutcome r = run(c.flags);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, c.title)) << r.out;
    std::size_t ranked = 0;
    for (const std::string& line : linesOf(r.out)) {
      if (line.size() > 12 && std::isdigit(line[2]) && line.compare(4, 8, "strategy") == 0)
        ++ranked;
    }
    EXPECT_EQ(ranked, c.rows) << r.out;
  }
}

TEST_F(TextReport, DefaultTopIsTwenty) {
  // 24 results at 1m, 3m and 5m, ROI 10 x threshold place + bar place: 72, 71, 70, 62, ... so
  // the twentieth is 3m at the second threshold, 11.
  std::vector<Row> rows;
  for (int t = 0; t < kThresholdCount; ++t) {
    for (int i = 0; i < 3; ++i) {
      rows.push_back(testing::comboRow("X-USDT-SWAP", intervalLabel(i), testing::kS1r,
                                       thresholdValue(t), 1, 1, t * 10 + i));
    }
  }
  const ReportOutcome r =
      testing::report({"--min-trades", "1", dir_.write("many.jsonl", testing::lines(rows))});
  EXPECT_TRUE(hasLine(r.out, fmt::format("Leaderboard: top 20 of {} results with at least 1 trade, "
                                         "by total realized ROI",
                                         3 * kThresholdCount)));
  EXPECT_TRUE(hasLine(r.out,
                      " 20 strategy1_refined  3m  0.1          1      1 100.0%      11.00      "
                      "10.50 100.0%     0.00"))
      << r.out;
  EXPECT_EQ(r.out.find(" 21 strategy1_refined"), std::string::npos);
}

TEST_F(TextReport, MinimumOfTradesDefaultsToTwenty) {
  const ReportOutcome r = testing::report({mainPath_});
  EXPECT_TRUE(hasLine(r.out, "Leaderboard: no result with at least 20 trades")) << r.out;
  EXPECT_TRUE(hasLine(r.out, "Too few trades to rank (1 to 19): 3 results, by total realized ROI"))
      << r.out;
  EXPECT_TRUE(hasLine(r.out, "  1m   no result with at least 20 trades")) << r.out;
  EXPECT_TRUE(
      hasLine(r.out, "Per symbol: no result with at least 20 trades; name one with --combo"))
      << r.out;
}

TEST_F(TextReport, IdenticalNeighboursAreOneResult) {
  // Thresholds 0.05 to 0.15 give the same rows in both symbols; 0.2 differs in one symbol, and
  // 0.25 is identical to 0.15 but not its neighbour.
  std::vector<Row> rows;
  for (const char* inst : {"A-USDT-SWAP", "B-USDT-SWAP"}) {
    for (double t : {0.05, 0.1, 0.15, 0.25})
      rows.push_back(testing::comboRow(inst, "1h", testing::kS2b, t, 3, 2, 4.5, 1));
    rows.push_back(
        testing::comboRow(inst, "1h", testing::kS2b, 0.2, 3, 2, inst[0] == 'A' ? 4.5 : 4.25, 1));
  }
  const ReportOutcome r =
      testing::report({"--min-trades", "1", dir_.write("same.jsonl", testing::lines(rows))});
  const std::string expected[] = {
      "Leaderboard: all 3 results with at least 1 trade, by total realized ROI",
      "  1 strategy2_baseline 1h  0.05-0.15    2      6  66.7%       9.00       6.00 100.0%     "
      "1.00",
      "  2 strategy2_baseline 1h  0.25         2      6  66.7%       9.00       6.00 100.0%     "
      "1.00",
      "  3 strategy2_baseline 1h  0.2          2      6  66.7%       8.75       5.75 100.0%     "
      "1.00",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
}

TEST_F(TextReport, BestPerIntervalWindowFailuresAndTotals) {
  const ReportOutcome r = run({});
  const std::string expected[] = {
      "Best result per interval (at least 2 trades, by total ROI net of fees)",
      "  int  strategy           thr        total ROI    net ROI   win%  trades symbols",
      "  1m   strategy1_baseline 0.05            6.25       3.25  50.0%       6       3",
      "  3m   no result with at least 2 trades",
      "  2h   strategy1_refined  0.1             0.00      -2.00  50.0%       4       2",
      // Trades enter at 1700000000000 (2023-11-14 22:13:20 UTC) and hold 1 to 40 minute bars.
      "Window covered per interval (UTC)",
      "  1m   2023-11-14 22:13 to 2023-11-14 22:53        40 min  first entry to last exit",
      "  3m   no trades",
      "  2h   2023-11-14 22:13 to 2023-11-14 22:18         5 min  first entry to last exit",
      "Failed downloads: 4 with 3 different error texts",
      "       2  3m                      http 429 Too Many Requests",
      "       1  5m                      (empty error text)",
      "       1  2h                      candles too few: 12",
      "  run_at                    host       symbols combos failed   trades    wins  losses "
      "realized ROI",
      "  2026-01-02T03:04:05Z      worker-a         3      7      4       11       6       5       "
      " 26.25",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("all runs"), std::string::npos) << "one run needs no overall line";
  EXPECT_TRUE(hasLine(run({}, false).out,
                      "Window covered per interval: unknown without trade files (--trades)"));
}

TEST_F(TextReport, PerSymbolTableOfTheBestOrANamedCombination) {
  const ReportOutcome best = run({});
  const std::string expected[] = {
      "Per symbol: strategy1_baseline 0.05 at every interval (the best result; [1m] orders the "
      "symbols)",
      "  net ROI / trades of each symbol's row",
      // The best symbol makes more than the whole: no share above 100 %, but what the rest lose.
      "  BTC-USDT-SWAP alone makes 8.50, more than the total 3.25: the other symbols lose 5.25.",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(best.out, line)) << line << "\n" << best.out;
  // The table's cells; its column widths follow from the number of bar sizes.
  const std::vector<std::vector<std::string>> table = {
      {"symbol", "[1m]", "3m", "5m", "15m", "30m", "1h", "2h"},
      // BTC: 10.5 - 4 x 0.5; SOL never traded; ETH: -4.25 - 2 x 0.5.
      {"BTC-USDT-SWAP", "8.50/4", "-", "-", "-", "-", "-", "-"},
      {"SOL-USDT-SWAP", "0.00/0", "-", "-", "-", "-", "-", "-"},
      {"ETH-USDT-SWAP", "-5.25/2", "-", "-", "-", "-", "-", "-"},
  };
  for (const auto& cells : table)
    EXPECT_TRUE(hasCells(best.out, cells)) << cells[0] << "\n" << best.out;

  const ReportOutcome named = run({"--combo", "strategy1_refined/2h/0.1", "--rank", "gross"});
  const std::string namedLines[] = {
      "Per symbol: strategy1_refined 0.1 at every interval (named with --combo; [2h] orders the "
      "symbols)",
      "  realized ROI / trades of each symbol's row",
  };
  for (const auto& cells : std::vector<std::vector<std::string>>{
           {"ETH-USDT-SWAP", "-", "-", "-", "-", "-", "-", "1.50/1"},
           {"BTC-USDT-SWAP", "-", "-", "-", "-", "-", "-", "-1.50/3"}}) {
    EXPECT_TRUE(hasCells(named.out, cells)) << cells[0] << "\n" << named.out;
  }
  for (const std::string& line : namedLines)
    EXPECT_TRUE(hasLine(named.out, line)) << line << "\n" << named.out;
  EXPECT_EQ(named.out.find("alone makes"), std::string::npos) << "no share of a total of 0";
}

TEST_F(TextReport, TradeFiguresShowTheIntervalInfAndDash) {
  const std::string oneDay = tradesPath_;
  tradesPath_ = dir_.write("spread.jsonl", tradesOnDaysOfTheirOwn());
  const ReportOutcome r = run({});
  // Mean of 5.5, 5, 2, -2, -2, -2.25 is 1.0417, s = 3.6277, t(0.975, 5) = 2.5706: 1.0417 - 0.5
  // +- 3.8071. For 1, -1.25, -1.25, 1.5: s = 1.4577, t(0.975, 3) = 3.1824: -0.5 +- 2.3196.
  const std::string expected[] = {
      "Trade figures of the results above (fee 0.05 % per side = 0.50 ROI points per round trip)",
      "  # strategy           int thr       trades prof.f.  expect. net/trade   95% CI net/trade  "
      "bars",
      "  1 strategy1_baseline 1m  0.05           6    2.00     1.04      0.54      [-3.27, 4.35]  "
      " 4.3 *",
      "  2 strategy1_refined  2h  0.1            4    1.00     0.00     -0.50      [-2.82, 1.82]  "
      " 5.0 *",
      "  too few trades to rank (1 to 1):",
      "  1 strategy2_baseline 1m  0.5            1     inf    20.00     19.50                  -  "
      "40.0 *",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
  // The tables by strategy, one column pair per strategy of the table, in its order.
  const std::vector<std::vector<std::string>> byStrategy = {
      {"tp_full", "2", "5.25", "0", "-", "1", "20.00"},
      {"stop_loss", "3", "-2.08", "0", "-", "0", "-"},
      {"0", "levels", "4", "66.7%", "3", "75.0%", "0", "0.0%"},
      {"32-63", "0", "0.0%", "0", "0.0%", "1", "100.0%"},
      {"median", "3", "5", "40"},
  };
  for (const auto& cells : byStrategy)
    EXPECT_TRUE(hasCells(r.out, cells)) << cells[0] << "\n" << r.out;

  const ReportOutcome fee = run({"--fee-pct", "0.02"});
  EXPECT_TRUE(hasLine(fee.out,
                      "  1 strategy1_baseline 1m  0.05           6    2.00     1.04      0.84      "
                      "[-2.97, 4.65]   4.3 *"))
      << fee.out;

  // The same trades all closing on one day are one piece of evidence: no interval, luck marks.
  tradesPath_ = oneDay;
  const ReportOutcome sameDay = run({});
  EXPECT_TRUE(hasLine(sameDay.out,
                      "  1 strategy1_baseline 1m  0.05           6    2.00     1.04      0.54      "
                      "            -   4.3 *"))
      << sameDay.out;
  EXPECT_TRUE(hasLine(sameDay.out,
                      "  1 strategy1_baseline 1m  0.05           6         1       1 16.7%      "
                      "    -      0.35"))
      << sameDay.out;
}

// Walk-forward: the trades entered before the split rank the combinations, the others score
// them. The hand-made trades enter at 22:13:20 and hold 1 to 40 bars; moved 0 to 10 days apart,
// a split at the fifth midnight puts the first four (by file order) in-sample.
TEST_F(TextReport, WalkForwardSplitsTheTradesByEntry) {
  tradesPath_ = dir_.write("spread.jsonl", tradesOnDaysOfTheirOwn());
  const std::string page = (dir_.path() / "walk.html").string();
  const ReportOutcome r = run({"--split", "2023-11-18T00:00:00Z", "--html", page});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  std::ifstream in(page);
  const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(html.find("<tr><td>1</td><td>strategy1_baseline 1m 0.05</td><td>8.50</td><td>4</td>"
                      "<td>-5.25</td><td>2</td><td>1</td></tr>"),
            std::string::npos)
      << html;
  // In-sample: 1m s1b's BTC trades 5.5, 5, 2, -2 (net 10.5 - 4 x 0.5 = 8.5). Out of sample: its
  // ETH trades -2 and -2.25 (net -5.25), and the trades of combinations without an in-sample
  // trade, which are not ranked.
  const std::string expected[] = {
      "  Split at 2023-11-18 00:00 UTC",
      "  It rests on 4 trades in-sample and 7 trades out-of-sample.",
      "  Persistence: of the top 1 combination in-sample, 1 was positive;",
      "  of these, 0 are positive out of sample (0.0%)",
      "  1 strategy1_baseline 1m  0.05       8.50      4      -5.25      2        1",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
  const ReportOutcome half = run({"--split", "0.5"});
  EXPECT_NE(half.out.find("  Split at 50.0% of each interval's span of the trades (UTC):"),
            std::string::npos)
      << half.out;
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--split", "1.5", mainPath_},
        std::vector<std::string>{"--split", "yesterday", "--trades", tradesPath_, mainPath_},
        std::vector<std::string>{"--split", "0.5", mainPath_}}) {
    EXPECT_EQ(testing::report(bad).exitCode, 2) << bad[1];
  }
}

TEST_F(TextReport, WithoutTradeFilesThereAreNoTradeSections) {
  const ReportOutcome r = run({}, false);
  EXPECT_EQ(r.out.find("Trade figures"), std::string::npos);
  EXPECT_EQ(r.out.find("Exit reasons"), std::string::npos);
}

TEST_F(TextReport, ExchangeTextsCannotDriveTheTerminal) {
  std::vector<Row> rows = testing::handMadeRowRecords();
  rows.push_back(testing::errorRow("EVIL-USDT-SWAP", "1m",
                                   "red \x1b[31m bell \x07 newline\nCR\r C1 \xC2\x9B end"));
  const std::string path = dir_.write("evil.jsonl", testing::lines(rows));
  const ReportOutcome r = testing::report({path});
  ASSERT_EQ(r.exitCode, 0);
  for (char c : r.out) {
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "control byte " << int{b};
  }
  EXPECT_NE(r.out.find("red \\x1b[31m bell \\x07 newline\\nCR\\r C1 \\u009b end"),
            std::string::npos)
      << r.out;
}

TEST_F(TextReport, FitsOneHundredColumns) {
  std::vector<Row> rows = testing::handMadeRowRecords();
  rows.push_back(
      testing::errorRow("LONG-USDT-SWAP", "30m", std::string(300, 'e') + " \xE2\x82\xAC"));
  rows.push_back(testing::comboRow("X-USDT-SWAP", "1h", testing::kS2b, 0.3, 123456, 65432,
                                   -98765.43, 12345.67, "2026-01-02T03:04:05.123456789+08:00",
                                   "a-very-long-host-name.example"));
  std::string text = testing::lines(rows) + std::string(5000, 'x') + "\n";
  const std::string longName = std::string(150, 'd') + ".jsonl";
  const std::string path = dir_.write(longName, text);
  const ReportOutcome r = testing::report({"--trades", tradesPath_, "--top", "0", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& line : linesOf(r.out)) {
    // Only the place of a bad line may be wider: the path is never cut.
    if (line == "  " + path + ":" + std::to_string(rows.size() + 1) + ":") continue;
    EXPECT_LT(displayWidth(line), 100u) << line;
  }
  EXPECT_NE(r.out.find("all runs"), std::string::npos) << "two runs get an overall line";
}

TEST_F(TextReport, EmptyInputGivesAnEmptyReport) {
  const std::string empty = dir_.write("empty.jsonl", "");
  const std::string emptyTrades = dir_.write("empty-trades.jsonl", "");
  const ReportOutcome r = testing::report({"--trades", emptyTrades, empty});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string expected[] = {
      "fennick-report: 1 main file (0 lines), 1 trade file (0 lines)",
      "0 combination rows, 0 failed downloads, 0 symbols in 0 runs, 0 trades",
      "Leaderboard: no result with at least 20 trades",
      "Failed downloads: none",
      "  all runs                                   0      0      0        0       0       0       "
      "  0.00",
      "Exit reasons, take-profit levels, holding times: no trades",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("Bad lines"), std::string::npos);
}

TEST(ColumnFit, TablesOfAnyGridKeepTheirWidth) {
  struct Case {
    std::size_t count;
    std::size_t lead;
    ColumnFit want;
  };
  const Case cases[] = {
      {7, 20, {7, 10}},  // today's bar sizes: one block, 97 columns
      {8, 20, {8, 8}},   // one more: narrower cells, 92 columns (at 9 they would make 100)
      {9, 20, {7, 10}},  // too many to narrow: blocks of seven
      {14, 20, {7, 10}}, {1, 20, {1, 10}}, {3, 95, {1, 10}},
  };
  for (const Case& c : cases) {
    const ColumnFit got = fitColumns(c.count, c.lead, 10, 8);
    EXPECT_EQ(got.perBlock, c.want.perBlock) << c.count;
    EXPECT_EQ(got.width, c.want.width) << c.count;
  }
  for (std::size_t n = 1; n <= 40; ++n) {
    const ColumnFit f = fitColumns(n, 20, 10, 8);
    EXPECT_LT(20 + f.perBlock * (f.width + 1), kTextWidth) << n;
    EXPECT_GE(f.width, 8u) << n;
  }
}

}  // namespace
}  // namespace fennick::report

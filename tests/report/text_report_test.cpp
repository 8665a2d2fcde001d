// The terminal report over the hand-made sweep: exact leaderboard lines, --top, best per interval,
// failures, totals, trade figures with inf and -, safe exchange texts, the 100-column limit.
#include <gtest/gtest.h>

#include <sstream>

#include "base/display_text.hpp"
#include "format/grid.hpp"
#include "hand_made_sweep.hpp"
#include "report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::ScratchDir;

// The report is run over a small hand-made sweep and its printed lines are compared with expected
// ones. The text is split into lines first, and most checks ask for a whole line, so column widths
// and blanks count as much as the figures. The fixture writes the rows and trades anew for each
// test and adds their paths behind the flags under test. Tests that need other data write a
// further file and call the report directly.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Compares whole lines, not parts of them, so a figure that moves by one column fails.
bool hasLine(const std::string& text, const std::string& line) {
  for (const std::string& l : linesOf(text)) {
    if (l == line) return true;
  }
  return false;
}

class TextReport : public ::testing::Test {
 protected:
  // Flags come first, then the trade file, then the main file. Passing false for withTrades gives
  // the report without its trade sections.
  ReportOutcome run(std::vector<std::string> extra, bool withTrades = true) {
    std::vector<std::string> args = std::move(extra);
    if (withTrades) args.insert(args.end(), {"--trades", tradesPath_});
    args.push_back(mainPath_);
    return testing::report(args);
  }

  // Must stay above the two paths: members are initialised in the order of declaration, and both
  // paths are made by writing into this folder.
  ScratchDir dir_;
  std::string mainPath_ = dir_.write("sweep.jsonl", testing::handMadeRows());
  std::string tradesPath_ = dir_.write("trades.jsonl", testing::handMadeTrades());
};

TEST_F(TextReport, LeaderboardLinesCarryTheExactFigures) {
  const ReportOutcome r = run({});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // Row 2 shows how the figures hang together: 6.25 over 3 symbols is a mean of 2.08, and one
  // symbol of three above zero is 33.3%. A combination without trades has no win rate and shows a
  // dash. The last two rows tie at 0.00, so their order is part of the test as well.
  const std::string expected[] = {
      "Leaderboard: all 4 combinations by total realized ROI over all symbols",
      "  # strategy           int  thr symbols  trades   win%   total ROI  mean ROI  ROI>0  worst "
      "DD",
      "  1 strategy2_baseline 1m   0.5       1       1 100.0%       20.00     20.00 100.0%      "
      "0.00",
      "  2 strategy1_baseline 1m  0.05       3       6  50.0%        6.25      2.08  33.3%      "
      "6.50",
      "  3 strategy1_baseline 2h   0.4       1       0      -        0.00      0.00   0.0%      "
      "0.00",
      "  4 strategy1_refined  2h   0.1       2       4  50.0%        0.00      0.00  50.0%      "
      "2.25",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
}

TEST_F(TextReport, TopLimitsTheLeaderboard) {
  struct Case {
    std::vector<std::string> flags;
    std::string title;
    std::size_t rows;
  };
  // 0 means no limit, and a limit above the number of rows reads "all 4" as well. The cases also
  // cover the three ways to write the flag: a separate value, an equals sign and a single dash.
  const Case cases[] = {
      {{}, "Leaderboard: all 4 combinations by total realized ROI over all symbols", 4},
      {{"--top", "2"},
       "Leaderboard: top 2 of 4 combinations by total realized ROI over all symbols",
       2},
      {{"--top=1"},
       "Leaderboard: top 1 of 4 combinations by total realized ROI over all symbols",
       1},
      {{"-top", "0"}, "Leaderboard: all 4 combinations by total realized ROI over all symbols", 4},
      {{"--top", "9"}, "Leaderboard: all 4 combinations by total realized ROI over all symbols", 4},
  };
  for (const Case& c : cases) {
    const ReportOutcome r = run(c.flags);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, c.title)) << r.out;
    // Leaderboard and trade-figure tables both list the shown rows.
    std::size_t ranked = 0;
    for (const std::string& line : linesOf(r.out)) {
      // Finds ranked rows by position: the last digit of the rank at index 2 and the strategy at
      // index 4. Lines of the table by interval, such as "  1m   strategy2_baseline", have a blank
      // at index 4 and are not counted. The size check comes first because compare throws when its
      // start lies beyond the end of the line.
      if (line.size() > 12 && std::isdigit(line[2]) && line.compare(4, 8, "strategy") == 0)
        ++ranked;
    }
    EXPECT_EQ(ranked, 2 * c.rows) << r.out;
  }
}

// The ROI t * 10 + i differs for each of the 56 rows, so the order has no ties. With 7 intervals,
// t = 7 and t = 6 fill places 1 to 14, and t = 5 goes on from 56 at place 15 down to 51 at place
// 20. That is i = 1, the 3m interval, at threshold 0.3.
TEST_F(TextReport, DefaultTopIsTwenty) {
  std::vector<Row> rows;
  for (int t = 0; t < kThresholdCount; ++t) {
    for (int i = 0; i < kIntervalCount; ++i) {
      rows.push_back(testing::comboRow("X-USDT-SWAP", intervalLabel(i), testing::kS1r,
                                       thresholdValue(t), 1, 1, t * 10 + i));
    }
  }
  const ReportOutcome r = testing::report({dir_.write("many.jsonl", testing::lines(rows))});
  EXPECT_TRUE(hasLine(
      r.out, "Leaderboard: top 20 of 56 combinations by total realized ROI over all symbols"));
  EXPECT_TRUE(hasLine(r.out,
                      " 20 strategy1_refined  3m   0.3       1       1 100.0%       51.00     "
                      "51.00 100.0%      0.00"))
      << r.out;
  EXPECT_EQ(r.out.find(" 21 strategy1_refined"), std::string::npos);
}

TEST_F(TextReport, BestPerIntervalFailuresAndTotals) {
  const ReportOutcome r = run({});
  // In the 2h interval two combinations tie at 0.00, and the one ranked higher in the leaderboard
  // is shown. An interval without rows still gets its line. The failures add up as 2 + 1 + 1 = 4,
  // and an empty error text gets words in its place. The totals are the sums of the leaderboard:
  // 20.00 + 6.25 = 26.25, and 1 + 6 + 0 + 4 = 11 trades.
  const std::string expected[] = {
      "  int  strategy            thr   total ROI  mean ROI   win%  trades symbols",
      "  1m   strategy2_baseline  0.5       20.00     20.00 100.0%       1       1",
      "  3m   no combination rows",
      "  2h   strategy1_baseline  0.4        0.00      0.00      -       0       1",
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
}

TEST_F(TextReport, TradeFiguresShowInfAndDash) {
  const ReportOutcome r = run({});
  // Row 2 at 0.50 points a trade: 6.25 - 6 x 0.50 = 3.25 net, or 0.54 for each of its 6 trades.
  // The profit factor is "inf" for row 1, which has a gain and no loss, and a dash for row 3,
  // which has no trades to divide by.
  const std::string expected[] = {
      "Trade figures of the leaderboard rows (fee 0.05 % per side = 0.50 ROI points per round "
      "trip)",
      "  # strategy           int  thr   trades profit f.  expectancy  avg bars     net ROI  "
      "net/trade",
      "  1 strategy2_baseline 1m   0.5        1       inf       20.00      40.0       19.50      "
      "19.50",
      "  2 strategy1_baseline 1m  0.05        6      2.00        1.04       4.3        3.25       "
      "0.54",
      "  3 strategy1_baseline 2h   0.4        0         -           -         -        0.00        "
      "  -",
      "  4 strategy1_refined  2h   0.1        4      1.00        0.00       5.0       -2.00      "
      "-0.50",
      "  tp_full                 2       5.25        0          -        1      20.00",
      "  stop_loss               3      -2.08        0          -        0          -",
      "  0 levels                4      66.7%        3      75.0%        0       0.0%",
      "  32-63                   0       0.0%        0       0.0%        1     100.0%",
      "  median                             3                   5                  40",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;

  // At 0.02 the charge is 2 x 0.02 x 5 = 0.20 points, so the net becomes 6.25 - 1.20 = 5.05, or
  // 0.84 a trade. The gross columns stay as they were.
  const ReportOutcome fee = run({"--fee-pct", "0.02"});
  EXPECT_TRUE(hasLine(fee.out,
                      "  2 strategy1_baseline 1m  0.05        6      2.00        1.04       4.3    "
                      "    5.05       0.84"))
      << fee.out;
}

// The main rows carry trade counts of their own, but these sections need the single trades and are
// left out, not printed empty.
TEST_F(TextReport, WithoutTradeFilesThereAreNoTradeSections) {
  const ReportOutcome r = run({}, false);
  EXPECT_EQ(r.out.find("Trade figures"), std::string::npos);
  EXPECT_EQ(r.out.find("Exit reasons"), std::string::npos);
}

TEST_F(TextReport, ExchangeTextsCannotDriveTheTerminal) {
  std::vector<Row> rows = testing::handMadeRowRecords();
  // The text mixes an escape sequence, a bell, both line-end characters and the control character
  // U+009B, which UTF-8 writes as the two bytes C2 9B.
  rows.push_back(testing::errorRow("EVIL-USDT-SWAP", "1m",
                                   "red \x1b[31m bell \x07 newline\nCR\r C1 \xC2\x9B end"));
  const std::string path = dir_.write("evil.jsonl", testing::lines(rows));
  const ReportOutcome r = testing::report({path});
  ASSERT_EQ(r.exitCode, 0);
  for (char c : r.out) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and fail the
    // comparison with 0x20.
    const auto b = static_cast<unsigned char>(c);
    EXPECT_TRUE(b == '\n' || (b >= 0x20 && b != 0x7F)) << "control byte " << int{b};
  }
  // The loop lets line feeds and bytes from 0x80 up pass, so it cannot notice a raw line feed or
  // U+009B out of the error text. This search for the escaped form covers both.
  EXPECT_NE(r.out.find("red \\x1b[31m bell \\x07 newline\\nCR\\r C1 \\u009b end"),
            std::string::npos)
      << r.out;
}

TEST_F(TextReport, FitsOneHundredColumns) {
  std::vector<Row> rows = testing::handMadeRowRecords();
  rows.push_back(
      testing::errorRow("LONG-USDT-SWAP", "30m", std::string(300, 'e') + " \xE2\x82\xAC"));
  // Wide figures, a long time stamp and a long host strain the columns together. The new time and
  // host also make this a second run, which the last check relies on.
  rows.push_back(testing::comboRow("X-USDT-SWAP", "1h", testing::kS2b, 0.3, 123456, 65432,
                                   -98765.43, 12345.67, "2026-01-02T03:04:05.123456789+08:00",
                                   "a-very-long-host-name.example"));
  // The 5000 characters form one bad line behind the rows, so its number is rows.size() + 1.
  std::string text = testing::lines(rows) + std::string(5000, 'x') + "\n";
  // The name alone is wider than the limit, so the line with the bad line's place must exceed it
  // and is skipped by its exact text in the loop.
  const std::string longName = std::string(150, 'd') + ".jsonl";
  const std::string path = dir_.write(longName, text);
  const ReportOutcome r = testing::report({"--trades", tradesPath_, "--top", "0", path});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  for (const std::string& line : linesOf(r.out)) {
    // Only the place of a bad line may be wider: the path is never cut.
    if (line == "  " + path + ":" + std::to_string(rows.size() + 1) + ":") continue;
    // Measures columns, not bytes: the euro sign in the error text takes three bytes. The widest
    // line allowed has 99 columns.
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
  // The trade file is empty but was given, so the trade section says "no trades" instead of being
  // left out. The overall line appears with no runs and with two; with exactly one run it is
  // dropped.
  const std::string expected[] = {
      "fennick-report: 1 main file (0 lines), 1 trade file (0 lines)",
      "0 combination rows, 0 failed downloads, 0 symbols in 0 runs, 0 trades",
      "Leaderboard: no combination rows",
      "Failed downloads: none",
      "  all runs                                   0      0      0        0       0       0       "
      "  0.00",
      "Exit reasons, take-profit levels, holding times: no trades",
  };
  for (const std::string& line : expected)
    EXPECT_TRUE(hasLine(r.out, line)) << line << "\n" << r.out;
  EXPECT_EQ(r.out.find("Bad lines"), std::string::npos);
}

}  // namespace
}  // namespace fennick::report

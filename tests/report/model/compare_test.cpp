// fennick-report --compare: OLD's top results followed into NEW, the persistence figure, NEW's
// entrants, and the command line that separates the two sides.
#include <gtest/gtest.h>

#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::comboRow;
using testing::ScratchDir;

TEST(Compare, FollowsOldsTopResultsIntoNew) {
  ScratchDir dir;
  const std::string oldRun = "2026-01-01T00:00:00Z";
  const std::string newRun = "2026-01-02T00:00:00Z";
  const std::string older = dir.write(
      "old.jsonl",
      testing::lines(std::vector<Row>{
          comboRow("A-USDT-SWAP", "1h", "strategy1_baseline", 0.05, 2, 1, 10, 0, oldRun),
          comboRow("A-USDT-SWAP", "2h", "strategy2_baseline", 0.1, 2, 1, 5, 0, oldRun),
          comboRow("A-USDT-SWAP", "1m", "strategy1_refined", 0.25, 1, 0, -3, 0, oldRun)}));
  const std::string newer = dir.write(
      "new.jsonl",
      testing::lines(std::vector<Row>{
          comboRow("A-USDT-SWAP", "1h", "strategy1_baseline", 0.05, 2, 1, -2, 0, newRun),
          comboRow("A-USDT-SWAP", "2h", "strategy2_baseline", 0.1, 3, 2, 8, 0, newRun),
          comboRow("A-USDT-SWAP", "1m", "strategy1_refined", 0.25, 1, 1, 4, 0, newRun),
          comboRow("A-USDT-SWAP", "5m", "strategy2_baseline", 0.2, 1, 1, 20, 0, newRun)}));
  const ReportOutcome r = testing::report(
      {"--compare", "--min-trades", "1", "--top", "2", "--rank", "gross", older, "--", newer});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // OLD ranks 10, 5, -3; NEW ranks 20, 8, 4, -2. Of OLD's top two only the second stays above 0.
  const std::string expected[] = {
      "Results ranked by total realized ROI, with at least 1 trade; ROI is total realized ROI.\n",
      // Two days apart; a bar size added to the grid adds its figure to the line, and the
      // warning names the bar that shares the most.
      "Windows (bars of NEW's window that OLD's covers too, from the runs' start times and 300 "
      "candles):\n  1m 0/300 3m 0/300 5m 12/300 15m 204/300 30m 252/300 1h 276/300 2h 288/300",
      "Warning: the two runs' windows overlap (at ",
      "Persistence: of OLD's top 2 results, 2 were positive; of these, 1 is still positive in NEW "
      "(50.0%)\n             2 of the 2 are ranked in NEW\n",
      "  1 strategy1_baseline 1h  0.05           10.00        1      -2.00        4      -3\n",
      "  2 strategy2_baseline 2h  0.1             5.00        2       8.00        2       =\n",
      "NEW's top results that were not in OLD's top\n",
      "  1 strategy2_baseline 5m  0.2                -        -      20.00        1     new\n",
  };
  for (const std::string& text : expected)
    EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
}

// Persistence follows only what OLD showed as a gain: a loser that turns positive is no
// persistence. Results are matched threshold by threshold, so a NEW best inside a range of
// thresholds OLD merged is shown, and windows far apart share no bar.
TEST(Compare, FollowsOldsGainsThresholdByThreshold) {
  ScratchDir dir;
  const std::string oldRun = "2026-01-01T00:00:00Z";
  const std::string newRun = "2026-03-01T00:00:00Z";
  const std::string older = dir.write(
      "old.jsonl",
      testing::lines(std::vector<Row>{
          comboRow("A-USDT-SWAP", "1h", "strategy1_baseline", 0.05, 2, 0, -80, 0, oldRun),
          comboRow("A-USDT-SWAP", "1h", "strategy1_baseline", 0.1, 2, 0, -80, 0, oldRun),
          comboRow("A-USDT-SWAP", "2h", "strategy2_baseline", 0.1, 2, 0, -90, 0, oldRun)}));
  const std::string newer =
      dir.write("new.jsonl",
                testing::lines(std::vector<Row>{
                    comboRow("A-USDT-SWAP", "1h", "strategy1_baseline", 0.05, 2, 1, 30, 0, newRun),
                    comboRow("A-USDT-SWAP", "1h", "strategy1_baseline", 0.1, 2, 2, 50, 0, newRun),
                    comboRow("A-USDT-SWAP", "2h", "strategy2_baseline", 0.1, 2, 1, 5, 0, newRun)}));
  const ReportOutcome r = testing::report(
      {"--compare", "--min-trades", "1", "--top", "1", "--rank", "gross", older, "--", newer});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string expected[] = {
      "  1m 0/300 3m 0/300 5m 0/300 15m 0/300 30m 0/300 1h 0/300 2h 0/300",
      "Persistence: none of OLD's top 2 results was positive; none to follow\n"
      "             2 of the 2 are ranked in NEW\n",
      // OLD's one result 0.05-0.1 splits where NEW tells its thresholds apart; NEW's best, at 0.1,
      // is on its own line.
      "  1 strategy1_baseline 1h  0.05          -80.00        1      30.00        2      -1\n"
      "  2 strategy1_baseline 1h  0.1           -80.00        1      50.00        1       =\n",
  };
  for (const std::string& text : expected)
    EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
  EXPECT_EQ(r.out.find("Warning: the two runs' windows overlap"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("NEW's top results that were not in OLD's top"), std::string::npos) << r.out;
}

TEST(Compare, NeedsFilesOnBothSides) {
  ScratchDir dir;
  const std::string f = dir.write("a.jsonl", "");
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  };
  const Case cases[] = {
      {{"--compare", f},
       "fennick-report: --compare needs main files on both sides of --: OLD_FILE... -- "
       "NEW_FILE..."},
      {{"--compare", "--", f},
       "fennick-report: --compare needs main files on both sides of --: OLD_FILE... -- "
       "NEW_FILE..."},
      {{"--compare", "--html", "x.html", f, "--", f},
       "fennick-report: --html is not available with --compare"},
      {{"--compare", "--rank", "lower", "--trades", f, f, "--", f},
       "fennick-report: --rank lower needs trade files (--trades)"},
  };
  for (const Case& c : cases) {
    const ReportOutcome r = testing::report(c.args);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(r.err.starts_with(c.firstLine + "\n")) << r.err;
  }
  // A --trades flag after the separator belongs to NEW.
  const ReportOutcome ok = testing::report({"--compare", f, "--", "--trades", f, f});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
}

}  // namespace
}  // namespace fennick::report

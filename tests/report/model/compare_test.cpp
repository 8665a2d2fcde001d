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
      "Persistence: of OLD's top 2 results, 1 is still positive in NEW (50.0%); 2 are still "
      "ranked in NEW\n",
      "  1 strategy1_baseline 1h  0.05           10.00        1      -2.00        4      -3\n",
      "  2 strategy2_baseline 2h  0.1             5.00        2       8.00        2       =\n",
      "NEW's top results that were not in OLD's top\n",
      "  1 strategy2_baseline 5m  0.2                -        -      20.00        1     new\n",
  };
  for (const std::string& text : expected)
    EXPECT_NE(r.out.find(text), std::string::npos) << text << r.out;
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

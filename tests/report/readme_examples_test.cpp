// The README's examples run as written: the jq commands against a sweep file made by fennick's
// own encoder (the ten best rows sorted as numbers, the failed downloads), and the
// fennick-report commands against files of the names they use.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>

#include "format/grid.hpp"
#include "support/child_process.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using fennick::testing::runChild;
using testing::comboRow;
using testing::errorRow;
using testing::ScratchDir;

// The first ```sh block of the README after the line starting with `after`.
std::string readmeBlock(std::string_view after) {
  const std::string readme = testing::slurp(std::string(FENNICK_SOURCE_DIR) + "/README.md");
  // The newline in front ties the match to the start of a line, so the same words inside a
  // paragraph are not taken for the heading.
  const auto at = readme.find("\n" + std::string(after));
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so cannot
  // be used in a function that returns a string.
  EXPECT_NE(at, std::string::npos) << after;
  const auto open = readme.find("```sh\n", at);
  // The opening fence with its newline is six characters long. Searching from behind it finds the
  // closing fence, and the same six are taken off the length below.
  const auto close = readme.find("```\n", open + 6);
  return readme.substr(open + 6, close - open - 6);
}

// Twelve combination rows, ten of them with a positive ROI, so the ten best leave out exactly -2
// and -10. Each value's index picks its threshold: 100.5 is third and gets 0.15.
std::string sweepRows() {
  std::vector<Row> rows;
  const double a[] = {9.95, 31.36, 100.5, -2, 5, 12, 0.5, 3};
  for (int t = 0; t < 8; ++t)
    rows.push_back(
        comboRow("A-USDT-SWAP", "1m", "strategy1_baseline", thresholdValue(t), 1, 1, a[t]));
  // A failed download sits between the two groups of results and another at the end, so the jq
  // commands meet both kinds of row mixed.
  rows.push_back(errorRow("C-USDT-SWAP", "5m", "http 429 Too Many Requests"));
  const double b[] = {7.25, -10, 64, 1};
  for (int t = 0; t < 4; ++t)
    rows.push_back(
        comboRow("B-USDT-SWAP", "1h", "strategy2_baseline", thresholdValue(t), 1, 1, b[t]));
  rows.push_back(errorRow("D-USDT-SWAP", "2h", "candles too few: 12"));
  return testing::lines(rows);
}

TEST(ReadmeExamples, JqSortsAsNumbersAndListsTheFailures) {
  ScratchDir dir;
  dir.write("sweep.jsonl", sweepRows());
  const std::string block = readmeBlock("jq — ");
  ASSERT_NE(block.find("jq "), std::string::npos) << block;
  // The README names its files without a directory, so the shell first changes into the scratch
  // directory; the quotes keep a path with spaces whole.
  const auto r = runChild("/bin/sh", {"-c", "cd '" + dir.path().string() + "' && " + block});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Sorted as text, 9.95 would come first and 100.5 after 1.
  EXPECT_EQ(r.out,
            "[100.5,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.15]\n"
            "[64,\"B-USDT-SWAP\",\"1h\",\"strategy2_baseline\",0.15]\n"
            "[31.36,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.1]\n"
            "[12,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.3]\n"
            "[9.95,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.05]\n"
            "[7.25,\"B-USDT-SWAP\",\"1h\",\"strategy2_baseline\",0.05]\n"
            "[5,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.25]\n"
            "[3,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.5]\n"
            "[1,\"B-USDT-SWAP\",\"1h\",\"strategy2_baseline\",0.2]\n"
            "[0.5,\"A-USDT-SWAP\",\"1m\",\"strategy1_baseline\",0.4]\n"
            "C-USDT-SWAP 5m: http 429 Too Many Requests\n"
            "D-USDT-SWAP 2h: candles too few: 12\n");
}

TEST(ReadmeExamples, ReportCommandsRun) {
  ScratchDir dir;
  const std::string rows = sweepRows();
  const std::string trades = testing::line(
      testing::trade("1m", "strategy1_baseline", 0.05, 9.95, 3, 1, "tp_full", "A-USDT-SWAP"));
  // Every name the README uses gets the same rows, since this test is about the commands running,
  // not about what differing sweeps would show.
  for (const char* name : {"sweep.jsonl", "sweep.shard-0-of-2.jsonl", "sweep.shard-1-of-2.jsonl",
                           "mon.jsonl", "tue.jsonl"}) {
    dir.write(name, rows);
  }
  for (const char* name : {"trades.jsonl", "mon-trades.jsonl", "tue-trades.jsonl"})
    dir.write(name, trades);
  std::filesystem::copy(std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022",
                        dir.path() / "snap-0412", std::filesystem::copy_options::recursive);
  std::string block = readmeBlock("## Reading a sweep with fennick-report");
  const std::string exe = "build/release/src/report/fennick-report";
  const std::string built = FENNICK_REPORT_EXE;
  // The search goes on behind the inserted path. That path may itself contain the text being
  // replaced, and starting again from its beginning would then never end.
  for (auto at = block.find(exe); at != std::string::npos; at = block.find(exe, at + built.size()))
    block.replace(at, exe.size(), built);
  // With set -e the first failing command ends the script; otherwise the exit code would tell only
  // of the last one.
  const auto r = runChild("/bin/sh", {"-c", "set -e; cd '" + dir.path().string() + "'\n" + block});
  ASSERT_EQ(r.exitCode, 0) << r.err << block;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(testing::slurp(dir.path() / "report.html").find("<!DOCTYPE html>"), std::string::npos);
  // Each combination row in sweepRows has a single trade, far from the 20 needed, so this line is
  // the expected outcome of comparing the two sweeps.
  EXPECT_NE(r.out.find("Persistence: OLD has no result with at least 20 trades to follow\n"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace fennick::report

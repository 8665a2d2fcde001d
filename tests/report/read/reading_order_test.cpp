// The order the files are given in never changes the report: every order of three main files
// and three trade files gives the same text and the same page, byte for byte.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/hand_made_sweep.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::comboRow;
using testing::errorRow;
using testing::kS1b;
using testing::kS1r;
using testing::ScratchDir;

constexpr std::string_view kA = "2026-01-02T03:00:00Z";  // host a
constexpr std::string_view kB = "2026-01-02T03:03:20Z";  // host b, 200 s later
constexpr std::string_view kC = "2026-01-02T03:06:40Z";  // host c, 400 s after a

Row row(std::string_view inst, std::string_view interval, std::string_view strategy,
        double threshold, std::int64_t trades, double roi, std::string_view runAt,
        std::string_view host) {
  return comboRow(inst, interval, strategy, threshold, trades, trades / 2, roi, 0.5, runAt, host);
}

Trade tradeOf(std::string_view inst, std::string_view interval, std::string_view strategy,
              double threshold, double roi, std::int64_t day, std::string_view runAt,
              std::string_view host) {
  Trade t = testing::trade(interval, strategy, threshold, roi, 3, 0,
                           roi > 0 ? "tp_full" : "stop_loss", inst);
  t.RunAt = runAt;
  t.Host = host;
  t.EntryTime += day * 86400000;
  t.ExitTime += day * 86400000;
  return t;
}

// Three sources that started 200 s apart, each with symbols of its own: a and b, or b and c, are
// within one run's five minutes, a and c are not. The third main file also holds a copy of a's
// rows with one ROI changed, and the third trade file a copy of a's trades with one changed:
// one source read from two files that disagree. Sums of 0.1, 0.2 and 0.3 differ in their last
// bit with the order they are added in.
struct Files {
  std::array<std::string, 3> main;
  std::array<std::string, 3> trades;
};

Files threeSources() {
  Files f;
  const auto rowsOf = [](std::string_view inst, double roi, std::string_view runAt,
                         std::string_view host) {
    return std::vector<Row>{row(inst, "1h", kS1b, 0.05, 2, roi, runAt, host),
                            row(inst, "1h", kS1r, 0.1, 2, roi * 3, runAt, host),
                            errorRow(inst, "5m", "boom at " + std::string(inst), runAt, host)};
  };
  const auto tradesOf = [](std::string_view inst, double roi, std::string_view runAt,
                           std::string_view host) {
    return std::vector<Trade>{tradeOf(inst, "1h", kS1b, 0.05, roi / 2, 0, runAt, host),
                              tradeOf(inst, "1h", kS1b, 0.05, roi / 2, 1, runAt, host),
                              tradeOf(inst, "1h", kS1r, 0.1, roi * 1.5, 0, runAt, host),
                              tradeOf(inst, "1h", kS1r, 0.1, roi * 1.5, 2, runAt, host)};
  };
  f.main[0] = testing::lines(rowsOf("X-USDT-SWAP", 0.1, kA, "a"));
  f.main[1] = testing::lines(rowsOf("Y-USDT-SWAP", 0.2, kB, "b"));
  std::vector<Row> third = rowsOf("Z-USDT-SWAP", 0.3, kC, "c");
  std::vector<Row> copyOfA = rowsOf("X-USDT-SWAP", 0.1, kA, "a");
  copyOfA[0].Metrics.RealizedROI = 0.7;
  third.insert(third.end(), copyOfA.begin(), copyOfA.end());
  f.main[2] = testing::lines(third);
  f.trades[0] = testing::lines(tradesOf("X-USDT-SWAP", 0.1, kA, "a"));
  f.trades[1] = testing::lines(tradesOf("Y-USDT-SWAP", 0.2, kB, "b"));
  std::vector<Trade> thirdTrades = tradesOf("Z-USDT-SWAP", 0.3, kC, "c");
  std::vector<Trade> tradesOfA = tradesOf("X-USDT-SWAP", 0.1, kA, "a");
  tradesOfA[0].RealizedROI = 0.35;
  thirdTrades.insert(thirdTrades.end(), tradesOfA.begin(), tradesOfA.end());
  f.trades[2] = testing::lines(thirdTrades);
  return f;
}

TEST(ReadingOrder, EveryOrderOfTheFilesGivesTheSameReport) {
  ScratchDir dir;
  const Files files = threeSources();
  std::array<std::string, 3> mainPaths;
  std::array<std::string, 3> tradePaths;
  for (std::size_t i = 0; i < 3; ++i) {
    mainPaths[i] = dir.write("main" + std::to_string(i) + ".jsonl", files.main[i]);
    tradePaths[i] = dir.write("trades" + std::to_string(i) + ".jsonl", files.trades[i]);
  }
  std::array<std::size_t, 3> order{0, 1, 2};
  std::string firstText;
  std::string firstPage;
  do {
    const std::string page = (dir.path() / "page.html").string();
    std::vector<std::string> args{"--min-trades", "1", "--html", page};
    for (std::size_t i : order) args.insert(args.end(), {"--trades", tradePaths[i]});
    for (std::size_t i : order) args.push_back(mainPaths[i]);
    const ReportOutcome r = testing::report(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string text = r.out + r.err;
    const std::string html = testing::slurp(page);
    const std::string name = fmt::format("{}{}{}", order[0], order[1], order[2]);
    if (firstText.empty()) {
      // a and b are one run; of a's two copies the lower counts: X's 0.1, not 0.7. Every
      // trade loses net of fees, so the pooled book falls by the whole -2.40 over 3 slices.
      for (const char* line : {
               "  2 strategy1_baseline 1h  0.05         3      6  50.0%       0.60      -2.40   "
               "0.0%     0.80\n",
               "  2026-01-02T03:00:00Z      a,b              2      4      2        8       4     "
               "  4         1.20\n",
               "  2026-01-02T03:06:40Z      c                1      2      1        4       2     "
               "  2         1.20\n",
               "with the lower realized ROI counts",
           }) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
      }
      firstText = text;
      firstPage = html;
    } else {
      EXPECT_EQ(text, firstText) << name;
      EXPECT_EQ(html, firstPage) << name;
    }
  } while (std::next_permutation(order.begin(), order.end()));
}

TEST(ReadingOrder, TheWarningSaysWhichSourceIsNewer) {
  // b2 joins b1's run and started before a, so that run started first; yet b1 started after a
  // and its X row counts. The row left out is a's: the warning calls it replaced by a newer
  // source, not a row of an older run.
  ScratchDir dir;
  const auto file = [&](std::string_view name, std::string_view inst, double roi,
                        std::string_view runAt) {
    return dir.write(std::string(name),
                     testing::lines(std::vector<Row>{
                         row(inst, "1h", kS1b, 0.05, 2, roi, runAt, name.substr(0, 2))}));
  };
  const ReportOutcome r = testing::report(
      {"--min-trades", "1", file("a.jsonl", "X-USDT-SWAP", 1, "2026-01-02T03:04:00Z"),
       file("b1.jsonl", "X-USDT-SWAP", 2, "2026-01-02T03:08:30Z"),
       file("b2.jsonl", "Y-USDT-SWAP", 4, "2026-01-02T03:03:45Z")});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Warning: 1 row or failed download is replaced by a newer source's outcome "
                       "of the same symbol and\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("The first:\n         X-USDT-SWAP strategy1_baseline 1h 0.05\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("older run"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace fennick::report

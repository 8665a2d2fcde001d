// Which rows belong together and which count: run timestamps, shards grouped as one run, a file
// read twice, a newer run of the same symbols, and trades of another run than the rows.
#include <gtest/gtest.h>

#include <cmath>

#include "report/model/report_model.hpp"
#include "report/read/input_pass.hpp"
#include "report/read/run_groups.hpp"
#include "support/hand_made_sweep.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::comboRow;
using testing::kS1b;
using testing::ScratchDir;

ReportModel modelOf(const std::vector<std::string>& mainTexts,
                    const std::vector<std::string>& tradeTexts) {
  ScratchDir dir;
  RowAggregator rows;
  TradeAggregator trades;
  BadLineLog bad;
  for (std::size_t i = 0; i < mainTexts.size(); ++i) {
    auto file = File::openForReading(dir.write("m" + std::to_string(i), mainTexts[i]));
    EXPECT_TRUE(readMainFile(*file, rows, bad));
  }
  for (std::size_t i = 0; i < tradeTexts.size(); ++i) {
    auto file = File::openForReading(dir.write("t" + std::to_string(i), tradeTexts[i]));
    EXPECT_TRUE(readTradeFile(*file, trades, bad));
  }
  EXPECT_EQ(bad.count(), 0);
  ModelSettings settings;
  settings.minTrades = 1;
  return buildModel({}, {}, rows, tradeTexts.empty() ? nullptr : &trades, bad, settings);
}

Row row(std::string_view inst, double roi, std::string_view runAt, std::string_view host,
        double threshold = 0.05) {
  return comboRow(inst, "1h", kS1b, threshold, 2, 1, roi, 0, runAt, host);
}

TEST(RunGroups, ShardsThatStartedTogetherWithDisjointSymbolsAreOneRun) {
  // Shards a and b started 175 s apart with their own symbols: one run, whose realized ROI is
  // the sum of the shards' rounded sums (0.00 + 0.00), as the merged summary has it, not the
  // rounded sum of the rows (0.01). c started within the window too but holds A's symbol
  // again: a run of its own, and the newer one for that symbol. d started 15 minutes later.
  const ReportModel m = modelOf(
      {testing::lines(std::vector<Row>{row("A-USDT-SWAP", 0.004, "2026-01-02T03:04:05Z", "a")}),
       testing::lines(
           std::vector<Row>{row("B-USDT-SWAP", 0.004, "2026-01-02T04:07:00+01:00", "b")}),
       testing::lines(std::vector<Row>{row("A-USDT-SWAP", 1.5, "2026-01-02T03:05:00Z", "c")}),
       testing::lines(std::vector<Row>{row("D-USDT-SWAP", 2.5, "2026-01-02T03:20:00Z", "a")})},
      {});
  ASSERT_EQ(m.runs.size(), 3u);
  EXPECT_EQ(m.runs[0].RunAt, "2026-01-02T03:04:05Z");
  EXPECT_EQ(m.runs[0].Host, "a,b");
  EXPECT_EQ(m.runs[0].Shards, 2);
  EXPECT_EQ(m.runs[0].Symbols, 2);
  EXPECT_EQ(m.runs[0].Combos, 2);
  EXPECT_EQ(m.runs[0].RealizedROI, 0);
  EXPECT_EQ(m.runs[1].Host, "c");
  EXPECT_EQ(m.runs[2].RunAt, "2026-01-02T03:20:00Z");
  // A from c replaces A from a: three symbols, 1.5 + 0.004 + 2.5.
  EXPECT_EQ(m.supersededRows, 1);
  EXPECT_EQ(m.supersededExample, "A-USDT-SWAP strategy1_baseline 1h 0.05");
  EXPECT_EQ(m.overall.Combos, 3);
  EXPECT_EQ(m.combos[static_cast<std::size_t>(comboIndex({0, 5, 0}))].totalRoi, 4);
}

TEST(RunGroups, TheNewestSourceWinsWhateverTheReadingOrder) {
  // b1 started last; b2 joins its run as a shard that started before a, so the run as a whole
  // started first, yet b1's row is the newest of symbol X. Two sources sharing a run_at are
  // told apart by host. Every order of the files keeps the same rows.
  const std::vector<std::string> files = {
      testing::lines(std::vector<Row>{row("X-USDT-SWAP", 1, "2026-01-02T03:04:00Z", "a")}),
      testing::lines(std::vector<Row>{row("X-USDT-SWAP", 2, "2026-01-02T03:08:30Z", "b1")}),
      testing::lines(std::vector<Row>{row("Y-USDT-SWAP", 4, "2026-01-02T03:03:45Z", "b2")}),
      testing::lines(std::vector<Row>{row("Z-USDT-SWAP", 8, "2026-01-02T05:00:00Z", "p")}),
      testing::lines(std::vector<Row>{row("Z-USDT-SWAP", 16, "2026-01-02T05:00:00Z", "q")}),
  };
  const std::size_t at = static_cast<std::size_t>(comboIndex({0, 5, 0}));
  for (const std::vector<std::size_t>& order :
       {std::vector<std::size_t>{0, 1, 2, 3, 4}, std::vector<std::size_t>{4, 3, 2, 1, 0},
        std::vector<std::size_t>{2, 0, 4, 1, 3}}) {
    std::vector<std::string> texts;
    for (std::size_t i : order) texts.push_back(files[i]);
    const ReportModel m = modelOf(texts, {});
    EXPECT_EQ(m.combos[at].totalRoi, 2 + 4 + 16) << order[0];
    EXPECT_EQ(m.supersededRows, 2) << order[0];
  }
}

TEST(RunGroups, ShardsAreGroupedFromTheEarliestSourceWhateverTheReadingOrder) {
  // a, b and c started 200 s apart with symbols of their own: b is within five minutes of a, c
  // is not, though it is of b. Read in any order, a and b are one run and c one of its own.
  const std::vector<std::string> files = {
      testing::lines(std::vector<Row>{row("X-USDT-SWAP", 1, "2026-01-02T03:00:00Z", "a")}),
      testing::lines(std::vector<Row>{row("Y-USDT-SWAP", 2, "2026-01-02T03:03:20Z", "b")}),
      testing::lines(std::vector<Row>{row("Z-USDT-SWAP", 4, "2026-01-02T03:06:40Z", "c")}),
  };
  for (const std::vector<std::size_t>& order :
       {std::vector<std::size_t>{0, 1, 2}, std::vector<std::size_t>{2, 1, 0},
        std::vector<std::size_t>{1, 2, 0}}) {
    std::vector<std::string> texts;
    for (std::size_t i : order) texts.push_back(files[i]);
    const ReportModel m = modelOf(texts, {});
    ASSERT_EQ(m.runs.size(), 2u) << order[0];
    EXPECT_EQ(m.runs[0].Host, "a,b") << order[0];
    EXPECT_EQ(m.runs[0].RealizedROI, 3) << order[0];
    EXPECT_EQ(m.runs[1].Host, "c") << order[0];
  }
}

TEST(RunGroups, OfTwoDifferingCopiesOfOneSourceTheLowerCountsWhateverTheReadingOrder) {
  // One run_at and host in two files that disagree about a row and about a trade: the row with
  // the lower realized ROI counts, and the copy of the trades with the lower sum, whichever file
  // is read first.
  const std::string runAt = "2026-01-02T03:04:05Z";
  const std::string low = testing::lines(std::vector<Row>{row("X-USDT-SWAP", 1.5, runAt, "a")});
  const std::string high = testing::lines(std::vector<Row>{row("X-USDT-SWAP", 2.5, runAt, "a")});
  Trade t = testing::trade("1h", kS1b, 0.05, 0.75, 3, 0, "tp_full", "X-USDT-SWAP");
  t.RunAt = runAt;
  t.Host = "a";
  Trade better = t;
  better.RealizedROI = 1.25;
  const std::string lowTrades = testing::lines(std::vector<Trade>{t, t});
  const std::string highTrades = testing::lines(std::vector<Trade>{t, better});
  const auto at = static_cast<std::size_t>(comboIndex({0, 5, 0}));
  for (bool lowFirst : {true, false}) {
    const ReportModel m = lowFirst ? modelOf({low, high}, {lowTrades, highTrades})
                                   : modelOf({high, low}, {highTrades, lowTrades});
    EXPECT_EQ(m.combos[at].totalRoi, 1.5) << lowFirst;
    EXPECT_EQ(m.repeatedRows, 1) << lowFirst;
    EXPECT_EQ(m.differingRepeats, 1) << lowFirst;
    EXPECT_EQ(m.replacedTrades, 2) << lowFirst;
    EXPECT_EQ(m.comboTrades[at].trades, 2) << lowFirst;
    EXPECT_EQ(m.comboTrades[at].expectancy, 0.75) << lowFirst;
  }
}

TEST(RunGroups, ACopyOfTradesThatStopsShortCountsWhenItsSumIsLower) {
  // One source's trades in two files, one copy the first of the other's two: the shorter copy
  // sums lower, and counts whichever file is read first.
  const std::string runAt = "2026-01-02T03:04:05Z";
  const std::string rows = testing::lines(std::vector<Row>{row("X-USDT-SWAP", 1.5, runAt, "a")});
  Trade t = testing::trade("1h", kS1b, 0.05, 0.75, 3, 0, "tp_full", "X-USDT-SWAP");
  t.RunAt = runAt;
  t.Host = "a";
  const std::string one = testing::lines(std::vector<Trade>{t});
  const std::string two = testing::lines(std::vector<Trade>{t, t});
  const auto at = static_cast<std::size_t>(comboIndex({0, 5, 0}));
  for (const auto& files :
       {std::vector<std::string>{one, two}, std::vector<std::string>{two, one}}) {
    const ReportModel m = modelOf({rows}, files);
    EXPECT_EQ(m.comboTrades[at].trades, 1) << (files[0] == one);
    EXPECT_EQ(m.replacedTrades, 2) << (files[0] == one);
  }
}

TEST(RunGroups, OnlyTheNewestOutcomeOfASymbolAndIntervalCounts) {
  // A failed download that a newer run healed is no failure; rows that a newer run failed to
  // download again are left out with the failure counting instead.
  const std::string early = "2026-01-01T00:00:00Z";
  const std::string late = "2026-01-02T00:00:00Z";
  const std::string failedEarly =
      testing::lines(std::vector<Row>{testing::errorRow("B-USDT-SWAP", "1h", "boom", early, "a"),
                                      row("C-USDT-SWAP", 3, early, "a")});
  const std::string healedLate = testing::lines(std::vector<Row>{
      row("B-USDT-SWAP", 5, late, "a"), testing::errorRow("C-USDT-SWAP", "1h", "boom", late, "a")});
  for (const auto& files : {std::vector<std::string>{failedEarly, healedLate},
                            std::vector<std::string>{healedLate, failedEarly}}) {
    const ReportModel m = modelOf(files, {});
    EXPECT_EQ(m.overall.Failed, 1);
    EXPECT_EQ(m.overall.Combos, 1);
    EXPECT_EQ(m.overall.Symbols, 2);
    EXPECT_EQ(m.combos[static_cast<std::size_t>(comboIndex({0, 5, 0}))].totalRoi, 5);
    ASSERT_EQ(m.failures.size(), 1u);
    EXPECT_EQ(m.failures[0].count, 1);
    EXPECT_EQ(m.supersededRows, 2);
  }
}

TEST(RunGroups, ARunStartsAtItsEarliestShardWhateverTheZone) {
  // The shard stamped in +08:00 started at 02:00 UTC, a minute before the other; its text sorts
  // after the other's, but the run is stamped with it, and its host comes first.
  const ReportModel m = modelOf(
      {testing::lines(std::vector<Row>{row("A-USDT-SWAP", 1, "2026-01-02T02:01:00Z", "a")}),
       testing::lines(std::vector<Row>{row("B-USDT-SWAP", 2, "2026-01-02T10:00:00+08:00", "b")})},
      {});
  ASSERT_EQ(m.runs.size(), 1u);
  EXPECT_EQ(m.runs[0].RunAt, "2026-01-02T10:00:00+08:00");
  EXPECT_EQ(m.runs[0].Host, "b,a");
  EXPECT_EQ(m.runs[0].Shards, 2);
  EXPECT_EQ(m.runs[0].RealizedROI, 3);
}

TEST(RunGroups, AFileReadTwiceCountsOnce) {
  const std::string rows = testing::handMadeRows();
  const std::string trades = testing::handMadeTrades();
  const ReportModel once = modelOf({rows}, {trades});
  const ReportModel twice = modelOf({rows, rows}, {trades, trades});
  EXPECT_EQ(once.repeatedRows, 0);
  EXPECT_EQ(twice.repeatedRows, 11) << "7 combination rows and 4 failed downloads";
  EXPECT_EQ(twice.repeatExample, "BTC-USDT-SWAP strategy1_baseline 1m 0.05");
  EXPECT_EQ(twice.replacedTrades, 11);
  EXPECT_EQ(twice.runs.size(), 1u);
  for (const ReportModel* m : {&once, &twice}) {
    EXPECT_EQ(m->overall.Combos, 7);
    EXPECT_EQ(m->overall.Failed, 4);
    EXPECT_EQ(m->runs[0].Combos, 7);
    EXPECT_EQ(std::round(m->runs[0].RealizedROI * 100), 2625);
    EXPECT_EQ(m->tradeLines, 11);
    EXPECT_EQ(m->tradeCountMismatches, 0);
    EXPECT_EQ(m->failures.front().count, 2);
  }
}

TEST(RunGroups, TradesOfAnotherRunThanTheRowsAreLeftOut) {
  // Rows of a newer run, trades only of the older one.
  Trade old = testing::trade("1h", kS1b, 0.05, 3, 2, 0, "tp_full", "A-USDT-SWAP");
  old.RunAt = "2026-01-01T00:00:00Z";
  old.Host = "a";
  const ReportModel m = modelOf(
      {testing::lines(std::vector<Row>{row("A-USDT-SWAP", 3, "2026-01-01T00:00:00Z", "a")}),
       testing::lines(std::vector<Row>{row("A-USDT-SWAP", 7, "2026-01-02T00:00:00Z", "a")})},
      {testing::lines(std::vector<Trade>{old, old})});
  EXPECT_EQ(m.combos[static_cast<std::size_t>(comboIndex({0, 5, 0}))].totalRoi, 7);
  EXPECT_EQ(m.otherRunTrades, 2);
  EXPECT_EQ(m.tradeLines, 0);
  EXPECT_EQ(m.tradeCountMismatches, 1);
}

TEST(ConfidenceInterval, StudentQuantilesAndIntervals) {
  struct Case {
    std::int64_t df;
    double t;
  };
  for (const Case& c : {Case{1, 12.7062047}, Case{5, 2.5705818}, Case{30, 2.0422725},
                        Case{40, 2.0210754}, Case{120, 1.9799304}, Case{100000, 1.9599877}}) {
    EXPECT_NEAR(tQuantile975(c.df), c.t, 2e-6) << c.df;
  }
  EXPECT_FALSE(meanInterval(std::vector<double>{}));
  EXPECT_FALSE(meanInterval(std::vector<double>{4}));
  // 1 and 3: mean 2, s = 1.4142, t(0.975, 1) = 12.7062: 2 +- 12.7062.
  const auto two = meanInterval(std::vector<double>{1, 3});
  ASSERT_TRUE(two);
  EXPECT_NEAR(two->low, -10.7062047, 1e-6);
  EXPECT_NEAR(two->high, 14.7062047, 1e-6);
  const auto same = meanInterval(std::vector<double>{2.5, 2.5, 2.5});
  ASSERT_TRUE(same);
  EXPECT_EQ(same->low, 2.5);
  EXPECT_FALSE(same->includesZero());
}

}  // namespace
}  // namespace fennick::report

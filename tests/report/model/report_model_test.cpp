// The report's figures over a small hand-made sweep with exact numbers: sums, ranking, best per
// interval, failure groups, run totals, and trade figures (profit factor, expectancy, fees).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include <fmt/format.h>

#include "base/rounding.hpp"
#include "report/model/report_model.hpp"
#include "report/read/input_pass.hpp"
#include "support/hand_made_sweep.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::comboRow;
using testing::errorRow;
using testing::ScratchDir;
using testing::trade;

using testing::handMadeRows;
using testing::handMadeTrades;
using testing::kS1b;
using testing::kS1r;
using testing::kS2b;

// Position of a combination in the arrays that cover the whole grid, m.combos and m.comboTrades.
// The lookups are dereferenced unchecked, so strategy, interval label and threshold must be values
// of the grid.
int combo(std::string_view strategy, std::string_view interval, double threshold) {
  return comboIndex(
      {*strategyIndex(strategy), *intervalIndex(interval), *thresholdIndex(threshold)});
}

// Sets just these two fields; the others keep the defaults of ModelSettings.
ModelSettings settingsWith(std::int64_t minTrades, double feePct = kDefaultFeePct) {
  ModelSettings s;
  s.minTrades = minTrades;
  s.feePct = feePct;
  return s;
}

// Runs the report's own path on texts: each one is written to a scratch file, read into the
// aggregators and handed to buildModel. Files are named by position, main0.jsonl, main1.jsonl and
// so on, and the totals test checks such a name.
ReportModel modelOf(const std::vector<std::string>& mainTexts,
                    const std::vector<std::string>& tradeTexts, ModelSettings settings = {}) {
  ScratchDir dir;
  // One set of aggregators takes in all the files, so a run or combination spread over several
  // files is summed as a whole.
  RowAggregator rows;
  TradeAggregator trades;
  BadLineLog bad;
  std::vector<FileStats> mainStats, tradeStats;
  for (std::size_t i = 0; i < mainTexts.size(); ++i) {
    auto file =
        File::openForReading(dir.write("main" + std::to_string(i) + ".jsonl", mainTexts[i]));
    EXPECT_TRUE(file);
    mainStats.push_back(*readMainFile(*file, rows, bad));
  }
  for (std::size_t i = 0; i < tradeTexts.size(); ++i) {
    auto file =
        File::openForReading(dir.write("trades" + std::to_string(i) + ".jsonl", tradeTexts[i]));
    EXPECT_TRUE(file);
    tradeStats.push_back(*readTradeFile(*file, trades, bad));
  }
  // A null trades pointer means that no trade files were given, which differs from trade files
  // without a trade: the ranking test expects the gross order in the null case.
  return buildModel(mainStats, tradeStats, rows, tradeTexts.empty() ? nullptr : &trades, bad,
                    settings);
}

TEST(ReportModel, SumsEachCombinationOverItsSymbols) {
  const ReportModel m = modelOf({handMadeRows()}, {});
  const ComboFigures& f = m.combos[static_cast<std::size_t>(combo(kS1b, "1m", 0.05))];
  EXPECT_EQ(f.rows, 3);
  EXPECT_EQ(f.trades, 6);
  EXPECT_EQ(f.wins, 3);
  // 3 wins of 6 trades. The share is compared exactly, since only the mean below is rounded.
  EXPECT_EQ(f.winRate, 0.5);
  EXPECT_EQ(f.totalRoi, 6.25);
  EXPECT_EQ(f.meanRoi, 2.08);  // 6.25 / 3, rounded
  // The share is taken over rows, not trades: one of the three symbols ended above zero.
  EXPECT_EQ(f.positiveShare, 1.0 / 3);
  EXPECT_EQ(f.worstDrawdown, 6.5);

  // One row without a trade: the win rate would divide by zero trades and stays empty, while the
  // positive share divides by the one row and is a true 0.
  const ComboFigures& none = m.combos[static_cast<std::size_t>(combo(kS1b, "2h", 0.4))];
  EXPECT_EQ(none.rows, 1);
  EXPECT_EQ(none.trades, 0);
  EXPECT_FALSE(none.winRate) << "no trades: no win rate";
  EXPECT_EQ(none.positiveShare, 0);

  // A combination without any row still has its slot in m.combos, so indexing by combo() works for
  // the whole grid.
  const ComboFigures& empty = m.combos[static_cast<std::size_t>(combo(kS2b, "30m", 0.2))];
  EXPECT_EQ(empty.rows, 0);
}

// The expected line for a combination that stands alone: its threshold range ends at the
// combination's own threshold, with no neighbouring thresholds merged in.
ResultLine single(int c) {
  return ResultLine{c, comboAt(c).threshold};
}

TEST(ReportModel, RanksByTotalRoiWithTiesInGridOrder) {
  // A minimum of 1 lets the one-trade combination of kS2b into the ranking.
  const ReportModel m = modelOf({handMadeRows()}, {}, settingsWith(1));
  EXPECT_EQ(m.rank, RankBy::kGross) << "without trade files";
  // A single trade of 20 outranks 6.25 from six trades, and a total of 0 is still ranked because
  // it has trades behind it.
  EXPECT_EQ(m.ranked, (std::vector<ResultLine>{single(combo(kS2b, "1m", 0.5)),
                                               single(combo(kS1b, "1m", 0.05)),
                                               single(combo(kS1r, "2h", 0.1))}));
  // A combination without trades is never ranked, so never the best of its interval.
  EXPECT_EQ(m.noTrades, (std::vector<ResultLine>{single(combo(kS1b, "2h", 0.4))}));
  const auto best = m.bestPerInterval;
  const auto at = [](std::string_view label) {
    return static_cast<std::size_t>(*intervalIndex(label));
  };
  // Every interval is checked, so an entry that turns up for an interval without a ranked result
  // fails the test too.
  for (std::size_t i = 0; i < best.size(); ++i) {
    if (i == at("1m")) {
      EXPECT_EQ(best[i], single(combo(kS2b, "1m", 0.5)));
    } else if (i == at("2h")) {
      EXPECT_EQ(best[i], single(combo(kS1r, "2h", 0.1)));
    } else {
      EXPECT_FALSE(best[i]) << intervalLabel(static_cast<int>(i));
    }
  }
}

TEST(ReportModel, GroupsFailuresByErrorText) {
  const ReportModel m = modelOf({handMadeRows()}, {});
  ASSERT_EQ(m.failures.size(), 3u);
  EXPECT_EQ(m.failures[0].error, "http 429 Too Many Requests");
  EXPECT_EQ(m.failures[0].count, 2);
  // A bit mask with bit i set for the interval of index i. Both failures of this group fell on the
  // same interval, so the count is 2 but one bit is set.
  EXPECT_EQ(m.failures[0].intervals, 1u << 1);
  // A failure without error text forms a group of its own instead of being dropped.
  EXPECT_EQ(m.failures[1].error, "");
  EXPECT_EQ(m.failures[1].intervals, 1u << 2);
  EXPECT_EQ(m.failures[2].error, "candles too few: 12");
  EXPECT_EQ(m.failures[2].intervals, 1u << 6);
}

// The run's totals are the figures of the run's summary, realized ROI summed in row order and
// rounded once at the end, as the sweep does.
Summary sweepSummary(const std::vector<Row>& rows) {
  Summary s;
  std::set<std::string> symbols;
  for (const Row& r : rows) {
    // The symbol is noted before the failure check, so one whose rows all failed still counts, as
    // A9 does below.
    symbols.insert(r.InstID);
    // A row also counts as failed when it names no strategy, even if its error text is empty.
    if (!r.Error.empty() || r.Strategy.empty()) {
      ++s.Failed;
      continue;
    }
    ++s.Combos;
    s.Trades += r.Metrics.Trades;
    s.Wins += r.Metrics.Wins;
    s.Losses += r.Metrics.Losses;
    s.RealizedROI += r.Metrics.RealizedROI;
  }
  s.RealizedROI = round2(s.RealizedROI);
  s.Symbols = static_cast<std::int64_t>(symbols.size());
  return s;
}

TEST(ReportModel, TotalsReconcileWithEachRunsSummary) {
  // Two runs two hours apart, one of them split over two files; the values make the order and
  // the single rounding matter.
  std::vector<Row> runA, runB;
  // These add up to 1235.095, right on the edge between two cents, so a tiny change in the
  // floating-point sum, as from another order of adding, can change the rounded total.
  const double roisA[] = {0.1, 0.2, 0.3, -0.07, 1e-2, 1234.56, -0.01, 0.005};
  const double roisB[] = {-0.1, -0.2, -0.3, 0.07, -0.004};
  int n = 0;
  for (double roi : roisA) {
    const int at = n++;
    // The eight rows go round the symbols A0, A1 and A2, each row with its own threshold.
    runA.push_back(comboRow(fmt::format("A{}-USDT-SWAP", at % 3), "15m", kS2b, thresholdValue(at),
                            2, 1, roi, 0, "2026-01-02T03:04:05Z", "worker-a"));
  }
  runA.push_back(errorRow("A9-USDT-SWAP", "1m", "boom", "2026-01-02T03:04:05Z", "worker-a"));
  n = 0;
  for (double roi : roisB) {
    runB.push_back(comboRow("B-USDT-SWAP", "30m", kS1r, thresholdValue(n++), 1, 0, roi, 0,
                            "2026-01-02T05:04:05Z", "worker-b"));
  }
  // Files of different runs, the rows of run A split over two files.
  const std::vector<Row> firstHalf(runA.begin(), runA.begin() + 4);
  const std::vector<Row> secondHalf(runA.begin() + 4, runA.end());
  // Run B's file sits between the two halves of run A, so A's sum has to be kept apart and carried
  // on in row order when its second file comes.
  const ReportModel m =
      modelOf({testing::lines(firstHalf), testing::lines(runB), testing::lines(secondHalf)}, {});

  ASSERT_EQ(m.runs.size(), 2u);
  for (const auto& [totals, rows] : {std::pair{m.runs[0], runA}, std::pair{m.runs[1], runB}}) {
    const Summary s = sweepSummary(rows);
    EXPECT_EQ(totals.Combos, s.Combos);
    EXPECT_EQ(totals.Failed, s.Failed);
    EXPECT_EQ(totals.Trades, s.Trades);
    EXPECT_EQ(totals.Wins, s.Wins);
    EXPECT_EQ(totals.Losses, s.Losses);
    EXPECT_EQ(totals.Symbols, s.Symbols);
    EXPECT_EQ(totals.RealizedROI, s.RealizedROI);
    // EXPECT_EQ takes 0.0 and -0.0 as equal, so the sign is compared separately.
    EXPECT_TRUE(std::signbit(totals.RealizedROI) == std::signbit(s.RealizedROI));
  }
  EXPECT_EQ(m.runs[0].Host, "worker-a");
  EXPECT_EQ(m.runs[1].Host, "worker-b");
  // The last 11 characters are the file name without the scratch directory; run B was the second
  // text, hence main1.
  EXPECT_EQ(m.runs[1].Output.substr(m.runs[1].Output.size() - 11), "main1.jsonl");
  // -0.1 - 0.2 - 0.3 + 0.07 - 0.004 = -0.534, rounded once to -0.53.
  EXPECT_EQ(m.runs[1].RealizedROI, -0.53);
  EXPECT_EQ(m.overall.Combos, 13);
  EXPECT_EQ(m.overall.Failed, 1);
  // A0, A1, A2, the failed A9 and B.
  EXPECT_EQ(m.overall.Symbols, 5);
}

TEST(ReportModel, TradeFiguresPerCombination) {
  const ReportModel m = modelOf({handMadeRows()}, {handMadeTrades()});
  EXPECT_EQ(m.tradeLines, 11);
  EXPECT_EQ(m.tradeCountMismatches, 0);

  const ComboTradeFigures& a = m.comboTrades[static_cast<std::size_t>(combo(kS1b, "1m", 0.05))];
  EXPECT_EQ(a.trades, 6);
  EXPECT_EQ(a.profitFactor, 2.0);  // 12.5 / 6.25
  // Averages per trade are left unrounded, so the same division must give the same double.
  EXPECT_EQ(a.expectancy, 6.25 / 6);
  EXPECT_EQ(a.avgHoldBars, 26.0 / 6);
  EXPECT_EQ(a.netRoi, 3.25);  // 6.25 - 6 x 0.5
  EXPECT_EQ(a.netExpectancy, 6.25 / 6 - 0.5);

  const ComboTradeFigures& onlyGains =
      m.comboTrades[static_cast<std::size_t>(combo(kS2b, "1m", 0.5))];
  // Gains with no loss to divide by give infinity; an empty factor is kept for combinations with
  // neither.
  EXPECT_EQ(onlyGains.profitFactor, std::numeric_limits<double>::infinity());
  EXPECT_EQ(onlyGains.netRoi, 19.5);

  const ComboTradeFigures& balanced =
      m.comboTrades[static_cast<std::size_t>(combo(kS1r, "2h", 0.1))];
  EXPECT_EQ(balanced.profitFactor, 1.0);
  EXPECT_EQ(balanced.expectancy, 0);
  // Gains and losses cancel, so the four trades leave just their fees: 0 - 4 x 0.5.
  EXPECT_EQ(balanced.netRoi, -2);

  const ComboTradeFigures& noTrades =
      m.comboTrades[static_cast<std::size_t>(combo(kS1b, "2h", 0.4))];
  EXPECT_FALSE(noTrades.profitFactor);
  EXPECT_FALSE(noTrades.expectancy);
  EXPECT_FALSE(noTrades.avgHoldBars);
  // Without trades the averages are empty, but the net sum is a plain 0.
  EXPECT_EQ(noTrades.netRoi, 0);
}

TEST(ReportModel, ProfitFactorEdgeCases) {
  struct Case {
    std::vector<double> rois;
    double grossGain;
    double grossLoss;
    std::optional<double> profitFactor;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // The values are sums of halves and quarters, exact in binary, so exact comparison holds. In the
  // last case 1.25 + 2.5 = 3.75 over 0.5 + 0.75 = 1.25 gives 3.
  const Case cases[] = {
      {{}, 0, 0, std::nullopt},      // no trades
      {{0, 0}, 0, 0, std::nullopt},  // neither gains nor losses
      {{3, 0}, 3, 0, inf},           // gains, no losses
      {{-3, 0}, 0, 3, 0.0},          // losses, no gains
      {{3, -1.5}, 3, 1.5, 2.0},     {{1.25, 2.5, -0.5, -0.75}, 3.75, 1.25, 3.0},
  };
  for (const Case& c : cases) {
    ComboTrades t;
    for (double roi : c.rois) t.add(roi, 2);
    EXPECT_EQ(t.trades, static_cast<std::int64_t>(c.rois.size()));
    EXPECT_EQ(t.grossGain, c.grossGain) << ::testing::PrintToString(c.rois);
    // Losses are summed as a positive amount: a trade of -1.5 adds 1.5.
    EXPECT_EQ(t.grossLoss, c.grossLoss) << ::testing::PrintToString(c.rois);
    EXPECT_EQ(t.holdBarsSum, 2 * t.trades);
    EXPECT_EQ(comboTradeFigures(t, 0.5).profitFactor, c.profitFactor)
        << ::testing::PrintToString(c.rois);
  }
}

TEST(ReportModel, FeeIsTwoSidesAtLeverageFive) {
  struct Case {
    double feePct;
    double perTrade;
  };
  for (const Case& c : {Case{0.05, 0.5}, Case{0.02, 0.2}, Case{0, 0}, Case{0.1, 1}}) {
    // The fee in percent is paid on entry and exit and scaled by the leverage: 0.05 x 2 x 5 = 0.5
    // points of ROI per trade.
    EXPECT_DOUBLE_EQ(roundTripFeeRoi(c.feePct), c.perTrade);
    const ReportModel m =
        modelOf({handMadeRows()}, {handMadeTrades()}, settingsWith(kDefaultMinTrades, c.feePct));
    // At a fee of 0.02, for example, the net is 6.25 - 6 x 0.2 = 5.05.
    EXPECT_EQ(m.comboTrades[static_cast<std::size_t>(combo(kS1b, "1m", 0.05))].netRoi,
              round2(6.25 - 6 * roundTripFeeRoi(c.feePct)));
  }
}

TEST(ReportModel, TradeDistributionsPerStrategy) {
  const ReportModel m = modelOf({handMadeRows()}, {handMadeTrades()});
  // The strategies array is in strategy index order: 0 is kS1b, 1 is kS1r and 2 is kS2b.
  const StrategyTradeFigures& s1b = m.strategies[0];
  EXPECT_EQ(s1b.trades, 6);
  EXPECT_EQ(s1b.reasons[0].trades, 2);  // tp_full
  EXPECT_EQ(s1b.reasons[0].meanRoi, 5.25);
  EXPECT_EQ(s1b.reasons[1].trades, 3);  // stop_loss
  EXPECT_EQ(s1b.reasons[1].meanRoi, -6.25 / 3);
  EXPECT_EQ(s1b.reasons[2].trades, 0);  // break_even_lock
  EXPECT_FALSE(s1b.reasons[2].meanRoi);
  EXPECT_EQ(s1b.reasons[4].trades, 1);  // end_of_window
  // The slots add up to the six trades, so each trade is counted in exactly one.
  EXPECT_EQ(s1b.tpLevels, (std::array<std::int64_t, 4>{4, 1, 1, 0}));
  // Bucket widths double: 32-63 is bucket 6, so the longest hold here, 10 bars, falls in bucket 4
  // for 8-15.
  EXPECT_EQ(s1b.holdBuckets, (std::array<std::int64_t, 10>{0, 1, 2, 2, 1, 0, 0, 0, 0, 0}));
  ASSERT_TRUE(s1b.hold);
  EXPECT_EQ(s1b.hold->mean, 26.0 / 6);
  // With six trades the median is the third smallest hold, not a mean of the middle two; the 90th
  // percentile is the sixth.
  EXPECT_EQ(s1b.hold->median, 3);
  EXPECT_EQ(s1b.hold->p90, 10);
  EXPECT_EQ(s1b.hold->max, 10);

  const StrategyTradeFigures& s2b = m.strategies[2];
  EXPECT_EQ(s2b.tpLevels, (std::array<std::int64_t, 4>{0, 0, 0, 1}));
  EXPECT_EQ(s2b.holdBuckets[6], 1);  // 40 bars: 32-63

  const StrategyTradeFigures& s1r = m.strategies[1];
  EXPECT_EQ(s1r.reasons[2].trades, 1);
  EXPECT_EQ(s1r.reasons[3].trades, 2);
  EXPECT_EQ(s1r.reasons[3].meanRoi, -1.25);
  EXPECT_EQ(s1r.tpLevels, (std::array<std::int64_t, 4>{3, 1, 0, 0}));
}

TEST(ReportModel, HoldingTimePercentiles) {
  struct Case {
    std::vector<std::int64_t> bars;
    std::int64_t median;
    std::int64_t p90;
  };
  // A percentile is the value at rank p x n rounded up, with no interpolation. For {1, 2} the
  // ranks are 1 and 2; for ten values the 90th percentile is the ninth, so a single 50 is passed
  // over and two are not. A hold too long for the counted slots is reported as kHoldSlots.
  const Case cases[] = {
      {{7}, 7, 7},
      {{1, 2}, 1, 2},
      {{1, 2, 3}, 2, 3},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 50}, 0, 0},
      {{0, 0, 0, 0, 0, 0, 0, 0, 50, 50}, 0, 50},
      {{5, 2000}, 5, kHoldSlots},  // beyond the counted range
  };
  for (const Case& c : cases) {
    HoldCounts hold;
    for (std::int64_t b : c.bars) hold.add(b);
    const auto s = holdSummary(hold);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->median, c.median) << ::testing::PrintToString(c.bars);
    EXPECT_EQ(s->p90, c.p90) << ::testing::PrintToString(c.bars);
  }
  // No holds give no summary at all, rather than one of zeros.
  EXPECT_FALSE(holdSummary(HoldCounts()));
}

TEST(ReportModel, FlagsTradeFilesThatDoNotMatchTheRows) {
  std::string trades = handMadeTrades();
  // This combination's row counts one trade, and the trade file now holds two for it.
  trades += testing::line(trade("1m", kS2b, 0.5, 3, 1, 0, "tp_full"));  // one trade more
  const ReportModel m = modelOf({handMadeRows()}, {trades});
  EXPECT_EQ(m.tradeCountMismatches, 1);
}

}  // namespace
}  // namespace fennick::report

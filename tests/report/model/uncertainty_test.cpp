// How sure a result is: the interval of the mean trade clustered by exit day, its one-sided
// p-value, the false discovery control over the ranked results, and exits at the end of the data.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "report/model/figures.hpp"

namespace fennick::report {
namespace {

TEST(Uncertainty, StudentUpperTail) {
  struct Case {
    double t;
    std::int64_t df;
    double tail;
  };
  // The 0.975 quantiles leave 2.5 % above them; t(1) is Cauchy: 1/2 - atan(t) / pi.
  for (const Case& c : {Case{2.5705818, 5, 0.025}, Case{2.0422725, 30, 0.025},
                        Case{2, 1, 0.1475836}, Case{0, 7, 0.5}, Case{-2, 1, 0.8524164}}) {
    EXPECT_NEAR(tUpperTail(c.t, c.df), c.tail, 1e-6) << c.t << " " << c.df;
  }
}

TEST(Uncertainty, IntervalClusteredByExitDay) {
  // One trade a day: Student's t interval, 2 +- 12.7062047 x 1.
  const auto apart = clusteredMean(std::vector<double>{1, 3}, std::vector<std::int64_t>{0, 1});
  ASSERT_TRUE(apart);
  EXPECT_NEAR(apart->interval.low, -10.7062047, 1e-6);
  EXPECT_NEAR(apart->interval.high, 14.7062047, 1e-6);
  EXPECT_NEAR(apart->pValue, 0.1475836, 1e-6);
  EXPECT_EQ(apart->clusters, 2);
  // Four trades on two days: the day sums of the residuals are -4 and 4, se = sqrt(2 x 32) / 4
  // = 2 with 1 degree of freedom: 4 +- 25.4124094, where unclustered it would be about
  // [-0.11, 8.11].
  const auto paired =
      clusteredMean(std::vector<double>{1, 3, 5, 7}, std::vector<std::int64_t>{0, 0, 1, 1});
  ASSERT_TRUE(paired);
  EXPECT_NEAR(paired->interval.low, -21.4124094, 1e-6);
  EXPECT_NEAR(paired->interval.high, 29.4124094, 1e-6);
  EXPECT_NEAR(paired->pValue, 0.1475836, 1e-6);
  // One day, or no spread, gives no interval at all.
  EXPECT_FALSE(clusteredMean(std::vector<double>{1, 2, 9}, std::vector<std::int64_t>{4, 4, 4}));
  EXPECT_FALSE(clusteredMean(std::vector<double>{14.45, 14.45}, std::vector<std::int64_t>{0, 1}));
  // Two days alike: each day's trades differ, but the day sums do not spread, only their
  // rounding does (se near 1e-17).
  EXPECT_FALSE(clusteredMean(std::vector<double>{-0.35, -0.2, -0.05, -0.35, -0.2, -0.05},
                             std::vector<std::int64_t>{0, 0, 0, 2, 2, 2}));
  EXPECT_FALSE(clusteredMean(std::vector<double>{1}, std::vector<std::int64_t>{0}));
}

TEST(Uncertainty, TradeFiguresMarkLuckAndEndOfData) {
  // Eight trades within minutes, all closed because the data ended: one exit day, no
  // interval, may be luck; all eight are end-of-data exits.
  ComboTrades eight;
  std::vector<double> rois;
  std::vector<std::int64_t> days;
  for (int i = 0; i < 8; ++i) {
    const double roi = 5 + i * 0.5;
    eight.add(roi, 3, true);
    rois.push_back(roi);
    days.push_back(utcDay(1700000000000 + i * 60000));
  }
  const ComboTradeFigures f = comboTradeFigures(eight, 0.5, rois, days);
  EXPECT_FALSE(f.netInterval);
  EXPECT_TRUE(f.mayBeLuck());
  EXPECT_EQ(f.exitDays, 1);
  EXPECT_EQ(f.endOfWindow, 8);
  EXPECT_FALSE(f.netExpectancyReal);
  EXPECT_EQ(f.pValue, 1);

  // Two identical trades on two days: no spread, no zero-width interval.
  ComboTrades twins;
  twins.add(14.95, 2);
  twins.add(14.95, 2);
  const ComboTradeFigures t = comboTradeFigures(twins, 0.5, std::vector<double>{14.95, 14.95},
                                                std::vector<std::int64_t>{0, 1});
  EXPECT_FALSE(t.netInterval);
  EXPECT_TRUE(t.mayBeLuck());
  EXPECT_EQ(t.endOfWindow, 0);
  EXPECT_NEAR(*t.netExpectancyReal, 14.45, 1e-12);

  // A mixed result: the mean without the end-of-data exit.
  ComboTrades mixed;
  mixed.add(4, 1);
  mixed.add(-2, 1);
  mixed.add(30, 1, true);
  EXPECT_NEAR(*comboTradeFigures(mixed, 0.5).netExpectancyReal, 0.5, 1e-12);
  EXPECT_EQ(utcDay(-1), -1);
  EXPECT_EQ(utcDay(86400000), 1);
}

TEST(Uncertainty, BenjaminiHochbergStepUp) {
  struct Case {
    std::vector<double> pValues;
    std::vector<bool> discoveries;
  };
  const Case cases[] = {
      // Thresholds k/4 x 5 %: 1.25, 2.5, 3.75, 5 %.
      {{0.001, 0.02, 0.03, 0.5}, {true, true, true, false}},
      // Step-up: the first misses 2.5 %, the second makes 5 %, so both pass.
      {{0.03, 0.04}, {true, true}},
      {{0.2, 0.01, 0.9}, {false, true, false}},
      {{0.06}, {false}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    std::array<ComboTradeFigures, kComboCount> figures{};
    std::vector<ResultLine> results;
    for (std::size_t i = 0; i < c.pValues.size(); ++i) {
      const int combo = static_cast<int>(i) * 3;
      figures[static_cast<std::size_t>(combo)].pValue = c.pValues[i];
      results.push_back(ResultLine{combo, comboAt(combo).threshold});
    }
    markDiscoveries(results, figures);
    for (std::size_t i = 0; i < c.pValues.size(); ++i) {
      EXPECT_EQ(figures[i * 3].discovery, c.discoveries[i]) << c.pValues[i];
    }
  }
}

}  // namespace
}  // namespace fennick::report

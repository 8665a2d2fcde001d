// Indicator series computed once per candle series and shared by its simulations give, bit for
// bit, the results of simulations that compute their own: many seeded series, every strategy
// and threshold of the grid and a few beyond it.
#include "sim/series_indicators.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "format/grid.hpp"
#include "format/records.hpp"
#include "indicators/ema.hpp"
#include "indicators/macd.hpp"
#include "indicators/rsi.hpp"
#include "sim/simulate.hpp"
#include "support/series_match.hpp"
#include "support/sim_cases.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::sameRecord;
using fennick::testing::seededSeries;
using fennick::testing::SimSeries;

// Both overloads of simulate run for each series, strategy and threshold, and the one without
// shared series supplies the expected result. The first mismatch ends the test.
TEST(SeriesIndicators, SharedSeriesGiveTheResultsOfSimulateBitForBit) {
  std::vector<double> thresholds(kThresholds.begin(), kThresholds.end());
  thresholds.insert(thresholds.end(), {-1.0, 0.0, 0.35, 0.45, 1.0});

  std::map<std::string_view, std::size_t> trades;
  for (const SimSeries& s : seededSeries()) {
    SCOPED_TRACE(s.name);
    // Computed once here and then read by every strategy and threshold of this series.
    const SeriesIndicators shared = seriesIndicators(s.candles);
    for (const StrategyRow& row : kStrategies) {
      const std::string_view strategy = row.name;
      for (double th : thresholds) {
        const SimResult own = simulate(s.candles, row.id, th);
        const SimResult got = simulate(s.candles, shared, row.id, th);
        ASSERT_TRUE(sameRecord(got.metrics, own.metrics)) << strategy << " " << th;
        // The counts must agree before the loop, which indexes got.trades by the size of
        // own.trades.
        ASSERT_EQ(got.trades.size(), own.trades.size()) << strategy << " " << th;
        for (std::size_t i = 0; i < own.trades.size(); ++i) {
          ASSERT_TRUE(sameRecord(got.trades[i], own.trades[i])) << strategy << " " << th;
        }
        trades[strategy] += own.trades.size();
      }
    }
  }
  // Two empty results always match, so each strategy must have traded more than 100 times for the
  // comparisons to mean anything.
  for (const StrategyRow& row : kStrategies) {
    EXPECT_GT(trades[row.name], 100u) << row.name << " should trade on these series";
  }
}

// The one pass over the closes gives the series of the indicator functions, NaN for NaN.
TEST(SeriesIndicators, OnePassGivesTheSeriesOfTheIndicatorFunctions) {
  using fennick::testing::seriesMatch;
  for (const SimSeries& s : seededSeries()) {
    SCOPED_TRACE(s.name);
    const SeriesIndicators got = seriesIndicators(s.candles);
    // Shorter series leave the indicator series empty, so there is nothing to compare.
    if (s.candles.size() < kMinCandles) continue;
    const std::vector<double>& closes = got.closes;
    const indicators::MacdSeries macd = indicators::macd(closes, 12, 26, 9);
    EXPECT_TRUE(seriesMatch(got.rsi, indicators::rsi(closes, 14)));
    EXPECT_TRUE(seriesMatch(got.macd.line, macd.line));
    EXPECT_TRUE(seriesMatch(got.macd.sig, macd.sig));
    EXPECT_TRUE(seriesMatch(got.macd.hist, macd.hist));
    EXPECT_TRUE(seriesMatch(got.ema20, indicators::ema(closes, 20)));
    EXPECT_TRUE(seriesMatch(got.ema50, indicators::ema(closes, 50)));
  }
}

// The first defined index follows from the periods. RSI 14 needs 14 changes, so 15 closes and
// index 14; an EMA of n starts at n - 1, giving 19 and 49. The MACD line starts with its 26-period
// EMA at 25, and the 9-period signal needs eight more values, giving 33.
TEST(SeriesIndicators, HoldTheSeriesEachSimulationWouldCompute) {
  const std::vector<Candle> c = fennick::testing::walkCandles("BTC-USDT-SWAP", "1H", 300);
  const SeriesIndicators s = seriesIndicators(c);
  ASSERT_EQ(s.closes.size(), 300u);
  EXPECT_EQ(s.closes[299], c[299].Close);
  // The label is lower case although the walk was asked for "1H".
  EXPECT_EQ(s.intervalLabel, "1h");
  EXPECT_EQ(fennick::testing::firstDefined(s.rsi), 14u);
  EXPECT_EQ(fennick::testing::firstDefined(s.ema20), 19u);
  EXPECT_EQ(fennick::testing::firstDefined(s.ema50), 49u);
  EXPECT_EQ(fennick::testing::firstDefined(s.macd.hist), 33u);
  // At 79 candles nothing is filled in, not even the interval label.
  const SeriesIndicators few = seriesIndicators(std::span(c).first(79));
  EXPECT_TRUE(few.closes.empty());
  EXPECT_TRUE(few.rsi.empty());
  EXPECT_EQ(few.intervalLabel, "");
}

}  // namespace
}  // namespace fennick::sim

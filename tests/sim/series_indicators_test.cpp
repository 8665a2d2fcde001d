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
#include "sim/simulate.hpp"
#include "support/candle_body.hpp"
#include "support/series_match.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::sameValue;

// Every member of two records alike, numbers by their bits.
template <class R>
::testing::AssertionResult sameRecord(const R& a, const R& b) {
  for (const Field<R>& f : Schema<R>::fields) {
    bool same = true;
    switch (f.kind) {
      case FieldKind::Text:
        same = a.*f.text == b.*f.text;
        break;
      case FieldKind::Int:
        same = a.*f.integer == b.*f.integer;
        break;
      case FieldKind::Float:
        same = sameValue(a.*f.number, b.*f.number) &&
               fennick::testing::bitsOf(a.*f.number) == fennick::testing::bitsOf(b.*f.number);
        break;
      case FieldKind::Metrics: {
        auto nested = sameRecord(a.*f.metrics, b.*f.metrics);
        if (!nested) return nested << " in " << f.key;
        break;
      }
    }
    if (!same) return ::testing::AssertionFailure() << f.key << " differs";
  }
  return ::testing::AssertionSuccess();
}

struct Series {
  std::string name;
  std::vector<Candle> candles;
};

std::vector<Series> seededSeries() {
  std::vector<Series> all;
  for (int s = 0; s < 30; ++s) {
    const std::string symbol = "S" + std::to_string(s) + "-USDT-SWAP";
    for (const IntervalBar& iv : kIntervals) {
      all.push_back(
          {symbol + " " + std::string(iv.bar), fennick::testing::walkCandles(symbol, iv.bar, 300)});
    }
  }
  for (int n : {79, 80, 81, 150}) {
    all.push_back(
        {"walk of " + std::to_string(n), fennick::testing::walkCandles("EDGE-USDT-SWAP", "5m", n)});
  }
  all.push_back({"steady rise", fennick::testing::makeCandles(300)});
  all.push_back({"no known bar", fennick::testing::makeCandles(300, 1700000040000, 45000)});
  // Rising markets with sharp pullbacks, where the refined long strategy's trend filter lets
  // entries through: `up` bars of +0.5 %, four of -drop, then a flat stretch, over and over.
  for (int up : {40, 60}) {
    for (double drop : {0.02, 0.03, 0.045}) {
      for (const IntervalBar& iv : kIntervals) {
        std::vector<Candle> c = fennick::testing::walkCandles("PULL-USDT-SWAP", iv.bar, 300);
        double price = 100;
        for (std::size_t i = 0; i < c.size(); ++i) {
          const int k = static_cast<int>(i) % (up + 24);
          const double open = price;
          price *= k < up       ? 1.005
                   : k < up + 4 ? 1 - drop
                                : 1 + 0.0004 * (static_cast<int>(i % 3) - 1);
          c[i].Open = open;
          c[i].Close = price;
          c[i].High = std::max(open, price) * 1.002;
          c[i].Low = std::min(open, price) * 0.998;
        }
        all.push_back({"pullbacks " + std::to_string(up) + "/" + std::to_string(drop) + " " +
                           std::string(iv.bar),
                       c});
      }
    }
  }
  std::vector<Candle> spiked = fennick::testing::walkCandles("SPIKE-USDT-SWAP", "1H", 300);
  for (std::size_t i = 40; i < spiked.size(); i += 37) spiked[i].High *= 1.3;
  all.push_back({"spiked highs", spiked});
  return all;
}

TEST(SeriesIndicators, SharedSeriesGiveTheResultsOfSimulateBitForBit) {
  std::vector<double> thresholds(kThresholds.begin(), kThresholds.end());
  thresholds.insert(thresholds.end(), {-1.0, 0.0, 0.35, 0.45, 1.0});

  std::map<std::string_view, std::size_t> trades;
  for (const Series& s : seededSeries()) {
    SCOPED_TRACE(s.name);
    const SeriesIndicators shared = seriesIndicators(s.candles);
    for (const StrategyRow& row : kStrategies) {
      const std::string_view strategy = row.name;
      for (double th : thresholds) {
        const SimResult own = simulate(s.candles, row.id, th);
        const SimResult got = simulate(s.candles, shared, row.id, th);
        ASSERT_TRUE(sameRecord(got.metrics, own.metrics)) << strategy << " " << th;
        ASSERT_EQ(got.trades.size(), own.trades.size()) << strategy << " " << th;
        for (std::size_t i = 0; i < own.trades.size(); ++i) {
          ASSERT_TRUE(sameRecord(got.trades[i], own.trades[i])) << strategy << " " << th;
        }
        trades[strategy] += own.trades.size();
      }
    }
  }
  for (const StrategyRow& row : kStrategies) {
    EXPECT_GT(trades[row.name], 100u) << row.name << " should trade on these series";
  }
}

TEST(SeriesIndicators, HoldTheSeriesEachSimulationWouldCompute) {
  const std::vector<Candle> c = fennick::testing::walkCandles("BTC-USDT-SWAP", "1H", 300);
  const SeriesIndicators s = seriesIndicators(c);
  ASSERT_EQ(s.closes.size(), 300u);
  EXPECT_EQ(s.closes[299], c[299].Close);
  EXPECT_EQ(s.intervalLabel, "1h");
  EXPECT_EQ(fennick::testing::firstDefined(s.rsi), 14u);
  EXPECT_EQ(fennick::testing::firstDefined(s.ema20), 19u);
  EXPECT_EQ(fennick::testing::firstDefined(s.ema50), 49u);
  EXPECT_EQ(fennick::testing::firstDefined(s.macd.hist), 33u);
  const SeriesIndicators few = seriesIndicators(std::span(c).first(79));
  EXPECT_TRUE(few.closes.empty());
  EXPECT_TRUE(few.rsi.empty());
  EXPECT_EQ(few.intervalLabel, "");
}

}  // namespace
}  // namespace fennick::sim

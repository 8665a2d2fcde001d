// The shared simulations of a series give, bit for bit, what simulate gives for every strategy
// and threshold, whatever order the runs are asked for in, on series where trades overlap,
// follow each other at once, or stay open to the end.
#include "sim/series_runs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "format/grid.hpp"
#include "sim/simulate.hpp"
#include "support/sim_cases.hpp"

namespace fennick::sim {
namespace {

using fennick::testing::sameRecord;
using fennick::testing::seededSeries;
using fennick::testing::SimSeries;

::testing::AssertionResult sameResult(const SimResult& got, const SimResult& want) {
  if (auto m = sameRecord(got.metrics, want.metrics); !m) return m << " in the metrics";
  if (got.trades.size() != want.trades.size()) {
    return ::testing::AssertionFailure()
           << got.trades.size() << " trades, expected " << want.trades.size();
  }
  for (std::size_t i = 0; i < want.trades.size(); ++i) {
    if (auto t = sameRecord(got.trades[i], want.trades[i]); !t) return t << " in trade " << i;
  }
  return ::testing::AssertionSuccess();
}

struct Combo {
  Strategy strategy;
  double th;
};

std::vector<Combo> combos() {
  std::vector<double> thresholds(kThresholds.begin(), kThresholds.end());
  thresholds.insert(thresholds.end(), {-1.0, 0.0, 0.35, 0.45, 1.0});
  std::vector<Combo> all;
  for (const StrategyRow& row : kStrategies) {
    for (double th : thresholds) all.push_back({row.id, th});
  }
  return all;
}

TEST(SeriesRuns, GiveWhatSimulateGivesBitForBit) {
  const std::vector<Combo> all = combos();
  std::map<Strategy, std::size_t> trades;
  for (const SimSeries& s : seededSeries()) {
    SCOPED_TRACE(s.name);
    SeriesRuns runs(s.candles);
    for (const Combo& c : all) {
      const SimResult want = simulate(s.candles, c.strategy, c.th);
      ASSERT_TRUE(sameResult(runs.run(c.strategy, c.th), want))
          << strategyRow(c.strategy).name << " " << c.th;
      trades[c.strategy] += want.trades.size();
    }
  }
  for (const StrategyRow& row : kStrategies) {
    EXPECT_GT(trades[row.id], 100u) << row.name << " should trade on these series";
  }
}

// Outcomes found for one threshold serve the next: asking in reverse, or twice, changes nothing.
TEST(SeriesRuns, TheOrderOfTheRunsDoesNotMatter) {
  std::vector<Combo> all = combos();
  std::reverse(all.begin(), all.end());
  for (const SimSeries& s : seededSeries()) {
    SCOPED_TRACE(s.name);
    SeriesRuns runs(s.candles);
    for (int pass = 0; pass < 2; ++pass) {
      for (const Combo& c : all) {
        ASSERT_TRUE(sameResult(runs.run(c.strategy, c.th), simulate(s.candles, c.strategy, c.th)))
            << strategyRow(c.strategy).name << " " << c.th << " pass " << pass;
      }
    }
  }
}

// A long series, where one entry's trade is shared by many thresholds.
TEST(SeriesRuns, AgreeOnALongSeries) {
  const std::vector<Candle> c = fennick::testing::walkCandles("LONG-USDT-SWAP", "1H", 5000);
  SeriesRuns runs(c);
  std::size_t trades = 0;
  for (const StrategyRow& row : kStrategies) {
    for (double th : kThresholds) {
      const SimResult want = simulate(c, row.id, th);
      ASSERT_TRUE(sameResult(runs.run(row.id, th), want)) << row.name << " " << th;
      trades += want.trades.size();
    }
  }
  EXPECT_GT(trades, 50u);
}

}  // namespace
}  // namespace fennick::sim

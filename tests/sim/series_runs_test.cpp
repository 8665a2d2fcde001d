// The shared simulations of a series give, bit for bit, what simulate gives for every strategy
// and threshold, whatever order the runs are asked for in, on series where trades overlap,
// follow each other at once, or stay open to the end; and the same when the series comes in
// pieces of any size and the trades are taken as they close.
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

// The grid's thresholds and some beyond it.
std::vector<double> thresholds() {
  std::vector<double> all(kThresholds.begin(), kThresholds.end());
  all.insert(all.end(), {-1.0, 0.0, 0.35, 0.45, 1.0});
  return all;
}

std::vector<Combo> combos() {
  std::vector<Combo> all;
  for (const StrategyRow& row : kStrategies) {
    for (double th : thresholds()) all.push_back({row.id, th});
  }
  return all;
}

TEST(SeriesRuns, GiveWhatSimulateGivesBitForBit) {
  const std::vector<Combo> all = combos();
  std::map<Strategy, std::size_t> trades;
  for (const SimSeries& s : seededSeries()) {
    SCOPED_TRACE(s.name);
    SeriesRuns runs(s.candles, thresholds());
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
    SeriesRuns runs(s.candles, thresholds());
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

// Pieces of any size, trades taken after every piece: the same runs. Below kMinCandles
// candles nothing trades, however the candles came.
TEST(SeriesRuns, ASeriesInPiecesGivesTheSameRuns) {
  const std::vector<Candle> c = fennick::testing::walkCandles("PIECE-USDT-SWAP", "5m", 3000);
  const std::vector<double> ths = thresholds();
  struct Case {
    std::size_t candles;
    std::size_t piece;
  };
  const std::vector<Case> cases = {{3000, 1},    {3000, 7},    {3000, 79}, {3000, 80},
                                   {3000, 1000}, {3000, 3000}, {81, 1},    {80, 3},
                                   {79, 1},      {79, 79},     {0, 1}};
  for (const Case& cs : cases) {
    SCOPED_TRACE(::testing::Message() << cs.candles << " candles in pieces of " << cs.piece);
    const std::span<const Candle> series(c.data(), cs.candles);
    SeriesRuns runs(ths);
    std::vector<std::vector<Trade>> taken(runs.size());
    auto take = [&] {
      for (std::size_t r = 0; r < runs.size(); ++r) {
        for (Trade& t : runs.takeTrades(r)) taken[r].push_back(std::move(t));
      }
    };
    for (std::size_t from = 0; from < series.size(); from += cs.piece) {
      runs.add(series.subspan(from, std::min(cs.piece, series.size() - from)));
      take();
    }
    runs.finish();
    take();
    EXPECT_EQ(runs.candles(), cs.candles);
    for (const StrategyRow& row : kStrategies) {
      for (std::size_t k = 0; k < ths.size(); ++k) {
        const std::size_t r = runs.runIndex(row.id, k);
        const SimResult got{runs.metrics(r), taken[r]};
        ASSERT_TRUE(sameResult(got, simulate(series, row.id, ths[k]))) << row.name << " " << ths[k];
      }
    }
  }
}

}  // namespace
}  // namespace fennick::sim

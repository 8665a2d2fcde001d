// The simulation kernel of one series as the sweep runs it: the indicator series plus the 24
// simulations (3 strategies x 8 thresholds), over the real 300-candle series of
// data/snapshot-2022 and over long random walks of 10,000 and 100,000 hourly candles. The
// counter "per_candle_sim" is the time per candle per simulation.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "bench_series.hpp"
#include "format/grid.hpp"
#include "sim/series_runs.hpp"

namespace {

using namespace fennick;

constexpr std::uint64_t kSeed = 59;
constexpr double kSimulations = static_cast<double>(kStrategyCount * kThresholdCount);

// The sweep's work on one series; returns the trade count so that nothing is left out.
std::int64_t runGrid(const std::vector<Candle>& c) {
  std::int64_t trades = 0;
  sim::SeriesRuns runs(c);
  for (const StrategyRow& strategy : kStrategies) {
    for (double th : kThresholds) {
      const sim::SimResult r = runs.run(strategy.id, th);
      trades += r.metrics.Trades;
      benchmark::DoNotOptimize(r.trades.data());
    }
  }
  return trades;
}

void perCandleSim(benchmark::State& state, double candles) {
  state.counters["per_candle_sim"] =
      benchmark::Counter(candles * kSimulations, benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_KernelWalk(benchmark::State& state) {
  const std::vector<Candle> c = bench::hourlyWalk(kSeed, static_cast<std::size_t>(state.range(0)));
  std::int64_t trades = 0;
  for (auto _ : state) trades = runGrid(c);
  state.counters["trades"] = static_cast<double>(trades);
  perCandleSim(state, static_cast<double>(c.size()));
}
BENCHMARK(BM_KernelWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// All 28 real series per iteration; "per_series" is the time per 300-candle series.
void BM_KernelRealSeries(benchmark::State& state) {
  const std::vector<bench::RealBody>& bodies = bench::realBodies();
  std::int64_t trades = 0;
  double candles = 0;
  for (const bench::RealBody& b : bodies) candles += static_cast<double>(b.candles.size());
  for (auto _ : state) {
    trades = 0;
    for (const bench::RealBody& b : bodies) trades += runGrid(b.candles);
  }
  state.counters["trades"] = static_cast<double>(trades);
  state.counters["per_series"] = benchmark::Counter(
      static_cast<double>(bodies.size()),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  perCandleSim(state, candles);
}
BENCHMARK(BM_KernelRealSeries)->Unit(benchmark::kMicrosecond);

}  // namespace

// Benchmarks of the indicator series and of one simulate call per strategy over 300 candles,
// the series length the sweep downloads. Inputs are seeded random walks, the same every run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bench_series.hpp"
#include "indicators/ema.hpp"
#include "indicators/macd.hpp"
#include "indicators/rsi.hpp"
#include "market/candle.hpp"
#include "sim/simulate.hpp"

namespace {

using fennick::Candle;

// A walk on which every strategy trades (baseline long 3, refined long 2, short 3 trades).
constexpr std::uint64_t kSeed = 59;

using fennick::bench::hourlyWalk;

// Keeps the candles' order, so the indicators see the closes in the same sequence as the walk.
std::vector<double> closesOf(const std::vector<Candle>& c) {
  std::vector<double> out;
  for (const Candle& k : c) out.push_back(k.Close);
  return out;
}

// Times the four series together. The benchmarks of RSI and MACD alone use the same closes and
// periods, so their shares of this figure can be compared.
void BM_IndicatorSet(benchmark::State& state) {
  // The walk is built before the loop, so only the indicators are timed.
  const std::vector<double> closes = closesOf(hourlyWalk(kSeed, 300));
  for (auto _ : state) {
    auto r = fennick::indicators::rsi(closes, 14);
    auto m = fennick::indicators::macd(closes, 12, 26, 9);
    auto e20 = fennick::indicators::ema(closes, 20);
    auto e50 = fennick::indicators::ema(closes, 50);
    // Handing each data pointer to the benchmark library keeps the compiler from removing a
    // calculation whose result is otherwise unused.
    benchmark::DoNotOptimize(r.data());
    benchmark::DoNotOptimize(m.hist.data());
    benchmark::DoNotOptimize(e20.data());
    benchmark::DoNotOptimize(e50.data());
  }
}
BENCHMARK(BM_IndicatorSet);

void BM_Rsi(benchmark::State& state) {
  const std::vector<double> closes = closesOf(hourlyWalk(kSeed, 300));
  for (auto _ : state) {
    auto r = fennick::indicators::rsi(closes, 14);
    benchmark::DoNotOptimize(r.data());
  }
}
BENCHMARK(BM_Rsi);

void BM_Macd(benchmark::State& state) {
  const std::vector<double> closes = closesOf(hourlyWalk(kSeed, 300));
  for (auto _ : state) {
    auto m = fennick::indicators::macd(closes, 12, 26, 9);
    benchmark::DoNotOptimize(m.hist.data());
  }
}
BENCHMARK(BM_Macd);

// Shared body of the three strategy benchmarks: same walk, same threshold of 0.05, only the
// strategy differs.
void simulateOnce(benchmark::State& state, fennick::Strategy strategy) {
  const std::vector<Candle> candles = hourlyWalk(kSeed, 300);
  std::int64_t trades = 0;
  for (auto _ : state) {
    fennick::sim::SimResult r = fennick::sim::simulate(candles, strategy, 0.05);
    // Each iteration simulates the same input, so keeping the last count is enough.
    trades = r.metrics.Trades;
    benchmark::DoNotOptimize(r.trades.data());
  }
  // Shown beside the time so that a change in the walk or the rules is noticed: a run with fewer
  // trades does different work, and its time does not compare with earlier ones.
  state.counters["trades"] = static_cast<double>(trades);
}

// Each strategy has a function of its own, so that it is registered and reported under its own
// name.
void BM_SimulateBaselineLong(benchmark::State& state) {
  simulateOnce(state, fennick::Strategy::BaselineLong);
}
void BM_SimulateRefinedLong(benchmark::State& state) {
  simulateOnce(state, fennick::Strategy::RefinedLong);
}
void BM_SimulateShort(benchmark::State& state) {
  simulateOnce(state, fennick::Strategy::Short);
}
BENCHMARK(BM_SimulateBaselineLong);
BENCHMARK(BM_SimulateRefinedLong);
BENCHMARK(BM_SimulateShort);

}  // namespace

// What a replay spends on one series besides decoding it and writing its rows: reading its body
// back from the snapshot (inflate and SHA-256 check) and the 24 simulations, with the indicator
// series computed once and shared, and with each simulation computing its own.
#include <benchmark/benchmark.h>

#include <string>

#include "format/grid.hpp"
#include "market/quick_series.hpp"
#include "realistic_body.hpp"
#include "sim/simulate.hpp"
#include "snapshot/gzip_body.hpp"
#include "snapshot/sha256.hpp"

namespace {

using namespace fennick;

void BM_ReplayReadBody(benchmark::State& state) {
  const std::string body = bench::realisticCandleBody(300);
  const std::string gz = snapshot::gzipBody(body).value();
  const snapshot::Digest want = snapshot::sha256(body);
  snapshot::GunzipReader reader;
  for (auto _ : state) {
    auto back = reader.read(gz, body.size());
    const bool good = back && snapshot::sha256(*back) == want;
    benchmark::DoNotOptimize(good);
  }
  state.counters["stored_bytes"] = static_cast<double>(gz.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ReplayReadBody)->Unit(benchmark::kMicrosecond);

std::vector<Candle> series() {
  return market::quickCandleSeries(bench::realisticCandleBody(300))->candles;
}

void BM_Replay24SimulationsShared(benchmark::State& state) {
  const std::vector<Candle> c = series();
  for (auto _ : state) {
    const sim::SeriesIndicators ind = sim::seriesIndicators(c);
    for (const StrategyRow& strategy : kStrategies) {
      for (double th : kThresholds) {
        sim::SimResult r = sim::simulate(c, ind, strategy.id, th);
        benchmark::DoNotOptimize(r.trades.data());
      }
    }
  }
}
BENCHMARK(BM_Replay24SimulationsShared)->Unit(benchmark::kMicrosecond);

void BM_Replay24SimulationsOwn(benchmark::State& state) {
  const std::vector<Candle> c = series();
  for (auto _ : state) {
    for (const StrategyRow& strategy : kStrategies) {
      for (double th : kThresholds) {
        sim::SimResult r = sim::simulate(c, strategy.id, th);
        benchmark::DoNotOptimize(r.trades.data());
      }
    }
  }
}
BENCHMARK(BM_Replay24SimulationsOwn)->Unit(benchmark::kMicrosecond);

}  // namespace

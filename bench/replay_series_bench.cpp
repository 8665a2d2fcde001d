// What a replay spends on one series besides writing its rows, on the real bodies of
// data/snapshot-2022: reading a body back from the snapshot (inflate and SHA-256 check), and
// turning the body into its series by the quick path. "per_body" is the time per body.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_series.hpp"
#include "market/quick_series.hpp"
#include "snapshot/gzip_body.hpp"
#include "snapshot/sha256.hpp"

namespace {

using namespace fennick;

void perBody(benchmark::State& state, std::size_t count, std::size_t bytes) {
  state.counters["per_body"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void BM_ReplayReadBody(benchmark::State& state) {
  const std::vector<bench::RealBody>& bodies = bench::realBodies();
  snapshot::GunzipReader reader;
  std::size_t bytes = 0;
  for (const bench::RealBody& b : bodies) bytes += b.body.size();
  for (auto _ : state) {
    for (const bench::RealBody& b : bodies) {
      auto back = reader.read(b.gz, b.body.size());
      const bool good = back && snapshot::sha256(*back) == b.sha256;
      benchmark::DoNotOptimize(good);
    }
  }
  perBody(state, bodies.size(), bytes);
}
BENCHMARK(BM_ReplayReadBody)->Unit(benchmark::kMicrosecond);

void BM_ReplayDecodeBody(benchmark::State& state) {
  const std::vector<bench::RealBody>& bodies = bench::realBodies();
  std::size_t bytes = 0;
  for (const bench::RealBody& b : bodies) bytes += b.body.size();
  for (auto _ : state) {
    for (const bench::RealBody& b : bodies) {
      auto series = market::quickCandleSeries(b.body);
      benchmark::DoNotOptimize(series);
    }
  }
  perBody(state, bodies.size(), bytes);
}
BENCHMARK(BM_ReplayDecodeBody)->Unit(benchmark::kMicrosecond);

}  // namespace

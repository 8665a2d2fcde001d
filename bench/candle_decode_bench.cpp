// Speed of turning one realistic candle response into a series: by the quick path, which a
// download takes for such a good plain answer, and by way of the record (the event-driven
// decoder that every other answer goes through), for 300 rows of nine texts as the exchange
// sends them, newest first.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "market/candle_resp.hpp"
#include "market/candle_series.hpp"
#include "market/envelope_decode.hpp"
#include "market/quick_series.hpp"
#include "realistic_body.hpp"

namespace {

void BM_CandleDecodeParseSort(benchmark::State& state) {
  const std::string body = fennick::bench::realisticCandleBody(300);
  for (auto _ : state) {
    fennick::market::CandleResp resp;
    auto err = fennick::market::decodeCandleResp(body, resp);
    auto series = fennick::market::seriesFromRows(resp.Data);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(series);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_CandleDecodeParseSort)->Unit(benchmark::kMicrosecond);

void BM_CandleDecodeOnly(benchmark::State& state) {
  const std::string body = fennick::bench::realisticCandleBody(300);
  for (auto _ : state) {
    fennick::market::CandleResp resp;
    auto err = fennick::market::decodeCandleResp(body, resp);
    benchmark::DoNotOptimize(err);
    benchmark::DoNotOptimize(resp);
  }
}
BENCHMARK(BM_CandleDecodeOnly)->Unit(benchmark::kMicrosecond);

// The path a download takes for such a body: rows parsed straight from the body into candles.
void BM_CandleQuickSeries(benchmark::State& state) {
  const std::string body = fennick::bench::realisticCandleBody(300);
  for (auto _ : state) {
    auto series = fennick::market::quickCandleSeries(body);
    benchmark::DoNotOptimize(series);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_CandleQuickSeries)->Unit(benchmark::kMicrosecond);

}  // namespace

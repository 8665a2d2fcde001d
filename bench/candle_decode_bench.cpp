// Speed of turning one realistic candle response into a series: envelope decoding, row parsing
// and the sort (by way of the record, and by the quick path), for 300 rows of nine texts as the
// exchange sends them, newest first.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "market/candle_resp.hpp"
#include "market/candle_series.hpp"
#include "market/envelope_decode.hpp"
#include "market/quick_series.hpp"

namespace {

std::string realisticBody(int rows) {
  std::string body = R"({"code":"0","msg":"","data":[)";
  const std::int64_t newest = 1644170340000;
  double price = 41610.0;
  for (int i = 0; i < rows; ++i) {
    // A deterministic wiggle with one-decimal prices and eight-decimal volumes.
    const double open = price;
    const double close = open + static_cast<double>((i * 37) % 23 - 11) * 0.7;
    const double high = std::max(open, close) + static_cast<double>(i % 5) * 0.3;
    const double low = std::min(open, close) - static_cast<double>(i % 7) * 0.2;
    const double vol = 24.850982 + static_cast<double>(i % 97) * 13.013;
    if (i > 0) body += ',';
    body += fmt::format(
        R"(["{}","{:.1f}","{:.1f}","{:.1f}","{:.1f}","{:.6f}","{:.8f}","{:.8f}","1"])",
        newest - std::int64_t{60000} * i, open, high, low, close, vol, vol / 100, vol * close);
    price = close;
  }
  body += "]}";
  return body;
}

void BM_CandleDecodeParseSort(benchmark::State& state) {
  const std::string body = realisticBody(300);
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
  const std::string body = realisticBody(300);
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
  const std::string body = realisticBody(300);
  for (auto _ : state) {
    auto series = fennick::market::quickCandleSeries(body);
    benchmark::DoNotOptimize(series);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(body.size()));
}
BENCHMARK(BM_CandleQuickSeries)->Unit(benchmark::kMicrosecond);

}  // namespace

// A realistic candle answer body for the benchmarks: the exchange's form, rows of nine texts,
// newest first, one-decimal prices and eight-decimal volumes, the same every run.
#pragma once

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace fennick::bench {

inline std::string realisticCandleBody(int rows) {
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

}  // namespace fennick::bench

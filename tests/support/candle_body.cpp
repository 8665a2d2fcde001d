// Candle response bodies for market tests: the exchange's envelope with rows of nine texts,
// newest first, and the oldest-first candles such a body stands for.
#include "support/candle_body.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace fennick::testing {

// Makes candles and writes them as the exchange's JSON. makeCandles lists them oldest first;
// candleBodyOf walks such a list backwards, turns each candle into a row and wraps the rows in the
// envelope, so a test can hold both the body and the candles it stands for.
std::vector<Candle> makeCandles(int n, std::int64_t newestOpenTime, std::int64_t stepMs) {
  std::vector<Candle> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    Candle c;
    // The last index lands on the newest time: for n = 3 and a step of 60000 the offsets are
    // -120000, -60000 and 0.
    c.OpenTime = newestOpenTime - static_cast<std::int64_t>(n - 1 - i) * stepMs;
    c.Open = 100 + i * 0.25;
    c.Close = c.Open + ((i % 5) - 2) * 0.1;
    // Wicks only extend outwards from the larger and smaller of Open and Close, so High and Low
    // always enclose both.
    c.High = std::max(c.Open, c.Close) + (i % 3) * 0.05;
    c.Low = std::min(c.Open, c.Close) - (i % 4) * 0.05;
    c.Volume = 1000 + i * 1.5;
    out.push_back(c);
  }
  return out;
}

std::string candleRowJson(const Candle& c) {
  return fmt::format(R"(["{}","{}","{}","{}","{}","{}","{}","{}","1"])", c.OpenTime, c.Open, c.High,
                     c.Low, c.Close, c.Volume, c.Volume * 0.01, c.Volume * c.Close);
}

std::string envelopeWithRows(std::string_view code, std::string_view msg,
                             std::string_view rowsJson) {
  // Nothing is escaped here, so the code and message must already be fit for a JSON string.
  return fmt::format(R"({{"code":"{}","msg":"{}","data":[{}]}})", code, msg, rowsJson);
}

std::string candleBodyOf(const std::vector<Candle>& oldestFirst, std::string_view code,
                         std::string_view msg) {
  std::string rows;
  for (auto it = oldestFirst.rbegin(); it != oldestFirst.rend(); ++it) {
    // No comma before the first row; an empty list gives "data":[].
    if (!rows.empty()) rows += ',';
    rows += candleRowJson(*it);
  }
  return envelopeWithRows(code, msg, rows);
}

std::string makeCandleBody(int n, std::string_view code, std::string_view msg) {
  return candleBodyOf(makeCandles(n), code, msg);
}

}  // namespace fennick::testing

// From the rows of a decoded candle answer to a series: parse, sort by open time, and refuse a
// series too short for the simulator's indicators.
#include "market/candle_series.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "market/candle_parse.hpp"

namespace fennick::market {

CandleResult seriesFromRows(const std::vector<CandleRow>& rows) {
  std::vector<Candle> candles;
  candles.reserve(rows.size());
  for (const CandleRow& row : rows) {
    if (row.size() < kMinCandleRowLength) continue;
    if (auto c = parseCandle(row)) candles.push_back(*c);
  }
  return finishSeries(std::move(candles));
}

CandleResult finishSeries(std::vector<Candle> candles) {
  CandleResult out;
  out.candles = std::move(candles);
  std::vector<Candle>& c = out.candles;
  const auto earlier = [](const Candle& a, const Candle& b) { return a.OpenTime < b.OpenTime; };
  // The exchange lists candles newest first: strictly falling times are turned round, which is
  // what the stable sort gives for them, without its buffer. Rising ones stay as they are.
  const auto notLater = [](const Candle& a, const Candle& b) { return a.OpenTime <= b.OpenTime; };
  if (std::adjacent_find(c.begin(), c.end(), notLater) == c.end()) {
    std::reverse(c.begin(), c.end());
  } else if (!std::is_sorted(c.begin(), c.end(), earlier)) {
    std::stable_sort(c.begin(), c.end(), earlier);
  }
  if (out.candles.size() < kMinCandles) {
    out.error = tooFewCandles(out.candles.size());
  }
  return out;
}

Error tooFewCandles(std::size_t n) {
  return Error{fmt::format("candles too few: {}", n)};
}

}  // namespace fennick::market

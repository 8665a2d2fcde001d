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
  std::stable_sort(out.candles.begin(), out.candles.end(),
                   [](const Candle& a, const Candle& b) { return a.OpenTime < b.OpenTime; });
  if (out.candles.size() < kMinCandles) {
    out.error = tooFewCandles(out.candles.size());
  }
  return out;
}

Error tooFewCandles(std::size_t n) {
  return Error{fmt::format("candles too few: {}", n)};
}

}  // namespace fennick::market

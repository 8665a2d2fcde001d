// From the rows of a decoded candle answer to a series: usable rows parsed, sorted by open time,
// and series shorter than kMinCandles (market/candle.hpp) refused. Knows nothing of how the answer
// arrived.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "market/candle.hpp"
#include "market/candle_resp.hpp"

namespace fennick::market {

inline constexpr std::size_t kMinCandleRowLength = 6;

struct CandleResult {
  std::vector<Candle> candles;
  // Set on failure. "candles too few: %d" keeps the candles that were parsed; the sweep
  // ignores them like any other failed download.
  std::optional<Error> error;
};

// Rows of a decoded answer into a series: rows of fewer than 6 elements are skipped, rows that
// do not parse are dropped, and the rest go through finishSeries.
CandleResult seriesFromRows(const std::vector<CandleRow>& rows);

// Parsed candles in answer order, sorted by OpenTime (equal open times keep answer order),
// with the error "candles too few: %d" below kMinCandles candles.
CandleResult finishSeries(std::vector<Candle> candles);

}  // namespace fennick::market

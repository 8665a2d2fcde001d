// From the rows of a decoded candle answer to a series: usable rows parsed, sorted by open time,
// and series shorter than kMinCandles (market/candle.hpp) refused. Knows nothing of how the answer
// arrived.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <utility>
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

// "candles too few: N", the error of a series of N < kMinCandles candles.
Error tooFewCandles(std::size_t n);

// A series read a piece at a time, oldest candles first: each call gives the next candles in
// ascending open time, an empty piece at the end, or the failure of the place they are read
// from. A piece stays valid until the next call.
class CandleReader {
 public:
  virtual ~CandleReader() = default;
  virtual Result<std::span<const Candle>> next() = 0;
};

// The candles of a series held whole, in one piece.
class WholeSeries : public CandleReader {
 public:
  explicit WholeSeries(std::vector<Candle> candles) : candles_(std::move(candles)) {}
  Result<std::span<const Candle>> next() override {
    if (given_) return std::span<const Candle>();
    given_ = true;
    return std::span<const Candle>(candles_);
  }

 private:
  std::vector<Candle> candles_;
  bool given_ = false;
};

}  // namespace fennick::market

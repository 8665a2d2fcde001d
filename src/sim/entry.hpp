// The entry signal of a bar for a strategy's row (format/strategies.hpp): confidence score and
// filter. The score weights RSI, histogram size, histogram slope and histogram sign for one side.
#pragma once

#include <optional>

#include "format/strategies.hpp"

namespace fennick::sim {

// Whether the row's filter reads the trend averages (ema20, ema50).
inline constexpr bool readsTrend(const StrategyRow& row) {
  return row.filter == EntryFilter::CrossingInTrend;
}

// The indicator values of bar i that an entry decision reads.
struct EntryInputs {
  double rsi = 0;       // rsis[i]
  double hist = 0;      // hist[i]
  double histPrev = 0;  // hist[i-1]
  double close = 0;     // closes[i]
  double ema20 = 0;     // read by the refined long filter only
  double ema50 = 0;     // read by the refined long filter only
};

struct EntryScore {
  double hSlope = 0;  // hist[i] - hist[i-1]
  double rcomp = 0;
  double hcomp = 0;
  double scomp = 0;
  double mc = 0;
  double conf = 0;  // ((0.45 rcomp + 0.25 hcomp) + 0.2 scomp) + 0.1 mc
};

// The score of one bar for one side.
EntryScore confidence(double rsi, double hist, double histPrev, double close, Side side);

// The row's filter: the histogram crossing zero at an extreme RSI for the row's side, plus the
// trend test where the row asks for it.
bool passesFilter(const EntryInputs& in, const StrategyRow& row);

// The score when the bar enters (conf >= th and the filter holds), nothing otherwise.
std::optional<EntryScore> evaluateEntry(const EntryInputs& in, const StrategyRow& row, double th);

}  // namespace fennick::sim

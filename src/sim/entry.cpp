// Entry decision of one bar: the confidence score, compared unrounded, and the side's filter.
// NaN inputs pass through clamp, min and max as NaN, and a NaN score never reaches a threshold.
#include "sim/entry.hpp"

#include <cmath>

#include "indicators/nan_math.hpp"

namespace fennick::sim {

using indicators::clamp;
using indicators::nanMax;
using indicators::nanMin;

EntryScore confidence(double rsi, double hist, double histPrev, double close, Side side) {
  EntryScore s;
  s.hSlope = hist - histPrev;
  if (side == Side::Short) {
    s.rcomp = clamp((rsi - 60) / 20, 0, 1);
    s.hcomp = nanMin(std::abs(-hist / nanMax(close, 1)), 1);
    s.scomp = clamp(-s.hSlope * 1000, 0, 1);
    s.mc = hist < 0 ? 1 : 0;
  } else {
    s.rcomp = clamp((40 - rsi) / 20, 0, 1);
    s.hcomp = nanMin(std::abs(hist / nanMax(close, 1)), 1);
    s.scomp = clamp(1000 * s.hSlope, 0, 1);
    s.mc = hist > 0 ? 1 : 0;
  }
  s.conf = ((0.45 * s.rcomp + 0.25 * s.hcomp) + 0.2 * s.scomp) + 0.1 * s.mc;
  return s;
}

bool passesFilter(const EntryInputs& in, const StrategyRow& row) {
  if (readsTrend(row)) {
    if (std::isnan(in.ema20) || std::isnan(in.ema50)) return false;
    if (!(in.ema20 >= 0.995 * in.ema50)) return false;
  }
  if (row.side == Side::Short) return in.rsi >= 60 && in.histPrev >= 0 && in.hist < 0;
  return in.rsi <= 40 && in.histPrev <= 0 && in.hist > 0;
}

std::optional<EntryScore> evaluateEntry(const EntryInputs& in, const StrategyRow& row, double th) {
  if (!passesFilter(in, row)) return std::nullopt;
  EntryScore s = confidence(in.rsi, in.hist, in.histPrev, in.close, row.side);
  if (!(s.conf >= th)) return std::nullopt;
  return s;
}

}  // namespace fennick::sim

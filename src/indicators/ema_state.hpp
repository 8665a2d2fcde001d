// Running EMA states, fed one input at a time, shared by the EMA series and the one-pass MACD.
// Each answers, index by index, exactly the value its series function defines (NaN before it).
#pragma once

#include <cmath>
#include <cstddef>

#include "indicators/nan_math.hpp"

namespace fennick::indicators {

// EMA seeded with the mean of the first `period` inputs (period >= 1). No NaN test: a NaN
// input makes this and every later value NaN.
class SeededEma {
 public:
  explicit SeededEma(int period)
      : period_(static_cast<std::size_t>(period)),
        per_(static_cast<double>(period)),
        k_(2 / static_cast<double>(period + 1)) {}

  double next(double x) {
    if (seen_ >= period_) {
      prev_ = x * k_ + (1 - k_) * prev_;
      return prev_;
    }
    sum_ = sum_ + x;
    ++seen_;
    if (seen_ < period_) return kNaN;
    prev_ = sum_ / per_;
    return prev_;
  }

 private:
  std::size_t period_;
  double per_;
  double k_;
  std::size_t seen_ = 0;
  double sum_ = 0;
  double prev_ = kNaN;
};

// EMA seeded with the mean of the `period` inputs from the first non-NaN one (period >= 1).
// The seed window is summed without a NaN test; after it a NaN input yields NaN, and so does
// every value computed from it.
class NaNSkippingEma {
 public:
  explicit NaNSkippingEma(int period) : ema_(period) {}

  double next(double x) {
    if (!started_ && std::isnan(x)) return kNaN;  // not started yet
    started_ = true;
    const double v = ema_.next(x);
    return std::isnan(v) ? kNaN : v;
  }

 private:
  SeededEma ema_;
  bool started_ = false;
};

}  // namespace fennick::indicators

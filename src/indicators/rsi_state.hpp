// The running state of the RSI series, fed one price at a time: the seed from the first `period`
// differences, then Wilder smoothing. Answers, index by index, exactly what rsi() defines.
#pragma once

#include <cstddef>

#include "indicators/nan_math.hpp"

namespace fennick::indicators {

// RSI value for an average gain g and an average loss l; 100 when l is exactly 0.
inline double rsiVal(double g, double l) {
  if (l == 0) return 100;
  double rs = g / l;
  return 100 - 100 / (1 + rs);
}

// period >= 1. Every step is rounded on its own, in the order written (product, sum, quotient).
class RsiState {
 public:
  explicit RsiState(int period)
      : period_(static_cast<std::size_t>(period)),
        per_(static_cast<double>(period)),
        perMinus1_(static_cast<double>(period - 1)) {}

  double next(double v) {
    const std::size_t i = seen_++;
    if (i == 0) {
      prev_ = v;
      return kNaN;
    }
    const double d = v - prev_;
    prev_ = v;
    if (i > period_) {
      ag_ = (ag_ * perMinus1_ + nanMax(d, 0)) / per_;
      al_ = (al_ * perMinus1_ + nanMax(-d, 0)) / per_;
      return rsiVal(ag_, al_);
    }
    if (d >= 0) {
      ag_ += d;
    } else {
      al_ += -d;  // a NaN difference lands here
    }
    if (i < period_) return kNaN;
    ag_ = ag_ / per_;  // the seed: the sums become averages
    al_ = al_ / per_;
    return rsiVal(ag_, al_);
  }

 private:
  std::size_t period_;
  double per_;
  double perMinus1_;
  std::size_t seen_ = 0;
  double prev_ = 0;
  double ag_ = 0;  // the sum of gains until the seed, then the average gain
  double al_ = 0;
};

}  // namespace fennick::indicators

// MACD over a series of closing prices: line, signal and histogram.
// Each series is as long as the input, NaN at every index without a value.
#pragma once

#include <span>
#include <vector>

namespace fennick::indicators {

struct MacdSeries {
  std::vector<double> line;  // fast EMA minus slow EMA
  std::vector<double> sig;   // emaSkipNaN of line over sigp
  std::vector<double> hist;  // line minus sig
};

// line = ema(vals, fast) - ema(vals, slow), sig = emaSkipNaN(line, sigp), hist = line - sig,
// each difference NaN where an operand is NaN; computed in one pass with the same arithmetic.
MacdSeries macd(std::span<const double> vals, int fast, int slow, int sigp);

}  // namespace fennick::indicators

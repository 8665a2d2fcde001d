// Relative strength index with Wilder smoothing over a series of closing prices.
// The result is as long as the input, NaN at every index before the first value.
#pragma once

#include <span>
#include <vector>

#include "indicators/rsi_state.hpp"  // rsiVal

namespace fennick::indicators {

// RSI series of v; defined from index period on when v holds more than period values.
std::vector<double> rsi(std::span<const double> v, int period);

}  // namespace fennick::indicators

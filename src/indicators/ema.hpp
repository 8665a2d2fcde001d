// Exponential moving averages: seeded by a simple average, or started at the first defined value.
// Results are as long as the input, NaN at every index without a value.
#pragma once

#include <span>
#include <vector>

namespace fennick::indicators {

// EMA of vals seeded with the mean of the first period values; no NaN test, so a NaN
// input makes every later value NaN.
std::vector<double> ema(std::span<const double> vals, int period);

// EMA of vals seeded with the mean of the period values from the first non-NaN one;
// a later NaN input leaves its own index and every later one NaN.
std::vector<double> emaSkipNaN(std::span<const double> vals, int period);

}  // namespace fennick::indicators

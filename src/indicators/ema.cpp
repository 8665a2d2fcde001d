// Exponential moving averages with smoothing factor 2 / (period + 1).
// Each value is vals[i] * k + (1 - k) * previous, rounded step by step in that order.
#include "indicators/ema.hpp"

#include <cstddef>

#include "indicators/ema_state.hpp"
#include "indicators/nan_math.hpp"

namespace fennick::indicators {

std::vector<double> ema(std::span<const double> vals, int period) {
  std::vector<double> out(vals.size(), kNaN);
  if (period < 1) return out;
  SeededEma e(period);
  for (std::size_t i = 0; i < vals.size(); ++i) out[i] = e.next(vals[i]);
  return out;
}

std::vector<double> emaSkipNaN(std::span<const double> vals, int period) {
  std::vector<double> out(vals.size(), kNaN);
  if (period < 1) return out;
  NaNSkippingEma e(period);
  for (std::size_t i = 0; i < vals.size(); ++i) out[i] = e.next(vals[i]);
  return out;
}

}  // namespace fennick::indicators

// Relative strength index: seed from the first period differences, then Wilder smoothing, by the
// running state that the one-pass indicator series of a simulation share.
#include "indicators/rsi.hpp"

#include <cstddef>

#include "indicators/nan_math.hpp"
#include "indicators/rsi_state.hpp"

namespace fennick::indicators {

std::vector<double> rsi(std::span<const double> v, int period) {
  std::vector<double> out(v.size(), kNaN);
  if (period < 1) return out;
  RsiState state(period);
  for (std::size_t i = 0; i < v.size(); ++i) out[i] = state.next(v[i]);
  return out;
}

}  // namespace fennick::indicators

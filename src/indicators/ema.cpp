// Exponential moving averages with smoothing factor 2 / (period + 1).
// Each value is vals[i] * k + (1 - k) * previous, rounded step by step in that order.
#include "indicators/ema.hpp"

#include <cmath>
#include <cstddef>

#include "indicators/nan_math.hpp"

namespace fennick::indicators {

std::vector<double> ema(std::span<const double> vals, int period) {
  std::vector<double> out(vals.size(), kNaN);
  if (period < 1) return out;
  const auto p = static_cast<std::size_t>(period);
  if (vals.size() < p) return out;

  double sum = 0;
  for (std::size_t j = 0; j < p; ++j) sum += vals[j];
  out[p - 1] = sum / static_cast<double>(period);

  const double k = 2 / static_cast<double>(period + 1);
  double prev = out[p - 1];  // out[i - 1], kept in a register
  for (std::size_t i = p; i < vals.size(); ++i) {
    prev = vals[i] * k + (1 - k) * prev;
    out[i] = prev;
  }
  return out;
}

std::vector<double> emaSkipNaN(std::span<const double> vals, int period) {
  std::vector<double> out(vals.size(), kNaN);
  if (period < 1) return out;
  const auto p = static_cast<std::size_t>(period);

  std::size_t start = 0;
  while (start < vals.size() && std::isnan(vals[start])) ++start;
  if (start == vals.size()) return out;
  if (vals.size() - start < p) return out;

  double sum = 0;
  for (std::size_t j = start; j < start + p; ++j) sum += vals[j];
  const std::size_t idx = start + p - 1;
  out[idx] = sum / static_cast<double>(period);

  const double k = 2 / static_cast<double>(period + 1);
  double prev = out[idx];  // out[i - 1], kept in a register
  for (std::size_t i = idx + 1; i < vals.size(); ++i) {
    if (std::isnan(vals[i])) {
      prev = kNaN;  // out[i] keeps its placeholder, and the next value reads it
      continue;
    }
    prev = vals[i] * k + (1 - k) * prev;
    out[i] = prev;
  }
  return out;
}

}  // namespace fennick::indicators

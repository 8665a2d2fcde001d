// Relative strength index: seed from the first period differences, then Wilder smoothing.
// Every step is rounded on its own, in the order written (product, sum, quotient).
#include "indicators/rsi.hpp"

#include <cstddef>

#include "indicators/nan_math.hpp"

namespace fennick::indicators {

double rsiVal(double g, double l) {
  if (l == 0) return 100;
  double rs = g / l;
  return 100 - 100 / (1 + rs);
}

std::vector<double> rsi(std::span<const double> v, int period) {
  std::vector<double> out(v.size(), kNaN);
  if (period < 1) return out;
  const auto p = static_cast<std::size_t>(period);
  if (v.size() <= p) return out;

  double gain = 0;
  double loss = 0;
  for (std::size_t i = 1; i <= p; ++i) {
    double d = v[i] - v[i - 1];
    if (d >= 0) {
      gain += d;
    } else {
      loss += -d;  // a NaN difference lands here
    }
  }
  const double per = static_cast<double>(period);
  const double perMinus1 = static_cast<double>(period - 1);
  double ag = gain / per;
  double al = loss / per;
  out[p] = rsiVal(ag, al);

  for (std::size_t i = p + 1; i < v.size(); ++i) {
    double d = v[i] - v[i - 1];
    ag = (ag * perMinus1 + nanMax(d, 0)) / per;
    al = (al * perMinus1 + nanMax(-d, 0)) / per;
    out[i] = rsiVal(ag, al);
  }
  return out;
}

}  // namespace fennick::indicators

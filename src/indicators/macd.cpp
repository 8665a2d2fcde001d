// MACD: the difference of two seeded EMAs, its NaN-skipping EMA as signal, and their gap.
// A difference is taken only where both operands are defined; elsewhere the index stays NaN.
#include "indicators/macd.hpp"

#include <cmath>
#include <cstddef>

#include "indicators/ema.hpp"
#include "indicators/nan_math.hpp"

namespace fennick::indicators {

namespace {

std::vector<double> definedDifference(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> out(a.size(), kNaN);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!std::isnan(a[i]) && !std::isnan(b[i])) out[i] = a[i] - b[i];
  }
  return out;
}

}  // namespace

MacdSeries macd(std::span<const double> vals, int fast, int slow, int sigp) {
  const std::vector<double> ef = ema(vals, fast);
  const std::vector<double> es = ema(vals, slow);
  MacdSeries m;
  m.line = definedDifference(ef, es);
  m.sig = emaSkipNaN(m.line, sigp);
  m.hist = definedDifference(m.line, m.sig);
  return m;
}

}  // namespace fennick::indicators

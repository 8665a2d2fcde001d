// MACD in one pass: fast and slow seeded EMAs, their difference, its NaN-skipping EMA as the
// signal, and the histogram. A difference is taken only where both operands are defined.
#include "indicators/macd.hpp"

#include <cstddef>

#include "indicators/ema_state.hpp"
#include "indicators/nan_math.hpp"

namespace fennick::indicators {

MacdSeries macd(std::span<const double> vals, int fast, int slow, int sigp) {
  const std::size_t n = vals.size();
  MacdSeries m;
  m.line.assign(n, kNaN);
  m.sig.assign(n, kNaN);
  m.hist.assign(n, kNaN);
  if (fast < 1 || slow < 1) return m;

  // The three running averages are independent chains, so one loop lets them overlap.
  SeededEma ef(fast);
  SeededEma es(slow);
  const bool withSignal = sigp >= 1;
  NaNSkippingEma sg(withSignal ? sigp : 1);
  for (std::size_t i = 0; i < n; ++i) {
    const double f = ef.next(vals[i]);
    const double s = es.next(vals[i]);
    const double line = definedDifference(f, s);
    m.line[i] = line;
    if (!withSignal) continue;
    const double sig = sg.next(line);
    m.sig[i] = sig;
    m.hist[i] = definedDifference(line, sig);
  }
  return m;
}

}  // namespace fennick::indicators

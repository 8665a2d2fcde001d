// The indicator series of one candle series, computed once for all its simulations in a single
// pass over the closes: every running state (RSI, the two MACD averages and its signal, the two
// trend averages) takes each close in turn, with the arithmetic of its own series function.
#include "sim/series_indicators.hpp"

#include "indicators/ema_state.hpp"
#include "indicators/nan_math.hpp"
#include "indicators/rsi_state.hpp"
#include "sim/interval.hpp"

namespace fennick::sim {

SeriesIndicators seriesIndicators(std::span<const Candle> c, bool withTrend) {
  SeriesIndicators s;
  const std::size_t n = c.size();
  if (n < kMinCandles) return s;
  s.intervalLabel = detectInterval(c);
  s.closes.resize(n);
  s.rsi.resize(n);
  s.macd.line.resize(n);
  s.macd.sig.resize(n);
  s.macd.hist.resize(n);
  if (withTrend) {
    s.ema20.resize(n);
    s.ema50.resize(n);
  }
  indicators::RsiState rsi(kRsiPeriod);
  indicators::SeededEma fast(kMacdFast);
  indicators::SeededEma slow(kMacdSlow);
  indicators::NaNSkippingEma signal(kMacdSignal);
  indicators::SeededEma trendFast(kTrendFast);
  indicators::SeededEma trendSlow(kTrendSlow);
  // The running states are independent chains: one loop lets them overlap.
  for (std::size_t i = 0; i < n; ++i) {
    const double close = c[i].Close;
    s.closes[i] = close;
    s.rsi[i] = rsi.next(close);
    const double line = indicators::definedDifference(fast.next(close), slow.next(close));
    const double sig = signal.next(line);
    s.macd.line[i] = line;
    s.macd.sig[i] = sig;
    s.macd.hist[i] = indicators::definedDifference(line, sig);
    if (withTrend) {
      s.ema20[i] = trendFast.next(close);
      s.ema50[i] = trendSlow.next(close);
    }
  }
  return s;
}

}  // namespace fennick::sim

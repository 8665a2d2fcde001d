// The indicator series of one candle series, computed once for all its simulations.
#include "sim/series_indicators.hpp"

#include "indicators/ema.hpp"
#include "indicators/rsi.hpp"
#include "sim/interval.hpp"

namespace fennick::sim {

SeriesIndicators seriesIndicators(std::span<const Candle> c, bool withTrend) {
  SeriesIndicators s;
  if (c.size() < kMinSimCandles) return s;
  s.intervalLabel = detectInterval(c);
  s.closes.resize(c.size());
  for (std::size_t i = 0; i < c.size(); ++i) s.closes[i] = c[i].Close;
  s.rsi = indicators::rsi(s.closes, 14);
  s.macd = indicators::macd(s.closes, 12, 26, 9);
  if (withTrend) {
    s.ema20 = indicators::ema(s.closes, 20);
    s.ema50 = indicators::ema(s.closes, 50);
  }
  return s;
}

}  // namespace fennick::sim

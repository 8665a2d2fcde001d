// The indicator series of one candle series that every simulation over it reads: computed once
// per series and shared by the 24 simulations of a sweep, which then give exactly the results
// they give computing their own.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "indicators/macd.hpp"
#include "market/candle.hpp"

namespace fennick::sim {

// The first bar a simulation looks at.
inline constexpr std::size_t kFirstSimBar = 35;

// rsi(closes, 14), macd(closes, 12, 26, 9), and the trend averages ema(closes, 20) and
// ema(closes, 50).
inline constexpr int kRsiPeriod = 14;
inline constexpr int kMacdFast = 12;
inline constexpr int kMacdSlow = 26;
inline constexpr int kMacdSignal = 9;
inline constexpr int kTrendFast = 20;
inline constexpr int kTrendSlow = 50;

struct SeriesIndicators {
  std::vector<double> closes;
  std::vector<double> rsi;         // rsi(closes, 14)
  indicators::MacdSeries macd;     // macd(closes, 12, 26, 9)
  std::vector<double> ema20;       // ema(closes, 20), read by the refined long strategy only
  std::vector<double> ema50;       // ema(closes, 50), likewise
  std::string_view intervalLabel;  // detectInterval(c)
};

// The series of `c`; empty for fewer than kMinCandles candles, which no simulation reads. Without
// `withTrend` the two trend averages (ema20, ema50) are left empty: enough for every strategy
// but the refined long one.
SeriesIndicators seriesIndicators(std::span<const Candle> c, bool withTrend = true);

}  // namespace fennick::sim

// Seeded synthetic candle series for simulator tests: a random walk with sudden moves and an
// optional swing and trend, so that RSI extremes and MACD crossings, and with them trades, occur.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "market/candle.hpp"

namespace fennick::testing {

struct WalkSpec {
  std::uint64_t seed = 1;
  std::size_t count = 300;
  std::int64_t spacingMs = 3600000;
  double start = 100;
  double vol = 0.002;        // relative size of one bar's random step
  double swing = 0;          // amplitude of a slow sine swing, relative
  double period = 40;        // bars per swing
  double wickVol = 0.5;      // wick length relative to vol
  double drift = 0;          // relative trend per bar
  double jumpChance = 0.04;  // chance per bar of a sudden move up or down
  double jumpSize = 0.03;    // relative size of such a move
};

// Uniform in [-1, 1) from the raw generator output, independent of library distributions.
inline double unitNoise(std::mt19937_64& g) {
  return static_cast<double>(g() >> 11) * 0x1.0p-52 - 1.0;
}

inline std::vector<Candle> candleWalk(const WalkSpec& s) {
  std::mt19937_64 g(s.seed);
  std::vector<Candle> out;
  out.reserve(s.count);
  double level = 0;  // log of the random-walk part
  double prevClose = s.start;
  for (std::size_t i = 0; i < s.count; ++i) {
    level += s.drift + s.vol * unitNoise(g);
    const double jump = unitNoise(g);
    if ((jump + 1) / 2 < s.jumpChance) level += (unitNoise(g) < 0 ? -1 : 1) * s.jumpSize;
    const double phase = 2 * 3.141592653589793 * static_cast<double>(i) / s.period;
    const double close = s.start * std::exp(level + s.swing * std::sin(phase));
    const double open = prevClose;
    const double top = std::fmax(open, close);
    const double bottom = std::fmin(open, close);
    Candle c;
    c.OpenTime = 1700000000000 + static_cast<std::int64_t>(i) * s.spacingMs;
    c.Open = open;
    c.Close = close;
    c.High = top * (1 + s.vol * s.wickVol * std::fabs(unitNoise(g)));
    c.Low = bottom * (1 - s.vol * s.wickVol * std::fabs(unitNoise(g)));
    c.Volume = 1000 + 100 * unitNoise(g);
    out.push_back(c);
    prevClose = close;
  }
  return out;
}

}  // namespace fennick::testing

// Inputs of the replay and kernel benchmarks, the same every run: the real candle bodies of
// data/snapshot-2022 (stored, inflated and recorded form, and their series), and long seeded
// random walks of hourly candles.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "market/candle.hpp"
#include "market/quick_series.hpp"
#include "snapshot/sha256.hpp"
#include "snapshot/snapshot.hpp"

namespace fennick::bench {

struct RealBody {
  std::string gz;    // the stored file
  std::string body;  // what it inflates to
  snapshot::Digest sha256{};
  std::vector<Candle> candles;
};

// The 28 candle bodies of the shipped real snapshot (4 symbols, 7 bar sizes, 300 candles each;
// 10.6 KB stored, 31 KB inflated on average). Aborts when the snapshot cannot be read.
inline const std::vector<RealBody>& realBodies() {
  static const std::vector<RealBody> bodies = [] {
    const std::string dir = std::string(FENNICK_SOURCE_DIR) + "/data/snapshot-2022";
    auto snap = snapshot::Snapshot::open(dir);
    if (!snap) {
      std::fprintf(stderr, "bench: %s\n", snap.error().message.c_str());
      std::abort();
    }
    std::vector<RealBody> out;
    for (const snapshot::Entry& e : snap->entries()) {
      if (e.address.kind != snapshot::RequestKind::Candles) continue;
      auto body = snap->readBody(e);
      std::ifstream in(dir + "/" + e.file, std::ios::binary);
      RealBody b;
      b.gz.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      auto series = body ? market::quickCandleSeries(*body) : std::nullopt;
      if (!body || b.gz.empty() || !series || series->error) {
        std::fprintf(stderr, "bench: cannot read %s\n", e.file.c_str());
        std::abort();
      }
      b.body = std::move(*body);
      b.sha256 = e.sha256;
      b.candles = std::move(series->candles);
      out.push_back(std::move(b));
    }
    return out;
  }();
  return bodies;
}

// Hourly candles: a random walk of about 0.3 % per bar with an occasional 2 % jump.
inline std::vector<Candle> hourlyWalk(std::uint64_t seed, std::size_t count) {
  std::mt19937_64 g(seed);
  auto noise = [&g] { return static_cast<double>(g() >> 11) * 0x1.0p-52 - 1.0; };
  std::vector<Candle> out;
  out.reserve(count);
  double price = 100;
  for (std::size_t i = 0; i < count; ++i) {
    double step = 0.003 * noise();
    if (noise() > 0.92) step += noise() < 0 ? -0.02 : 0.02;
    const double open = price;
    price = price * std::exp(step);
    Candle c;
    c.OpenTime = 1700000000000 + static_cast<std::int64_t>(i) * 3600000;
    c.Open = open;
    c.Close = price;
    c.High = std::fmax(open, price) * (1 + 0.0015 * std::fabs(noise()));
    c.Low = std::fmin(open, price) * (1 - 0.0015 * std::fabs(noise()));
    c.Volume = 1000;
    out.push_back(c);
  }
  return out;
}

}  // namespace fennick::bench

// A small deterministic market for sweep tests: seeded random-walk candles per symbol and bar,
// and a shuffled instrument list that mixes symbols a sweep selects with ones it must refuse.
#include "support/sweep_dataset.hpp"

#include "format/grid.hpp"

#include <fmt/format.h>
#include <algorithm>
#include <cmath>

namespace fennick::testing {
namespace {

// SplitMix64: the same numbers on every machine and library.
struct Rng {
  std::uint64_t state;
  std::uint64_t next() {
    std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
};

std::uint64_t seedOf(std::string_view a, std::string_view b) {
  std::uint64_t h = 1469598103934665603ULL;
  for (char ch : a) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
  h = (h ^ 0xff) * 1099511628211ULL;
  for (char ch : b) h = (h ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
  return h;
}

// The length of a bar, from the sweep grid; a minute for a code the grid does not have.
std::int64_t barMillis(std::string_view bar) {
  for (const IntervalBar& iv : kIntervals) {
    if (iv.bar == bar) return iv.ms;
  }
  return 60000;
}

}  // namespace

std::vector<Candle> walkCandles(std::string_view symbol, std::string_view bar, int count) {
  Rng rng{seedOf(symbol, bar)};
  const std::int64_t step = barMillis(bar);
  const std::int64_t start = 1765800000000 - step * count;
  double level = 20 + 200 * rng.unit();
  const double phase = 6.28 * rng.unit();
  std::vector<Candle> out;
  out.reserve(static_cast<std::size_t>(count));
  double prev = level;
  for (int i = 0; i < count; ++i) {
    // A slow swing plus noise: deep enough dips for oversold entries, rebounds for the ladder.
    level *= 1 + (rng.unit() - 0.5) * 0.012;
    const double swing = 1 + 0.035 * std::sin(phase + i / 7.0) + 0.02 * std::sin(i / 2.3);
    const double close = std::round(level * swing * 10000) / 10000;
    const double open = prev;
    const double hi = std::max(open, close) * (1 + rng.unit() * 0.01);
    const double lo = std::min(open, close) * (1 - rng.unit() * 0.01);
    out.push_back(Candle{start + step * i, open, std::round(hi * 10000) / 10000,
                         std::round(lo * 10000) / 10000, close,
                         std::round(1e6 * rng.unit()) / 100});
    prev = close;
  }
  return out;
}

std::vector<InstrumentEntry> instrumentList(int liveSymbols, std::uint64_t seed) {
  static constexpr std::string_view kBases[] = {"BTC", "ETH", "SOL",   "XRP",  "ADA",  "DOGE",
                                                "LTC", "DOT", "1INCH", "AVAX", "LINK", "TRX"};
  std::vector<InstrumentEntry> list;
  for (int i = 0; i < liveSymbols; ++i) {
    const std::string_view b = kBases[static_cast<std::size_t>(i) % std::size(kBases)];
    const int round = i / static_cast<int>(std::size(kBases));
    std::string base = round == 0 ? std::string(b) : fmt::format("{}{}", b, round);
    list.push_back({base + "-USDT-SWAP", "live", "USDT", true});
  }
  list.push_back({"LUNA-USDT-SWAP", "suspend", "USDT", false});
  list.push_back({"BTC-USDC-SWAP", "live", "USDC", false});
  list.push_back({"BTC-USD-SWAP", "live", "BTC", false});
  list.push_back({"eth-usdt-swap", "live", "USDT", false});
  list.push_back({"NEW-USDT-SWAP", "preopen", "USDT", false});
  Rng rng{seed};
  for (std::size_t i = list.size(); i > 1; --i) {
    std::swap(list[i - 1], list[rng.next() % i]);
  }
  return list;
}

std::string instrumentEnvelope(const std::vector<InstrumentEntry>& list) {
  std::string body = R"({"code":"0","msg":"","data":[)";
  for (std::size_t i = 0; i < list.size(); ++i) {
    const InstrumentEntry& e = list[i];
    body += fmt::format(
        R"({{"instId":"{}","instType":"SWAP","state":"{}","settleCcy":"{}","ctType":"linear","ctVal":"0.01"}})",
        e.instId, e.state, e.settleCcy);
    if (i + 1 != list.size()) body += ',';
  }
  body += "]}";
  return body;
}

}  // namespace fennick::testing

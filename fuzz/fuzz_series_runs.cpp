// Fuzz target: the shared simulations of a series, fed in pieces, against the plain bar loop.
// The input is read as candles, four bytes each (price step, high and low reach, and a byte that
// now and then puts NaN, an infinity, zero or a negative price in, or breaks the bar spacing);
// every strategy at every threshold, and a few thresholds beyond the grid, must give bit for bit
// what simulate gives. The first byte also picks the bar size, the second the size of the pieces.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "format/grid.hpp"
#include "format/records.hpp"
#include "format/strategies.hpp"
#include "sim/series_runs.hpp"
#include "sim/simulate.hpp"
#include "support/check.hpp"

namespace {

using namespace fennick;

constexpr std::size_t kBytesPerCandle = 4;
constexpr std::size_t kMaxCandles = 3000;

std::vector<Candle> candlesOf(const std::uint8_t* data, std::size_t size) {
  std::vector<Candle> out;
  double price = 100;
  const std::int64_t bar = size > 0 ? kIntervals[data[0] % kIntervals.size()].ms : 60000;
  for (std::size_t k = 0; k + kBytesPerCandle <= size && out.size() < kMaxCandles;
       k += kBytesPerCandle) {
    const std::uint8_t* b = data + k;
    const double open = price;
    price = price * (1 + (static_cast<double>(b[0]) - 127.5) / 2000);
    Candle c;
    c.OpenTime = 1700000000000 + static_cast<std::int64_t>(out.size()) * bar;
    c.Open = open;
    c.Close = price;
    c.High = std::fmax(open, price) * (1 + static_cast<double>(b[1]) / 5000);
    c.Low = std::fmin(open, price) * (1 - static_cast<double>(b[2]) / 5000);
    c.Volume = 1;
    switch (b[3]) {
      case 250:
        c.Close = std::numeric_limits<double>::quiet_NaN();
        break;
      case 251:
        c.High = std::numeric_limits<double>::infinity();
        break;
      case 252:
        c.Low = 0;
        break;
      case 253:
        c.Close = -c.Close;
        break;
      case 254:
        c.OpenTime += 1;
        break;
      case 255:
        c.Close = std::numeric_limits<double>::max();
        break;
      default:
        break;
    }
    out.push_back(c);
  }
  return out;
}

bool sameBits(double a, double b) {
  return (std::isnan(a) && std::isnan(b)) ||
         std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

template <class R>
bool sameRecord(const R& a, const R& b) {
  for (const Field<R>& f : Schema<R>::fields) {
    switch (f.kind) {
      case FieldKind::Text:
        if (a.*f.text != b.*f.text) return false;
        break;
      case FieldKind::Int:
        if (a.*f.integer != b.*f.integer) return false;
        break;
      case FieldKind::Float:
        if (!sameBits(a.*f.number, b.*f.number)) return false;
        break;
      case FieldKind::Metrics:
        if (!sameRecord(a.*f.metrics, b.*f.metrics)) return false;
        break;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<Candle> c = candlesOf(data, size);
  // The series in pieces whose size the second byte picks, the trades taken after each piece.
  constexpr std::array<double, 11> kThs{0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5, 0.0, 0.35, 1.0};
  const std::size_t piece = size > 1 ? std::size_t{data[1]} % 97 + 1 : 1;
  sim::SeriesRuns runs(kThs);
  std::vector<std::vector<Trade>> taken(runs.size());
  auto take = [&] {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      for (Trade& t : runs.takeTrades(r)) taken[r].push_back(std::move(t));
    }
  };
  for (std::size_t from = 0; from < c.size(); from += piece) {
    runs.add(std::span<const Candle>(c).subspan(from, std::min(piece, c.size() - from)));
    take();
  }
  runs.finish();
  take();
  fuzz::check(runs.candles() == c.size(), "every candle counted");
  for (const StrategyRow& row : kStrategies) {
    for (std::size_t k = 0; k < kThs.size(); ++k) {
      const double th = kThs[k];
      const std::size_t r = runs.runIndex(row.id, k);
      const sim::SimResult got{runs.metrics(r), taken[r]};
      const sim::SimResult want = sim::simulate(c, row.id, th);
      fuzz::check(sameRecord(got.metrics, want.metrics), "the shared runs give simulate's metrics");
      fuzz::check(got.trades.size() == want.trades.size(),
                  "the shared runs give simulate's trades");
      for (std::size_t i = 0; i < want.trades.size(); ++i) {
        fuzz::check(sameRecord(got.trades[i], want.trades[i]), "trade by trade, bit for bit");
      }
    }
  }
  return 0;
}

// Shared cases of the simulator tests: seeded candle series of every kind the simulations must
// agree on, and a comparison of two records member by member, numbers by their bits.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "format/grid.hpp"
#include "format/records.hpp"
#include "market/candle.hpp"
#include "support/candle_body.hpp"
#include "support/series_match.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::testing {

// Every member of two records alike, numbers by their bits.
template <class R>
inline ::testing::AssertionResult sameRecord(const R& a, const R& b) {
  for (const Field<R>& f : Schema<R>::fields) {
    bool same = true;
    switch (f.kind) {
      case FieldKind::Text:
        same = a.*f.text == b.*f.text;
        break;
      case FieldKind::Int:
        same = a.*f.integer == b.*f.integer;
        break;
      case FieldKind::Float:
        same = sameValue(a.*f.number, b.*f.number) && bitsOf(a.*f.number) == bitsOf(b.*f.number);
        break;
      case FieldKind::Metrics: {
        auto nested = sameRecord(a.*f.metrics, b.*f.metrics);
        if (!nested) return nested << " in " << f.key;
        break;
      }
    }
    if (!same) return ::testing::AssertionFailure() << f.key << " differs";
  }
  return ::testing::AssertionSuccess();
}

struct SimSeries {
  std::string name;
  std::vector<Candle> candles;
};

// Many seeded series: 30 symbols at every bar size, lengths around the simulator's minimum,
// steady and unknown spacings, rising markets with sharp pullbacks (where the refined long
// strategy trades), spiked highs, and series whose indicators turn NaN part-way (a NaN close, an
// infinite close, closes that overflow the averages), so that a position can stay open to the end.
inline std::vector<SimSeries> seededSeries() {
  std::vector<SimSeries> all;
  for (int s = 0; s < 30; ++s) {
    const std::string symbol = "S" + std::to_string(s) + "-USDT-SWAP";
    for (const IntervalBar& iv : kIntervals) {
      all.push_back({symbol + " " + std::string(iv.bar), walkCandles(symbol, iv.bar, 300)});
    }
  }
  for (int n : {79, 80, 81, 150}) {
    all.push_back({"walk of " + std::to_string(n), walkCandles("EDGE-USDT-SWAP", "5m", n)});
  }
  all.push_back({"steady rise", makeCandles(300)});
  all.push_back({"no known bar", makeCandles(300, 1700000040000, 45000)});
  // Rising markets with sharp pullbacks, where the refined long strategy's trend filter lets
  // entries through: `up` bars of +0.5 %, four of -drop, then a flat stretch, over and over.
  for (int up : {40, 60}) {
    for (double drop : {0.02, 0.03, 0.045}) {
      for (const IntervalBar& iv : kIntervals) {
        std::vector<Candle> c = walkCandles("PULL-USDT-SWAP", iv.bar, 300);
        double price = 100;
        for (std::size_t i = 0; i < c.size(); ++i) {
          const int k = static_cast<int>(i) % (up + 24);
          const double open = price;
          price *= k < up       ? 1.005
                   : k < up + 4 ? 1 - drop
                                : 1 + 0.0004 * (static_cast<int>(i % 3) - 1);
          c[i].Open = open;
          c[i].Close = price;
          c[i].High = std::max(open, price) * 1.002;
          c[i].Low = std::min(open, price) * 0.998;
        }
        all.push_back({"pullbacks " + std::to_string(up) + "/" + std::to_string(drop) + " " +
                           std::string(iv.bar),
                       c});
      }
    }
  }
  std::vector<Candle> spiked = walkCandles("SPIKE-USDT-SWAP", "1H", 300);
  for (std::size_t i = 40; i < spiked.size(); i += 37) spiked[i].High *= 1.3;
  all.push_back({"spiked highs", spiked});
  for (const double bad :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::max()}) {
    for (const std::size_t at : {std::size_t{60}, std::size_t{150}, std::size_t{298}}) {
      std::vector<Candle> c = walkCandles("NAN-USDT-SWAP", "5m", 300);
      for (std::size_t i = at; i < std::min(at + 6, c.size()); ++i) c[i].Close = bad;
      all.push_back({"close " + std::to_string(bad) + " from " + std::to_string(at), c});
    }
  }
  // Found by search: a trade that closes on a bar where the entry filter passes again (no new
  // position opens on a closing bar), and a position still open when the closes turn NaN while
  // a later entry would have closed.
  all.push_back({"closing bar passes the filter, 30m", walkCandles("F68-USDT-SWAP", "30m", 300)});
  all.push_back({"closing bar passes the filter, 3m", walkCandles("F159-USDT-SWAP", "3m", 300)});
  for (const auto& [symbol, bar] :
       {std::pair{"F1239-USDT-SWAP", "5m"}, {"F2638-USDT-SWAP", "2H"}}) {
    std::vector<Candle> c = walkCandles(symbol, bar, 300);
    for (std::size_t i = 290; i < c.size(); ++i)
      c[i].Close = std::numeric_limits<double>::quiet_NaN();
    all.push_back({std::string("open to the end, ") + bar, c});
  }
  return all;
}

}  // namespace fennick::testing

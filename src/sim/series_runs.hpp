// The simulations of one candle series as the sweep runs them, every strategy at every threshold,
// sharing what they have in common. run(strategy, th) gives exactly what simulate(c, strategy,
// th) gives, bit for bit.
//
//   sim::SeriesRuns runs(candles);  // indicators in one pass; entries found on first use
//   for (...) SimResult r = runs.run(Strategy::BaselineLong, 0.05);
//
// What is shared: the indicator series; per strategy, the bars whose entry filter passes, with
// their score (neither depends on the threshold); and per strategy and entry bar, the trade that
// entering there gives (the position's path depends only on its entry bar and the strategy's
// risk levels). A threshold's run then only picks its entries: the first scored bar at or above
// the threshold after the previous trade closed. Holds views of the candles, which must outlive
// it; not thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/strategies.hpp"
#include "market/candle.hpp"
#include "sim/position.hpp"
#include "sim/series_indicators.hpp"
#include "sim/simulate.hpp"

namespace fennick::sim {

class SeriesRuns {
 public:
  explicit SeriesRuns(std::span<const Candle> c);

  SimResult run(Strategy strategy, double th);

 private:
  // A bar where the entry filter passes, with the score it enters at.
  struct Candidate {
    std::size_t usable = 0;  // the bar's place in usable_
    double conf = 0;
    double slope = 0;
  };
  // What entering at a candidate gives: the closed trade and the bar it closed on, or nothing
  // when the position is still open after the last usable bar.
  struct Outcome {
    bool known = false;
    std::optional<Closed> closed;
    std::size_t exitBar = 0;
  };
  // One strategy's entries and the outcomes found so far, one per candidate.
  struct Book {
    bool ready = false;
    RiskParams risk;
    std::vector<Candidate> candidates;
    std::vector<Outcome> outcomes;
  };
  Book& book(const StrategyRow& row);
  const Outcome& outcome(Book& b, std::size_t k, Side side);

  std::span<const Candle> c_;
  SeriesIndicators ind_;
  std::vector<std::size_t> usable_;             // bars the bar loop looks at, ascending
  std::array<Book, kStrategies.size()> books_;  // indexed by Strategy
};

}  // namespace fennick::sim

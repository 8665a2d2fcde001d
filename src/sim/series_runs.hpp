// The simulations of one candle series as the sweep runs them, every strategy at each threshold,
// in lockstep over one forward pass. Candles are handed in ascending open time, a piece at a
// time; nothing of the series is kept but its first kMinCandles candles until there are that
// many, the running indicator states, one bar of look-ahead (a position closes on the last bar),
// the open positions and the trades closed since they were last taken. Each run gives exactly
// what simulate(c, strategy, th) gives over the whole series, bit for bit.
//
//   sim::SeriesRuns runs(kThresholds);
//   while (/* more candles */) {
//     runs.add(piece);
//     for (std::size_t r = 0; r < runs.size(); ++r) spool(r, runs.takeTrades(r));
//   }
//   runs.finish();  // then runs.metrics(r), runs.takeTrades(r) for the last trades
//
// Run r is strategy kStrategies[r / thresholds] at threshold r % thresholds. What the runs
// share: the indicator states; per strategy and bar, the entry filter and the score (neither
// depends on the threshold); and per strategy, one position for every threshold that entered on
// the same bar (its path depends only on its entry bar and the strategy's risk levels). Not
// thread-safe.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "format/grid.hpp"
#include "format/strategies.hpp"
#include "indicators/ema_state.hpp"
#include "indicators/rsi_state.hpp"
#include "market/candle.hpp"
#include "sim/ledger.hpp"
#include "sim/position.hpp"
#include "sim/simulate.hpp"

namespace fennick::sim {

class SeriesRuns {
 public:
  // Every strategy at each of `thresholds` (at most 64 of them).
  explicit SeriesRuns(std::span<const double> thresholds = kThresholds);
  // The whole series `c` at once: add(c), then finish().
  SeriesRuns(std::span<const Candle> c, std::span<const double> thresholds = kThresholds);

  // The next candles of the series, in ascending open time after those added before.
  void add(std::span<const Candle> piece);
  // The series has no more candles: the last one is simulated.
  void finish();

  // Candles added so far.
  std::size_t candles() const { return added_; }
  std::size_t size() const { return ledgers_.size(); }
  std::size_t runIndex(Strategy strategy, std::size_t threshold) const;
  // The run's metrics so far (after finish: its result).
  Metrics metrics(std::size_t run) const { return ledgers_[run].metrics(); }
  // The run's trades closed since they were last taken, in closing order.
  std::vector<Trade> takeTrades(std::size_t run) { return ledgers_[run].releaseTrades(); }

  // After finish, for a threshold given at construction: the run's metrics and the trades not
  // yet taken (left in place), as simulate gives them.
  SimResult run(Strategy strategy, double th) const;

 private:
  // One position shared by the runs (bits of the strategy's thresholds) that entered together.
  struct Shared {
    Position pos;
    std::uint64_t members = 0;
  };
  struct StrategyState {
    RiskParams risk;
    std::uint64_t allowed = 0;  // runs the strategy's gate lets trade
    std::uint64_t holding = 0;  // runs with an open position
    std::vector<Shared> open;
  };

  void start();
  void feed(const Candle& c);
  void step(const Candle& bar, bool lastBar);

  std::vector<double> thresholds_;
  std::vector<Ledger> ledgers_;
  std::array<StrategyState, kStrategies.size()> strategies_;
  std::vector<Candle> head_;  // the first candles, until there are kMinCandles
  bool started_ = false;
  bool finished_ = false;
  std::size_t added_ = 0;
  std::size_t index_ = 0;  // of the next bar stepped
  std::optional<Candle> pending_;
  indicators::RsiState rsi_;
  indicators::SeededEma fast_;
  indicators::SeededEma slow_;
  indicators::NaNSkippingEma signal_;
  indicators::SeededEma trendFast_;
  indicators::SeededEma trendSlow_;
  double prevHist_ = 0;
};

}  // namespace fennick::sim

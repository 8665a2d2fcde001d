// The books of one simulation run: closed trades, their rounded ROIs, equity and drawdown.
// Metrics come from the rounded per-trade ROIs, the drawdown from the unrounded running sum.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "format/records.hpp"

namespace fennick::sim {

class Ledger {
 public:
  // Books one close: r is the trade's unrounded realized ROI, tradeROI its round2.
  void book(double r, double tradeROI, Trade trade);

  // Trades, Wins (rounded ROI > 0), Losses, WinRate, RealizedROI and MaxDrawdown so far, of
  // every trade booked, released or not.
  Metrics metrics() const;

  const std::vector<Trade>& trades() const { return trades_; }
  // The trades booked since the last release, in booking order.
  std::vector<Trade> releaseTrades() { return std::exchange(trades_, {}); }

 private:
  std::vector<Trade> trades_;  // booked and not yet released
  std::int64_t count_ = 0;
  std::int64_t wins_ = 0;
  double sum_ = 0;  // of the rounded ROIs, in booking order
  double equity_ = 0;
  double peak_ = 0;
  double dd_ = 0;
};

}  // namespace fennick::sim

// The books of one simulation run: closed trades, their rounded ROIs, equity and drawdown.
// Metrics come from the rounded per-trade ROIs, the drawdown from the unrounded running sum.
#pragma once

#include <utility>
#include <vector>

#include "format/records.hpp"

namespace fennick::sim {

class Ledger {
 public:
  // Books one close: r is the trade's unrounded realized ROI, tradeROI its round2.
  void book(double r, double tradeROI, Trade trade);

  // Trades, Wins (rounded ROI > 0), Losses, WinRate, RealizedROI and MaxDrawdown so far.
  Metrics metrics() const;

  const std::vector<Trade>& trades() const { return trades_; }
  std::vector<Trade> releaseTrades() { return std::move(trades_); }

 private:
  std::vector<double> rois_;
  std::vector<Trade> trades_;
  double equity_ = 0;
  double peak_ = 0;
  double dd_ = 0;
};

}  // namespace fennick::sim

// Booking of closed trades and the run metrics derived from them.
// The drawdown is measured only below a running peak that has risen above zero.
#include "sim/ledger.hpp"

#include <cstdint>
#include <utility>

#include "base/rounding.hpp"

namespace fennick::sim {

void Ledger::book(double r, double tradeROI, Trade trade) {
  ++count_;
  if (tradeROI > 0) ++wins_;
  sum_ = sum_ + tradeROI;
  trades_.push_back(std::move(trade));
  equity_ = equity_ + r;
  if (equity_ > peak_) peak_ = equity_;
  if (peak_ > 0 && peak_ - equity_ > dd_) dd_ = peak_ - equity_;
}

Metrics Ledger::metrics() const {
  Metrics m;
  m.Trades = count_;
  m.Wins = wins_;
  m.Losses = m.Trades - m.Wins;
  m.WinRate =
      m.Trades == 0 ? 0 : round4(static_cast<double>(m.Wins) / static_cast<double>(m.Trades));
  m.RealizedROI = round2(sum_);
  m.MaxDrawdown = round2(dd_);
  return m;
}

}  // namespace fennick::sim

// Adding one trade to the per-combination sums and the per-strategy distributions.
// Realized ROI values are added in reading order, so the sums are reproducible.
#include "report/trade_aggregator.hpp"

#include <algorithm>

namespace fennick::report {

void TradeAggregator::add(const TradeLine& t) {
  ++trades_;
  ComboTrades& c =
      combos_[static_cast<std::size_t>(comboIndex({t.strategy, t.interval, t.threshold}))];
  ++c.trades;
  c.roiSum += t.realizedRoi;
  if (t.realizedRoi > 0) c.grossGain += t.realizedRoi;
  if (t.realizedRoi < 0) c.grossLoss -= t.realizedRoi;
  c.holdBarsSum += t.holdBars;

  const auto s = static_cast<std::size_t>(t.strategy);
  ReasonStats& r = reasons_[s][static_cast<std::size_t>(t.exitReason)];
  ++r.trades;
  r.roiSum += t.realizedRoi;
  ++tpLevels_[s][static_cast<std::size_t>(t.tpHits)];

  HoldCounts& h = hold_[s];
  ++h.byBars[static_cast<std::size_t>(std::min<std::int64_t>(t.holdBars, kHoldSlots))];
  ++h.trades;
  h.barsSum += t.holdBars;
  h.maxBars = std::max(h.maxBars, t.holdBars);
}

}  // namespace fennick::report

// Sums of the trade files' lines per combination and per strategy (exit reasons, take-profit
// levels, holding times). Memory is fixed: it depends on the grid only.
#pragma once

#include <array>
#include <cstdint>

#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "report/record_lines.hpp"

namespace fennick::report {

inline constexpr int kExitReasonCount = static_cast<int>(kExitReasons.size());
// Slots for the take-profit levels a trade reaches: 0 to 3.
inline constexpr int kTpLevelCount = kTakeProfitLevels + 1;

struct ComboTrades {
  std::int64_t trades = 0;
  double roiSum = 0;     // realized ROI added trade by trade in reading order
  double grossGain = 0;  // sum of the positive realized ROIs
  double grossLoss = 0;  // sum of the negative realized ROIs, as a positive number
  std::int64_t holdBarsSum = 0;
};

struct ReasonStats {
  std::int64_t trades = 0;
  double roiSum = 0;
};

// Holding times are counted bar by bar up to this many bars; longer ones share one slot.
inline constexpr int kHoldSlots = 1024;

struct HoldCounts {
  std::array<std::int64_t, kHoldSlots + 1> byBars{};  // the last slot: kHoldSlots bars or more
  std::int64_t trades = 0;
  std::int64_t barsSum = 0;
  std::int64_t maxBars = 0;
};

class TradeAggregator {
 public:
  void add(const TradeLine& trade);

  std::int64_t trades() const { return trades_; }
  const std::array<ComboTrades, kComboCount>& combos() const { return combos_; }
  const ReasonStats& reason(int strategy, int exitReason) const {
    return reasons_[static_cast<std::size_t>(strategy)][static_cast<std::size_t>(exitReason)];
  }
  std::int64_t tpLevel(int strategy, int hits) const {
    return tpLevels_[static_cast<std::size_t>(strategy)][static_cast<std::size_t>(hits)];
  }
  const HoldCounts& hold(int strategy) const { return hold_[static_cast<std::size_t>(strategy)]; }

 private:
  std::int64_t trades_ = 0;
  std::array<ComboTrades, kComboCount> combos_{};
  std::array<std::array<ReasonStats, kExitReasonCount>, kStrategyCount> reasons_{};
  std::array<std::array<std::int64_t, kTpLevelCount>, kStrategyCount> tpLevels_{};
  std::array<HoldCounts, kStrategyCount> hold_{};
};

}  // namespace fennick::report

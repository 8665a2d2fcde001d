// The strategies of the sweep, one row each: the name written into rows and trade lines, the side
// it trades, its entry filter, its risk levels and whether the refined long rules of its bar size
// govern it. The simulator reads the row; the sweep and the report walk the table in its order,
// which is the order rows are written in. A name that is not in the table names no strategy.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/vocabulary.hpp"

namespace fennick {

enum class Strategy : std::uint8_t { BaselineLong, RefinedLong, Short };

// What a bar must show before its score is compared with the threshold (sim/entry.cpp).
enum class EntryFilter : std::uint8_t {
  Crossing,         // the histogram turns through zero at an extreme RSI, for the row's side
  CrossingInTrend,  // the same, with the 20-period EMA at least 99.5 % of the 50-period EMA
};

// ROI levels of a position (sim/position.cpp): the stop, the take-profit ladder and the
// cumulative share of the position closed at each of its steps.
struct RiskLevels {
  double stop = 0;
  std::array<double, kTakeProfitLevels> tp{};
  std::array<double, kTakeProfitLevels> cum{};
};

inline constexpr RiskLevels kStandardRisk{10, {10, 15, 20}, {0.34, 0.67, 1}};

struct StrategyRow {
  Strategy id;
  std::string_view name;  // written into rows and trade lines
  Side side;
  EntryFilter filter;
  RiskLevels risk;
  // The bar size's refined long rules (sim/interval.cpp) apply: its gate decides which
  // thresholds trade at all, and its stop, break-even lock and time stop replace the standard
  // stop for a long position.
  bool intervalRules;
};

inline constexpr std::array<StrategyRow, 3> kStrategies{{
    {Strategy::BaselineLong, "strategy1_baseline", Side::Long, EntryFilter::Crossing, kStandardRisk,
     false},
    {Strategy::RefinedLong, "strategy1_refined", Side::Long, EntryFilter::CrossingInTrend,
     kStandardRisk, true},
    {Strategy::Short, "strategy2_baseline", Side::Short, EntryFilter::Crossing, kStandardRisk,
     false},
}};

inline constexpr int kStrategyCount = static_cast<int>(kStrategies.size());

// The table is indexed by Strategy.
inline constexpr bool strategiesInOrder() {
  for (std::size_t i = 0; i < kStrategies.size(); ++i) {
    if (static_cast<std::size_t>(kStrategies[i].id) != i) return false;
  }
  return true;
}
static_assert(strategiesInOrder(), "kStrategies must list each Strategy at its own index");

inline constexpr const StrategyRow& strategyRow(Strategy s) {
  return kStrategies[static_cast<std::size_t>(s)];
}

inline constexpr int strategyIndex(Strategy s) {
  return static_cast<int>(s);
}

// The strategy of a name, compared whole and case-sensitive; nothing for any other text.
inline constexpr std::optional<Strategy> strategyNamed(std::string_view name) {
  for (const StrategyRow& row : kStrategies) {
    if (row.name == name) return row.id;
  }
  return std::nullopt;
}

}  // namespace fennick

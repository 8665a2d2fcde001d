// The fixed sweep grid: interval labels with their exchange bar codes and bar lengths,
// thresholds and strategies (format/strategies.hpp), and the positions the report keys its
// tables by.
// Nothing on the command line changes it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "format/strategies.hpp"

namespace fennick {

struct IntervalBar {
  std::string_view label;  // written into rows and trade lines
  std::string_view bar;    // sent to the exchange
  std::int64_t ms;         // open time of one bar to the next
};

inline constexpr std::array<IntervalBar, 7> kIntervals{{
    {"1m", "1m", 60000},
    {"3m", "3m", 180000},
    {"5m", "5m", 300000},
    {"15m", "15m", 900000},
    {"30m", "30m", 1800000},
    {"1h", "1H", 3600000},
    {"2h", "2H", 7200000},
}};

inline constexpr std::array<double, 8> kThresholds{0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5};

inline constexpr int kCandleLimit = 300;

inline constexpr int kIntervalCount = static_cast<int>(kIntervals.size());
inline constexpr int kThresholdCount = static_cast<int>(kThresholds.size());
inline constexpr int kComboCount = kStrategyCount * kIntervalCount * kThresholdCount;

// One combination; the flat index orders them strategy first, then interval, then threshold,
// which is the order the sweep writes them in.
struct ComboId {
  int strategy = 0;
  int interval = 0;
  int threshold = 0;

  bool operator==(const ComboId&) const = default;
};

inline constexpr int comboIndex(ComboId id) {
  return (id.strategy * kIntervalCount + id.interval) * kThresholdCount + id.threshold;
}

inline constexpr ComboId comboAt(int index) {
  return {index / (kIntervalCount * kThresholdCount), (index / kThresholdCount) % kIntervalCount,
          index % kThresholdCount};
}

inline std::optional<int> strategyIndex(std::string_view name) {
  const std::optional<Strategy> s = strategyNamed(name);
  if (!s) return std::nullopt;
  return strategyIndex(*s);
}

inline std::optional<int> intervalIndex(std::string_view label) {
  for (int i = 0; i < kIntervalCount; ++i) {
    if (kIntervals[static_cast<std::size_t>(i)].label == label) return i;
  }
  return std::nullopt;
}

// Thresholds are matched exactly: the sweep writes them as the shortest text of the grid value.
inline std::optional<int> thresholdIndex(double value) {
  for (int i = 0; i < kThresholdCount; ++i) {
    if (kThresholds[static_cast<std::size_t>(i)] == value) return i;
  }
  return std::nullopt;
}

inline std::string_view strategyName(int index) {
  return kStrategies[static_cast<std::size_t>(index)].name;
}
inline std::string_view intervalLabel(int index) {
  return kIntervals[static_cast<std::size_t>(index)].label;
}
inline double thresholdValue(int index) {
  return kThresholds[static_cast<std::size_t>(index)];
}

}  // namespace fennick

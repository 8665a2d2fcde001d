// Positions of strategies, interval labels and thresholds in the sweep grid, and the flat index
// of one combination (strategy x interval x threshold) that the report's tables are keyed by.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "grid.hpp"

namespace fennick::report {

inline constexpr int kStrategyCount = static_cast<int>(kStrategies.size());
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
  for (int i = 0; i < kStrategyCount; ++i) {
    if (kStrategies[static_cast<std::size_t>(i)] == name) return i;
  }
  return std::nullopt;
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
  return kStrategies[static_cast<std::size_t>(index)];
}
inline std::string_view intervalLabel(int index) {
  return kIntervals[static_cast<std::size_t>(index)].label;
}
inline double thresholdValue(int index) {
  return kThresholds[static_cast<std::size_t>(index)];
}

}  // namespace fennick::report

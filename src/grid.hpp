// The fixed sweep grid: interval labels with their exchange bar codes, thresholds, strategies.
// Nothing on the command line changes it.
#pragma once

#include <array>
#include <string_view>

namespace fennick {

struct IntervalBar {
  std::string_view label;  // written into rows and trade lines
  std::string_view bar;    // sent to the exchange
};

inline constexpr std::array<IntervalBar, 7> kIntervals{{
    {"1m", "1m"},
    {"3m", "3m"},
    {"5m", "5m"},
    {"15m", "15m"},
    {"30m", "30m"},
    {"1h", "1H"},
    {"2h", "2H"},
}};

inline constexpr std::array<double, 8> kThresholds{0.05, 0.1, 0.15, 0.2, 0.25, 0.3, 0.4, 0.5};

inline constexpr std::array<std::string_view, 3> kStrategies{
    "strategy1_baseline", "strategy1_refined", "strategy2_baseline"};

inline constexpr int kCandleLimit = 300;

}  // namespace fennick

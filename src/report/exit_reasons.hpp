// The reasons a simulated trade closes, as the trade file names them, and the take-profit
// levels a trade can reach.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace fennick::report {

inline constexpr std::array<std::string_view, 5> kExitReasons{
    "tp_full", "stop_loss", "break_even_lock", "time_stop", "end_of_window"};
inline constexpr int kExitReasonCount = static_cast<int>(kExitReasons.size());

// A trade reaches 0 to 3 take-profit levels.
inline constexpr int kTpLevelCount = 4;

inline std::optional<int> exitReasonIndex(std::string_view reason) {
  for (int i = 0; i < kExitReasonCount; ++i) {
    if (kExitReasons[static_cast<std::size_t>(i)] == reason) return i;
  }
  return std::nullopt;
}

}  // namespace fennick::report

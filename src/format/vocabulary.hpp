// The fixed texts and constants of fennick's output that both programs rely on: the provider,
// the sides and exit reasons of trades, the leverage that every ROI figure is taken at, and the
// take-profit levels a trade can reach.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace fennick {

inline constexpr std::string_view kProvider = "okx_public";

inline constexpr std::string_view kLong = "LONG";
inline constexpr std::string_view kShort = "SHORT";

enum class Side : unsigned char { Long, Short };

inline constexpr std::string_view sideText(Side s) {
  return s == Side::Long ? kLong : kShort;
}

// Every ROI figure is a percentage at this leverage: (price / entry - 1) x 5 x 100 for a long.
inline constexpr double kLeverage = 5;

enum class Exit { TpFull, StopLoss, BreakEvenLock, TimeStop, EndOfWindow };

// Indexed by Exit.
inline constexpr std::array<std::string_view, 5> kExitReasons{
    "tp_full", "stop_loss", "break_even_lock", "time_stop", "end_of_window"};

inline constexpr std::string_view exitReasonText(Exit r) {
  return kExitReasons[static_cast<std::size_t>(r)];
}

inline std::optional<Exit> exitOf(std::string_view text) {
  for (std::size_t i = 0; i < kExitReasons.size(); ++i) {
    if (kExitReasons[i] == text) return static_cast<Exit>(i);
  }
  return std::nullopt;
}

// A trade reaches 0 to 3 take-profit levels.
inline constexpr int kTakeProfitLevels = 3;

}  // namespace fennick

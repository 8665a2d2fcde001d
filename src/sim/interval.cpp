// Interval detection from the first two open times and the per-label refined long parameters.
// Everything here is a plain lookup or one floating-point division; nothing can fail.
#include "sim/interval.hpp"

#include <array>
#include <limits>

namespace fennick::sim {

namespace {

struct Spacing {
  std::int64_t ms;
  std::string_view label;
};

constexpr std::array<Spacing, 7> kSpacings{{
    {60000, "1m"},
    {180000, "3m"},
    {300000, "5m"},
    {900000, "15m"},
    {1800000, "30m"},
    {3600000, "1h"},
    {7200000, "2h"},
}};

// Open time of candle 1 minus that of candle 0, or 0 for fewer than two candles. A difference
// beyond the 64-bit range saturates instead of wrapping, so it keeps its sign.
std::int64_t firstSpacing(std::span<const Candle> c) {
  if (c.size() < 2) return 0;
  std::int64_t barMs = 0;
  if (__builtin_sub_overflow(c[1].OpenTime, c[0].OpenTime, &barMs)) {
    return c[1].OpenTime > c[0].OpenTime ? std::numeric_limits<std::int64_t>::max()
                                         : std::numeric_limits<std::int64_t>::min();
  }
  return barMs;
}

double maxHoldHours(std::string_view label) {
  if (label == "1h" || label == "2h") return 72;
  if (label == "30m") return 48;
  if (label == "3m" || label == "5m") return 18;
  if (label == "1m") return 8;
  return 24;
}

}  // namespace

std::string_view detectInterval(std::span<const Candle> c) {
  if (c.size() < 2) return {};
  const std::int64_t barMs = firstSpacing(c);
  for (const Spacing& s : kSpacings) {
    if (s.ms == barMs) return s.label;
  }
  return {};
}

bool allowStrategy1Refined(std::string_view intervalLabel, double th) {
  if (intervalLabel == "1h") return true;
  if (intervalLabel == "3m" || intervalLabel == "5m" || intervalLabel == "30m" ||
      intervalLabel == "2h") {
    return th <= 0.4;
  }
  if (intervalLabel == "1m") return th == 0.25 || th == 0.3;
  return false;
}

double refinedStop(std::string_view intervalLabel) {
  if (intervalLabel == "1m") return 7.5;
  if (intervalLabel == "3m" || intervalLabel == "5m") return 8;
  if (intervalLabel == "30m") return 8.5;
  if (intervalLabel == "1h" || intervalLabel == "2h") return 9;
  return 9;
}

BreakEven refinedBreakEven(std::string_view intervalLabel) {
  if (intervalLabel == "1m") return {2.5, 0.2};
  if (intervalLabel == "3m") return {3.8, 0.4};
  if (intervalLabel == "5m") return {3.4, 0.3};
  if (intervalLabel == "30m") return {4.5, 0.6};
  if (intervalLabel == "1h" || intervalLabel == "2h") return {5, 0.8};
  return {4.5, 0.5};
}

std::int64_t deriveMaxHoldBars(std::span<const Candle> c, std::string_view intervalLabel) {
  if (c.size() < 2) return 0;
  const std::int64_t barMs = firstSpacing(c);
  if (barMs <= 0) return 0;
  const double hours = maxHoldHours(intervalLabel);
  const double bars = hours * 60 * 60 * 1000 / static_cast<double>(barMs);
  auto whole = static_cast<std::int64_t>(bars);  // truncation toward zero
  if (whole < 12) whole = 12;
  return whole;
}

}  // namespace fennick::sim

// Interval detection from the first two open times and the per-label refined long parameters,
// kept in one table. Everything here is a lookup or one floating-point division.
#include "sim/interval.hpp"

#include <array>
#include <limits>

#include "format/grid.hpp"

namespace fennick::sim {

namespace {

// When the refined long strategy trades at a threshold.
enum class Gate { Never, Always, UpTo04, At025Or03 };

// The refined long strategy's parameters per interval label. A label without a row of its own
// (and "15m", where the strategy never trades) gets the defaults of kOtherLabel.
struct RefinedParams {
  std::string_view label;
  Gate gate;
  double stop;
  BreakEven breakEven;
  double maxHoldHours;
};

constexpr RefinedParams kOtherLabel{"", Gate::Never, 9, {4.5, 0.5}, 24};

constexpr std::array<RefinedParams, 6> kRefined{{
    {"1m", Gate::At025Or03, 7.5, {2.5, 0.2}, 8},
    {"3m", Gate::UpTo04, 8, {3.8, 0.4}, 18},
    {"5m", Gate::UpTo04, 8, {3.4, 0.3}, 18},
    {"30m", Gate::UpTo04, 8.5, {4.5, 0.6}, 48},
    {"1h", Gate::Always, 9, {5, 0.8}, 72},
    {"2h", Gate::UpTo04, 9, {5, 0.8}, 72},
}};

const RefinedParams& refinedParams(std::string_view label) {
  for (const RefinedParams& p : kRefined) {
    if (p.label == label) return p;
  }
  return kOtherLabel;
}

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

}  // namespace

std::string_view detectInterval(std::span<const Candle> c) {
  if (c.size() < 2) return {};
  const std::int64_t barMs = firstSpacing(c);
  for (const IntervalBar& iv : kIntervals) {
    if (iv.ms == barMs) return iv.label;
  }
  return {};
}

bool allowStrategy1Refined(std::string_view intervalLabel, double th) {
  switch (refinedParams(intervalLabel).gate) {
    case Gate::Always:
      return true;
    case Gate::UpTo04:
      return th <= 0.4;
    case Gate::At025Or03:
      return th == 0.25 || th == 0.3;
    case Gate::Never:
      return false;
  }
  return false;
}

double refinedStop(std::string_view intervalLabel) {
  return refinedParams(intervalLabel).stop;
}

BreakEven refinedBreakEven(std::string_view intervalLabel) {
  return refinedParams(intervalLabel).breakEven;
}

std::int64_t deriveMaxHoldBars(std::span<const Candle> c, std::string_view intervalLabel) {
  if (c.size() < 2) return 0;
  const std::int64_t barMs = firstSpacing(c);
  if (barMs <= 0) return 0;
  const double hours = refinedParams(intervalLabel).maxHoldHours;
  const double bars = hours * 60 * 60 * 1000 / static_cast<double>(barMs);
  auto whole = static_cast<std::int64_t>(bars);  // truncation toward zero
  if (whole < 12) whole = 12;
  return whole;
}

}  // namespace fennick::sim

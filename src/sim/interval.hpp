// Interval label of a candle series and the refined long strategy's gate and risk levels.
// Labels are compared as whole texts; unknown labels get the defaults noted below.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "market/candle.hpp"

namespace fennick::sim {

// "1m" .. "2h" when the first two open times lie exactly one known bar apart, else "".
// The returned view refers to static storage.
std::string_view detectInterval(std::span<const Candle> c);

// Whether a strategy under the refined long rules trades at this label and threshold.
bool allowStrategy1Refined(std::string_view intervalLabel, double th);

// Stop-loss ROI level of the refined long strategy; 9 for a label without its own row.
double refinedStop(std::string_view intervalLabel);

struct BreakEven {
  double breakEvenArm = 0;    // peak ROI that arms the lock
  double breakEvenFloor = 0;  // worst ROI at or below which an armed lock closes
};

// Break-even lock levels of the refined long strategy; 4.5 and 0.5 for other labels.
BreakEven refinedBreakEven(std::string_view intervalLabel);

// Time stop in bars from the label's holding hours (24 for other labels) and the measured
// spacing of the first two candles; at least 12, and 0 (no time stop) without a usable spacing.
std::int64_t deriveMaxHoldBars(std::span<const Candle> c, std::string_view intervalLabel);

}  // namespace fennick::sim

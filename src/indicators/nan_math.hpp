// NaN-aware max, min and clamp used by the indicator and simulator arithmetic.
// max and min answer NaN when either operand is NaN; clamp lets a NaN through unchanged; a
// defined difference is NaN unless both operands are defined.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

namespace fennick::indicators {

// The placeholder written at every index of a series that holds no value.
inline constexpr double kNaN = std::bit_cast<double>(std::uint64_t{0x7ff8000000000001});

// The larger operand; NaN when either operand is NaN. Of +0 and -0 it answers +0.
inline double nanMax(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return kNaN;
  if (a == b) return std::signbit(a) ? b : a;
  return a > b ? a : b;
}

// The smaller operand; NaN when either operand is NaN. Of +0 and -0 it answers -0.
inline double nanMin(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return kNaN;
  if (a == b) return std::signbit(a) ? a : b;
  return a < b ? a : b;
}

// lo when x < lo, hi when x > hi, and x otherwise (a NaN x comes back as itself).
inline double clamp(double x, double lo, double hi) {
  if (x < lo) return lo;
  if (x > hi) return hi;
  return x;
}

// a - b where both are defined, NaN otherwise.
inline double definedDifference(double a, double b) {
  return std::isnan(a) || std::isnan(b) ? kNaN : a - b;
}

}  // namespace fennick::indicators

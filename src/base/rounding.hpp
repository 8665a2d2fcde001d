// Rounding of output figures to a fixed number of decimals.
// Halves go away from zero, decided on the double product; the sign survives (-0 stays -0).
#pragma once

#include <cmath>

namespace fennick {

inline double roundScaled(double x, double factor) {
  return std::round(x * factor) / factor;
}

inline double round2(double x) {
  return roundScaled(x, 100.0);
}
inline double round4(double x) {
  return roundScaled(x, 10000.0);
}
inline double round6(double x) {
  return roundScaled(x, 1000000.0);
}
inline double roundPrice(double x) {
  return roundScaled(x, 100000000.0);
}

}  // namespace fennick

// Mapping a mean ROI to a colour between the loss colour, the zero colour and the gain colour,
// by straight interpolation of the RGB components.
#include "colour_scale.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

namespace fennick::report {

namespace {

int mix(int from, int to, double t) {
  return static_cast<int>(std::lround(from + (to - from) * t));
}

}  // namespace

double DivergingScale::position(double value) const {
  if (std::isnan(value)) return 0;
  return std::clamp(value / extent_, -1.0, 1.0);
}

Rgb DivergingScale::colour(double value) const {
  const double t = position(value);
  const Rgb end = t < 0 ? kLossColour : kGainColour;
  const double a = std::fabs(t);
  return {mix(kZeroColour.r, end.r, a), mix(kZeroColour.g, end.g, a), mix(kZeroColour.b, end.b, a)};
}

bool DivergingScale::needsLightText(double value) const {
  return std::fabs(position(value)) > 0.55;
}

std::string cssColour(Rgb c) {
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

}  // namespace fennick::report

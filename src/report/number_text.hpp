// How the report writes numbers: fixed two decimals, percentages, thresholds, and a dash for a
// figure that has no value.
#pragma once

#include <cmath>
#include <optional>
#include <string>

#include <fmt/format.h>

namespace fennick::report {

inline std::string fixed(double v, int decimals = 2) {
  if (std::isnan(v)) return "-";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return fmt::format("{:.{}f}", v, decimals);
}

inline std::string fixed(const std::optional<double>& v, int decimals = 2) {
  return v ? fixed(*v, decimals) : "-";
}

// A fraction (0.5) as a percentage with one decimal (50.0%).
inline std::string percent(double fraction) {
  return fixed(fraction * 100, 1) + "%";
}
inline std::string percent(const std::optional<double>& fraction) {
  return fraction ? percent(*fraction) : "-";
}

// The share count / total as a percentage; a dash when the total is 0.
inline std::string share(std::int64_t count, std::int64_t total) {
  if (total <= 0) return "-";
  return percent(static_cast<double>(count) / static_cast<double>(total));
}

// A threshold as the sweep writes it: the shortest text (0.05, 0.1).
inline std::string thresholdText(double v) {
  return fmt::format("{}", v);
}

}  // namespace fennick::report

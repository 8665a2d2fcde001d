// How the report writes numbers and counts: fixed two decimals, percentages, thresholds, a dash
// for a figure that has no value, and counted nouns ("1 run", "2 runs").
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

// Counted nouns for the report's sentences: "1 run", "2 runs", "1 bad line", "3 bad lines".
// Every noun the report counts takes a plain -s plural.
inline std::string counted(std::int64_t n, std::string_view noun) {
  return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s");
}

// For nouns whose plural is not a plain -s.
inline std::string plural(std::int64_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace fennick::report

// Counted nouns for the report's sentences: "1 run", "2 runs", "1 bad line", "3 bad lines".
// Every noun the report counts takes a plain -s plural.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace fennick::report {

inline std::string counted(std::int64_t n, std::string_view noun) {
  return fmt::format("{} {}{}", n, noun, n == 1 ? "" : "s");
}

// For nouns whose plural is not a plain -s.
inline std::string plural(std::int64_t n, std::string_view one, std::string_view many) {
  return fmt::format("{} {}", n, n == 1 ? one : many);
}

}  // namespace fennick::report

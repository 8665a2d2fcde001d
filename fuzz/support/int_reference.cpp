// Reference reading of an integer flag value: the digits are summed in 128 bits and the range
// is checked once at the end.
#include "support/int_reference.hpp"

#include <limits>

namespace fennick::fuzz {
namespace {

int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

}  // namespace

std::optional<std::int64_t> referenceFlagInt(std::string_view s) {
  bool negative = false;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (s.size() >= 2 && s[0] == '0') {
    const char p = s[1];
    if (p == 'x' || p == 'X') {
      base = 16;
    } else if (p == 'o' || p == 'O') {
      base = 8;
    } else if (p == 'b' || p == 'B') {
      base = 2;
    } else {
      base = 8;
      s.remove_prefix(1);  // the leading zero itself is the prefix
    }
    if (base != 8 || p == 'o' || p == 'O') s.remove_prefix(2);
  }
  if (s.empty()) return std::nullopt;
  __int128 magnitude = 0;
  constexpr __int128 kCeiling = __int128{1} << 64;  // stop growing; far beyond the range
  for (char c : s) {
    const int d = digitValue(c);
    if (d >= base) return std::nullopt;
    magnitude = magnitude * base + d;
    if (magnitude > kCeiling) magnitude = kCeiling;
  }
  const __int128 value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int64_t>::min() ||
      value > std::numeric_limits<std::int64_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int64_t>(value);
}

}  // namespace fennick::fuzz

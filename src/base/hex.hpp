// Digits: whether a byte is a decimal one, the value of a hexadecimal one, and the digits to
// write a nibble with.
#pragma once

#include <string_view>

namespace fennick {

inline constexpr std::string_view kHexLower = "0123456789abcdef";
inline constexpr std::string_view kHexUpper = "0123456789ABCDEF";

constexpr bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// 0 to 15 for a hexadecimal digit in either case, -1 for any other byte.
constexpr int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace fennick

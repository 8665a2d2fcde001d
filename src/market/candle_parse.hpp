// Parsing of one candle row: the open time as a base-10 integer and five prices and volume as
// plain decimal numbers. Forms that could yield a non-finite number are refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "market/candle.hpp"

namespace fennick::market {

// Optional sign, one or more digits, nothing else, within the signed 64-bit range.
std::optional<std::int64_t> parseOpenTime(std::string_view s);

// Optional sign, digits with at most one '.' (at least one digit), then optionally 'e' or 'E',
// an optional sign and one or more digits; nothing else. Rounded to the nearest double. A value
// beyond the double range fails; one too small for it becomes zero of its sign, and one in the
// subnormal range keeps its subnormal value.
std::optional<double> parseDecimal(std::string_view s);

// The quick readers of a body's number texts, which stand inside JSON strings. When `s` starts
// with the usual form of an open time (1 to 18 digits) or of a price (an optional sign, at most
// 19 digits with at most one point between digits, exactly held as an integer over a power of
// ten) and a '"' follows it at once, they give its value and the length of its text, which are
// what parseOpenTime and parseDecimal give for that text. Otherwise nothing: the caller then
// reads the string the general way.
template <class T>
struct QuotedNumber {
  T value;
  std::size_t length;
};
std::optional<QuotedNumber<std::int64_t>> quickOpenTime(std::string_view s);
std::optional<QuotedNumber<double>> quickDecimal(std::string_view s);

// Row elements 0 to 5 into a candle; `a` has at least 6 elements, later ones are not read.
// Fails at the first element that does not parse.
std::optional<Candle> parseCandle(std::span<const std::string_view> a);
std::optional<Candle> parseCandle(std::span<const std::string> a);

}  // namespace fennick::market

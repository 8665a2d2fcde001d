// Parsing of one candle row: the open time as a base-10 integer and five prices and volume as
// plain decimal numbers. Forms that could yield a non-finite number are refused.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "market/candle.hpp"
#include "market/short_number.hpp"  // the quick readers of a body's number texts

namespace fennick::market {

// Optional sign, one or more digits, nothing else, within the signed 64-bit range.
std::optional<std::int64_t> parseOpenTime(std::string_view s);

// Optional sign, digits with at most one '.' (at least one digit), then optionally 'e' or 'E',
// an optional sign and one or more digits; nothing else. Rounded to the nearest double. A value
// beyond the double range fails; one too small for it becomes zero of its sign, and one in the
// subnormal range keeps its subnormal value.
std::optional<double> parseDecimal(std::string_view s);

// Row elements 0 to 5 into a candle; `a` has at least 6 elements, later ones are not read.
// Fails at the first element that does not parse.
std::optional<Candle> parseCandle(std::span<const std::string_view> a);
std::optional<Candle> parseCandle(std::span<const std::string> a);

}  // namespace fennick::market

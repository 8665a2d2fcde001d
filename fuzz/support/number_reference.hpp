// Reference readings of the numbers in candle rows, built on the C library's strtoll and strtod,
// for the fuzz targets to hold the candle row parser against.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "market/candle.hpp"

namespace fennick::fuzz {

// [+-]?[0-9]+ within the signed 64-bit range.
std::optional<std::int64_t> referenceOpenTime(std::string_view s);

// [+-]? then digits with at most one '.' and at least one digit, then optionally [eE][+-]?[0-9]+;
// rounded to the nearest double; a value beyond the double range fails, a tiny one rounds to a
// subnormal or to zero of its sign.
std::optional<double> referenceDecimal(std::string_view s);

// Elements 0 to 5 of a row of at least six texts.
std::optional<Candle> referenceCandle(std::span<const std::string> row);

// Bit-for-bit equality, so that 0 and -0 differ.
bool sameBits(double a, double b);
bool sameCandle(const Candle& a, const Candle& b);

}  // namespace fennick::fuzz

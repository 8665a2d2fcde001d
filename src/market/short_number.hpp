// The usual number texts of a candle row, read exactly without the general reader: open times
// of up to 18 digits, and prices whose digits make an integer a double holds exactly. Digits are
// taken eight at a time where eight bytes can be read. Inline, since the quick candle path calls
// these for every number of a body.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/hex.hpp"

namespace fennick::market {

namespace short_number_detail {

constexpr std::array<std::uint64_t, 9> kPowersOfTenInt = {
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of eight digit values in the bytes of `v`, the first (most significant) in the lowest
// byte.
inline std::uint64_t eightDigits(std::uint64_t v) {
  constexpr std::uint64_t kMask = 0x000000FF000000FF;
  constexpr std::uint64_t kMul1 = 100 + (1000000ULL << 32);
  constexpr std::uint64_t kMul2 = 1 + (10000ULL << 32);
  v = (v * 10) + (v >> 8);
  return (((v & kMask) * kMul1) + (((v >> 16) & kMask) * kMul2)) >> 32;
}

// The run of digits at `p` appended to `w` (w * 10^n + the run's value; it wraps beyond 2^64,
// which callers refuse by the run's length): where the run ends.
inline const char* readDigits(const char* p, const char* const end, std::uint64_t& w) {
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 8) {
      std::uint64_t chunk = 0;
      std::memcpy(&chunk, p, 8);
      // Digit bytes become 0..9; the first other byte gets its high bit set in `stop`. Borrows
      // and carries only run from that byte on, into bytes that are not used.
      const std::uint64_t d = chunk - 0x3030303030303030ULL;
      const std::uint64_t stop = (d | (d + 0x7676767676767676ULL)) & 0x8080808080808080ULL;
      const int n = stop == 0 ? 8 : std::countr_zero(stop) / 8;
      if (n == 0) return p;
      // Shifting the n digits to the top leaves zeros, leading zeros, in front of them.
      w = w * kPowersOfTenInt[static_cast<std::size_t>(n)] + eightDigits(d << (8 * (8 - n)));
      p += n;
      if (n < 8) return p;
    }
  }
  while (p != end && isDigit(*p)) w = w * 10 + static_cast<std::uint64_t>(*p++ - '0');
  return p;
}

// The exact powers of ten a double holds: 10^0 .. 10^22.
constexpr std::array<double, 23> kExactPowersOfTen = [] {
  std::array<double, 23> t{};
  double p = 1;
  for (double& v : t) {
    v = p;
    p *= 10;
  }
  return t;
}();

constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;

}  // namespace short_number_detail

// The usual text of an exchange price: an optional sign, digits, and optionally a point followed
// by digits, with at most 19 digits in all. When the digits as one integer w fit a double exactly
// (w <= 2^53) and the fraction has at most 22 digits, w / 10^fraction is one correctly rounded
// division of two exact doubles, which is the correctly rounded value of the text. Reads that
// form from the start of [p, end) and sets `v`: where it stops, or null when what stands there
// is not that form or lies beyond those bounds (the general reader's business).
inline const char* shortDecimal(const char* p, const char* const end, double& v) {
  using namespace short_number_detail;
  bool negative = false;
  if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  const char* const digitsStart = p;
  std::uint64_t w = 0;
  p = readDigits(p, end, w);
  std::size_t digits = static_cast<std::size_t>(p - digitsStart);
  if (digits == 0) return nullptr;
  std::size_t fraction = 0;
  if (p != end && *p == '.') {
    const char* const fractionStart = ++p;
    p = readDigits(p, end, w);
    fraction = static_cast<std::size_t>(p - fractionStart);
    if (fraction == 0) return nullptr;
    digits += fraction;
  }
  if (digits > 19 || w > kExactMantissaLimit || fraction >= kExactPowersOfTen.size()) {
    return nullptr;
  }
  v = static_cast<double>(w) / kExactPowersOfTen[fraction];
  if (negative) v = -v;
  return p;
}

// Up to 18 plain digits, which cannot leave the range, read at once from the start of
// [p, end): where they stop, or null when there are none or more than 18.
inline const char* shortOpenTime(const char* p, const char* const end, std::int64_t& v) {
  std::uint64_t w = 0;
  const char* const stop = short_number_detail::readDigits(p, end, w);
  if (stop == p || stop - p > 18) return nullptr;
  v = static_cast<std::int64_t>(w);
  return stop;
}

// The quick readers of a body's number texts, which stand inside JSON strings. When `s` starts
// with the usual form of an open time or of a price and a '"' follows it at once, they give its
// value and the length of its text, which are what parseOpenTime and parseDecimal give for that
// text. Otherwise nothing: the caller then reads the string the general way.
template <class T>
struct QuotedNumber {
  T value;
  std::size_t length;
};

namespace short_number_detail {

template <class T, class Read>
std::optional<QuotedNumber<T>> beforeQuote(std::string_view s, Read read) {
  const char* const end = s.data() + s.size();
  T v{};
  const char* const stop = read(s.data(), end, v);
  if (stop == nullptr || stop == end || *stop != '"') return std::nullopt;
  return QuotedNumber<T>{v, static_cast<std::size_t>(stop - s.data())};
}

}  // namespace short_number_detail

inline std::optional<QuotedNumber<std::int64_t>> quickOpenTime(std::string_view s) {
  return short_number_detail::beforeQuote<std::int64_t>(s, shortOpenTime);
}

inline std::optional<QuotedNumber<double>> quickDecimal(std::string_view s) {
  return short_number_detail::beforeQuote<double>(s, shortDecimal);
}

}  // namespace fennick::market

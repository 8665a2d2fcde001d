// Parsing of one candle row: the open time as a base-10 integer and five prices and volume as
// plain decimal numbers. Forms that could yield a non-finite number are refused.
#include "market/candle_parse.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "base/hex.hpp"
#include "market/short_number.hpp"

namespace fennick::market {
namespace {

// Where the first significant digit of a valid decimal text stands, as a power of ten:
// "123" → 2, "0.05" → -2, "1e-400" → -400. Only called for texts with a nonzero digit.
std::int64_t leadingPower(std::string_view s) {
  std::size_t i = 0;
  if (s[i] == '+' || s[i] == '-') ++i;
  std::int64_t intDigits = 0;  // digits before the point, leading zeros excluded
  std::int64_t zerosAfterPoint = 0;
  bool seenNonzero = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    if (s[i] != '0') seenNonzero = true;
    if (seenNonzero) ++intDigits;
  }
  if (i < s.size() && s[i] == '.') {
    for (++i; i < s.size() && isDigit(s[i]); ++i) {
      if (s[i] != '0') {
        seenNonzero = true;
        break;
      }
      if (!seenNonzero) ++zerosAfterPoint;
    }
    while (i < s.size() && isDigit(s[i])) ++i;
  }
  std::int64_t exp = 0;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (s[i] == '+' || s[i] == '-') neg = s[i++] == '-';
    constexpr std::int64_t kCap = std::int64_t{1} << 40;  // far beyond any double exponent
    for (; i < s.size(); ++i) exp = std::min(kCap, exp * 10 + (s[i] - '0'));
    if (neg) exp = -exp;
  }
  const std::int64_t power = intDigits > 0 ? intDigits - 1 : -(zerosAfterPoint + 1);
  return power + exp;
}

std::optional<double> exactShortDecimal(std::string_view s) {
  const char* const end = s.data() + s.size();
  double v = 0;
  const char* const stop = shortDecimal(s.data(), end, v);
  if (stop == nullptr || stop != end) return std::nullopt;
  return v;
}

bool hasNonzeroMantissaDigit(std::string_view s) {
  for (char c : s) {
    if (c == 'e' || c == 'E') break;
    if (c >= '1' && c <= '9') return true;
  }
  return false;
}

}  // namespace

std::optional<std::int64_t> parseOpenTime(std::string_view s) {
  std::int64_t quick = 0;
  const char* const stop = shortOpenTime(s.data(), s.data() + s.size(), quick);
  if (stop != nullptr && stop == s.data() + s.size()) return quick;
  // from_chars takes a '-' but no '+'; a '+' must be followed by a digit.
  if (!s.empty() && s.front() == '+') {
    s.remove_prefix(1);
    if (s.empty() || !isDigit(s.front())) return std::nullopt;
  }
  if (s.empty() || (s.front() != '-' && !isDigit(s.front()))) return std::nullopt;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, 10);
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::optional<double> parseDecimal(std::string_view s) {
  if (auto v = exactShortDecimal(s)) return v;
  // from_chars (general format) reads an optional '-', then either the words for infinity and
  // not-a-number or digits with an optional point and exponent; it takes no '+' and no hex
  // prefix. Requiring a digit or a point after the sign leaves only the plain decimal form,
  // and requiring the whole text to be read refuses "1e", "0x1" and the like.
  const bool negative = !s.empty() && s.front() == '-';
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  const std::size_t lead = negative ? 1 : 0;
  if (s.size() <= lead || !(isDigit(s[lead]) || s[lead] == '.')) return std::nullopt;
  double v = 0;
  const auto [end, ec] =
      std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
  if (end != s.data() + s.size()) return std::nullopt;
  if (ec == std::errc()) return v;
  if (ec == std::errc::result_out_of_range && hasNonzeroMantissaDigit(s) && leadingPower(s) < 0) {
    return negative ? -0.0 : 0.0;  // below half the smallest subnormal: rounds to zero
  }
  return std::nullopt;
}

std::optional<Candle> parseCandle(std::span<const std::string_view> a) {
  Candle c;
  auto t = parseOpenTime(a[0]);
  if (!t) return std::nullopt;
  c.OpenTime = *t;
  double* const fields[] = {&c.Open, &c.High, &c.Low, &c.Close, &c.Volume};
  for (std::size_t i = 0; i < 5; ++i) {
    auto v = parseDecimal(a[i + 1]);
    if (!v) return std::nullopt;
    *fields[i] = *v;
  }
  return c;
}

std::optional<Candle> parseCandle(std::span<const std::string> a) {
  const std::string_view views[] = {a[0], a[1], a[2], a[3], a[4], a[5]};
  return parseCandle(std::span<const std::string_view>(views));
}

}  // namespace fennick::market

// Reference readings of the numbers in candle rows, built on the C library's strtoll and strtod,
// for the fuzz targets to hold the candle row parser against.
#include "support/number_reference.hpp"

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace fennick::fuzz {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Counts the digits from i on, 0 at the end of the text. Both readers use it to settle the grammar
// before the C library sees the text.
std::size_t digitRun(std::string_view s, std::size_t i) {
  std::size_t n = 0;
  while (i + n < s.size() && isDigit(s[i + n])) ++n;
  return n;
}

}  // namespace

std::optional<std::int64_t> referenceOpenTime(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t digits = digitRun(s, i);
  // strtoll alone would skip leading spaces and stop quietly at a foreign character; here "12a"
  // fails because 0 + 2 is not 3.
  if (digits == 0 || i + digits != s.size()) return std::nullopt;
  const std::string text(s);
  // strtoll leaves errno alone on success, so an old ERANGE would reject a good value.
  errno = 0;
  const long long v = std::strtoll(text.c_str(), nullptr, 10);
  if (errno == ERANGE) return std::nullopt;
  return static_cast<std::int64_t>(v);
}

std::optional<double> referenceDecimal(std::string_view s) {
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  const std::size_t intDigits = digitRun(s, i);
  i += intDigits;
  std::size_t fracDigits = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fracDigits = digitRun(s, i);
    i += fracDigits;
  }
  // "5." and ".5" pass with one digit each; "." and "+" have none.
  if (intDigits + fracDigits == 0) return std::nullopt;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    const std::size_t expDigits = digitRun(s, i);
    // strtod would read "1e+" as 1 and ignore the rest.
    if (expDigits == 0) return std::nullopt;
    i += expDigits;
  }
  if (i != s.size()) return std::nullopt;
  const std::string text(s);
  const double v = std::strtod(text.c_str(), nullptr);  // the "C" locale: '.' is the point
  // Only overflow fails, as with 1e999; errno is not consulted, since underflow may set it too.
  if (std::isinf(v)) return std::nullopt;
  return v;
}

std::optional<Candle> referenceCandle(std::span<const std::string> row) {
  Candle c;
  const auto t = referenceOpenTime(row[0]);
  if (!t) return std::nullopt;
  c.OpenTime = *t;
  // In row order: k = 0 reads row[1] into Open, k = 4 reads row[5] into Volume.
  double* const fields[] = {&c.Open, &c.High, &c.Low, &c.Close, &c.Volume};
  for (std::size_t k = 0; k < 5; ++k) {
    const auto v = referenceDecimal(row[k + 1]);
    if (!v) return std::nullopt;
    *fields[k] = *v;
  }
  return c;
}

// Unlike ==, this also finds a NaN equal to one with the same bits.
bool sameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

bool sameCandle(const Candle& a, const Candle& b) {
  return a.OpenTime == b.OpenTime && sameBits(a.Open, b.Open) && sameBits(a.High, b.High) &&
         sameBits(a.Low, b.Low) && sameBits(a.Close, b.Close) && sameBits(a.Volume, b.Volume);
}

}  // namespace fennick::fuzz

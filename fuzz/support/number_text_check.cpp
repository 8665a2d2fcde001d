// Checks of the JSON writer's number texts against the C library's strtod and printf and
// against the JSON reader.
#include "support/number_text_check.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/check.hpp"
#include "support/number_reference.hpp"

namespace fennick::fuzz {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

bool allDigits(std::string_view s) {
  for (char c : s) {
    if (!isDigit(c)) return false;
  }
  return !s.empty();
}

// -?(0|[1-9][0-9]*)(\.[0-9]*[1-9])?
bool isPlainForm(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  const std::size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  if (!allDigits(whole) || (whole.size() > 1 && whole.front() == '0')) return false;
  if (dot == std::string_view::npos) return true;
  const std::string_view frac = s.substr(dot + 1);
  return allDigits(frac) && frac.back() != '0';
}

// -?[1-9](\.[0-9]*[1-9])?e(-[1-9][0-9]*|\+[0-9][0-9]+), no needless leading zero in the exponent
bool isExponentForm(std::string_view s) {
  if (!s.empty() && s.front() == '-') s.remove_prefix(1);
  const std::size_t e = s.find('e');
  if (e == std::string_view::npos) return false;
  const std::string_view mantissa = s.substr(0, e);
  if (mantissa.empty() || mantissa.front() < '1' || mantissa.front() > '9') return false;
  if (mantissa.size() > 1) {
    const std::string_view frac = mantissa.substr(1);
    if (frac.front() != '.' || !allDigits(frac.substr(1)) || frac.back() == '0') return false;
  }
  const std::string_view exponent = s.substr(e + 1);
  if (exponent.size() < 2 || (exponent.front() != '+' && exponent.front() != '-')) return false;
  const std::string_view digits = exponent.substr(1);
  if (!allDigits(digits)) return false;
  if (exponent.front() == '-') return digits.front() != '0';
  return digits.size() >= 2 && (digits.size() == 2 || digits.front() != '0');
}

// The significant digits of a number text: no sign, point, exponent, leading or trailing zeros.
std::string significantDigits(std::string_view s) {
  std::string digits;
  for (char c : s.substr(0, s.find('e'))) {
    if (isDigit(c)) digits += c;
  }
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "";
  digits.erase(0, first);
  digits.erase(digits.find_last_not_of('0') + 1);
  return digits;
}

}  // namespace

void checkNumberText(double v, std::string_view text) {
  const std::string t(text);
  if (v == 0) {
    check(t == (std::signbit(v) ? "-0" : "0"), "zero is written 0 or -0", t);
    return;
  }
  char* end = nullptr;
  const double back = std::strtod(t.c_str(), &end);
  check(end == t.c_str() + t.size(), "number text is read whole by strtod", t);
  check(sameBits(back, v), "number text reads back as the same double", t);

  const nlohmann::json parsed = nlohmann::json::parse(t, nullptr, /*allow_exceptions=*/false);
  check(parsed.is_number(), "number text is a JSON number", t);
  check(parsed.get<double>() == v, "JSON reader reads the number text as the same value", t);

  const double magnitude = std::fabs(v);
  const bool plain = magnitude >= 1e-6 && magnitude < 1e21;
  check(plain ? isPlainForm(t) : isExponentForm(t),
        plain ? "plain notation between 1e-6 and 1e21" : "exponent notation outside", t);

  // Shortest: no text with one significant digit fewer reads back as v. The candidate nearest
  // to v with that many digits is the one printf gives.
  const std::string digits = significantDigits(t);
  if (digits.size() > 1) {
    char shorter[64];
    std::snprintf(shorter, sizeof shorter, "%.*e", static_cast<int>(digits.size()) - 2, v);
    check(!sameBits(std::strtod(shorter, nullptr), v), "number text is the shortest",
          t + " vs " + shorter);
  }
}

}  // namespace fennick::fuzz

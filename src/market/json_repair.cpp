// Replacing invalid UTF-8 and unpaired surrogate escapes inside the strings of a JSON text.
// One pass tracks whether it is inside a string; the copy is made only at the first repair.
#include "market/json_repair.hpp"

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace fennick::market {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The code unit of a \uXXXX escape at `at` (the backslash), or -1 when there is none.
long escapedUnit(std::string_view s, std::size_t at) {
  if (s.size() - at < 6 || s[at] != '\\' || s[at + 1] != 'u') return -1;
  long unit = 0;
  for (std::size_t k = 2; k < 6; ++k) {
    const int v = hexValue(s[at + k]);
    if (v < 0) return -1;
    unit = unit * 16 + v;
  }
  return unit;
}

bool isHigh(long unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLow(long unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

}  // namespace

std::optional<std::string> repairJsonStrings(std::string_view body) {
  std::optional<std::string> out;
  std::size_t copied = 0;  // body[copied, i) is still to be appended to `out`
  auto replace = [&](std::size_t at, std::size_t length, std::string_view with) {
    if (!out) out.emplace().reserve(body.size() + 16);
    out->append(body.substr(copied, at - copied));
    out->append(with);
    copied = at + length;
  };
  bool inString = false;
  std::size_t i = 0;
  while (i < body.size()) {
    const auto c = static_cast<unsigned char>(body[i]);
    if (!inString) {
      if (c == '"') inString = true;
      ++i;
      continue;
    }
    if (c == '"') {
      inString = false;
      ++i;
    } else if (c == '\\') {
      const long unit = escapedUnit(body, i);
      if (isHigh(unit) && isLow(escapedUnit(body, i + 6))) {
        i += 12;  // a whole pair
      } else if (isHigh(unit) || isLow(unit)) {
        replace(i, 6, "\\ufffd");
        i += 6;
      } else {
        i += (i + 1 < body.size()) ? 2 : 1;  // any other escape: the reader judges it
      }
    } else if (c < 0x80) {
      ++i;
    } else {
      const CodePoint cp = decodeAt(body, i);
      if (!cp.valid) replace(i, 1, kReplacement);
      i += cp.length;
    }
  }
  if (out) out->append(body.substr(copied));
  return out;
}

}  // namespace fennick::market

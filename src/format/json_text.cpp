// JSON text primitives for fennick's output: quoted strings, floats and integers.
// Built on std::to_chars; the layout of the digits is done here.
#include "format/json_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace fennick {

namespace {

// Always writes four hex digits from the low 16 bits of `code`; higher bits are masked off, so a
// code point above U+FFFF cannot be passed here.
void appendUnicodeEscape(std::string& out, unsigned code) {
  out += "\\u";
  out += kHexLower[(code >> 12) & 0xF];
  out += kHexLower[(code >> 8) & 0xF];
  out += kHexLower[(code >> 4) & 0xF];
  out += kHexLower[code & 0xF];
}

// True for the ASCII bytes that are written as they are: one look-up per byte.
constexpr std::array<bool, 256> kPlainAscii = [] {
  // Starts all false, and the loop stops before 0x80, so control bytes and every byte of a
  // multi-byte sequence end a plain run.
  std::array<bool, 256> t{};
  for (int c = 0x20; c < 0x80; ++c) {
    t[static_cast<std::size_t>(c)] = c != '"' && c != '\\' && c != '<' && c != '>' && c != '&';
  }
  return t;
}();

bool isPlainAscii(unsigned char c) {
  return kPlainAscii[c];
}

}  // namespace

// Alternates between copying a plain run and handling the one character that ended it. `s` must
// not view `out`, whose buffer may move as it grows.
void appendJsonString(std::string& out, std::string_view s) {
  out += '"';
  std::size_t i = 0;
  while (i < s.size()) {
    // Copy a run of bytes that need no attention in one piece.
    std::size_t runEnd = i;
    while (runEnd < s.size() && isPlainAscii(static_cast<unsigned char>(s[runEnd]))) ++runEnd;
    out.append(s.substr(i, runEnd - i));
    i = runEnd;
    // The run may have reached the end of `s`, where s[i] below would be out of range.
    if (i == s.size()) break;

    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      switch (c) {
        case '"':
          out += "\\\"";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\b':
          out += "\\b";
          break;
        case '\f':
          out += "\\f";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          appendUnicodeEscape(out, c);
          break;  // other controls and < > &
      }
      ++i;
      continue;
    }
    const CodePoint cp = decodeAt(s, i);
    const std::size_t length = cp.length;
    if (!cp.valid) {
      appendUnicodeEscape(out, 0xFFFD);
      ++i;
      continue;
    }
    // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
    if (length == 3 && c == 0xE2 && static_cast<unsigned char>(s[i + 1]) == 0x80) {
      const auto third = static_cast<unsigned char>(s[i + 2]);
      if (third == 0xA8 || third == 0xA9) {
        appendUnicodeEscape(out, third == 0xA8 ? 0x2028 : 0x2029);
        i += 3;
        continue;
      }
    }
    out.append(s.substr(i, length));
    i += length;
  }
  out += '"';
}

// Takes the shortest digits and the decimal exponent from to_chars, then places the point itself.
// Both failure returns come before the first append, so `out` is then unchanged.
bool appendJsonNumber(std::string& out, double v) {
  if (!std::isfinite(v)) return false;
  // Zero is below 1e-6 and would otherwise take the exponent branch; the comparison also holds for
  // -0.0, hence signbit.
  if (v == 0) {
    out += std::signbit(v) ? "-0" : "0";
    return true;
  }

  // Shortest round-trip digits in the form [-]d[.ddd]e(+|-)dd.
  std::array<char, 40> sci{};
  const auto [sciEnd, ec] = std::to_chars(sci.data(), sci.data() + sci.size(), std::fabs(v),
                                          std::chars_format::scientific);
  if (ec != std::errc{}) return false;  // cannot happen: the buffer fits any double
  const std::string_view text(sci.data(), static_cast<std::size_t>(sciEnd - sci.data()));
  const std::size_t ePos = text.find('e');

  // The significant digits without the point: 1234.5 arrives as 1.2345e+03 and leaves "12345" with
  // exponent 3.
  std::array<char, 24> digitBuf{};
  std::size_t digitCount = 0;
  for (std::size_t k = 0; k < ePos; ++k) {
    if (text[k] != '.') digitBuf[digitCount++] = text[k];
  }
  const std::string_view digits(digitBuf.data(), digitCount);

  const bool negativeExponent = text[ePos + 1] == '-';
  int exponentMagnitude = 0;
  // Skips the 'e' and the sign, since from_chars does not accept a '+'.
  std::from_chars(text.data() + ePos + 2, text.data() + text.size(), exponentMagnitude);
  const int exponent = negativeExponent ? -exponentMagnitude : exponentMagnitude;

  if (std::signbit(v)) out += '-';
  const double magnitude = std::fabs(v);
  if (magnitude < 1e-6 || magnitude >= 1e21) {
    out += digits.front();
    if (digits.size() > 1) {
      out += '.';
      out.append(digits.substr(1));
    }
    out += 'e';
    out += negativeExponent ? '-' : '+';
    if (!negativeExponent && exponentMagnitude < 10) out += '0';
    // Writes the parsed number, not to_chars' padded text, so e-07 becomes e-7.
    appendJsonInt(out, exponentMagnitude);
  } else if (exponent < 0) {
    out += "0.";
    // For 0.00123 the digits are "123" and the exponent is -3, so two zeros follow the point.
    out.append(static_cast<std::size_t>(-exponent - 1), '0');
    out.append(digits);
  } else {
    // Count of digits before the point. With exponent 3 it is 4: "15" is padded to 1500, while
    // "12345" is split into 1234.5.
    const auto integerLength = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= integerLength) {
      out.append(digits);
      out.append(integerLength - digits.size(), '0');
    } else {
      out.append(digits.substr(0, integerLength));
      out += '.';
      out.append(digits.substr(integerLength));
    }
  }
  return true;
}

void appendJsonInt(std::string& out, std::int64_t v) {
  std::array<char, 24> buf{};
  // to_chars writes the minus sign itself, so the smallest 64-bit value needs no negation that
  // would overflow.
  const auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), v);
  out.append(buf.data(), static_cast<std::size_t>(end - buf.data()));
  (void)ec;  // 24 bytes hold every 64-bit integer
}

}  // namespace fennick

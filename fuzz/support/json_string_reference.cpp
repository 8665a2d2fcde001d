// Reference of the JSON writer's text rules. The UTF-8 reading decodes each sequence by its bit
// pattern and then rejects what it yields, unlike the writer, which checks byte ranges.
#include "support/json_string_reference.hpp"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace fennick::fuzz {
namespace {

struct Unit {
  std::uint32_t codePoint = 0;
  bool replaced = false;  // an invalid byte
  std::string_view raw;   // the bytes of a valid sequence
};

// The sequence at s[i]: its code point and length, or a replaced byte of length 1.
Unit readUnit(std::string_view s, std::size_t i) {
  const auto b0 = static_cast<std::uint8_t>(s[i]);
  std::size_t n = 0;
  std::uint32_t cp = 0;
  std::uint32_t least = 0;
  if ((b0 & 0x80) == 0) {
    return Unit{b0, false, s.substr(i, 1)};
  } else if ((b0 & 0xE0) == 0xC0) {
    n = 2, cp = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3, cp = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4, cp = b0 & 0x07, least = 0x10000;
  } else {
    return Unit{0xFFFD, true, {}};
  }
  if (i + n > s.size()) return Unit{0xFFFD, true, {}};
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<std::uint8_t>(s[i + k]);
    if ((b & 0xC0) != 0x80) return Unit{0xFFFD, true, {}};
    cp = (cp << 6) | (b & 0x3F);
  }
  const bool overlong = cp < least;
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF) return Unit{0xFFFD, true, {}};
  return Unit{cp, false, s.substr(i, n)};
}

std::vector<Unit> readUnits(std::string_view s) {
  std::vector<Unit> units;
  for (std::size_t i = 0; i < s.size();) {
    const Unit u = readUnit(s, i);
    units.push_back(u);
    i += u.replaced ? 1 : u.raw.size();
  }
  return units;
}

std::string escape(std::uint32_t cp) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(cp));
  return buf;
}

}  // namespace

std::string replaceInvalidUtf8(std::string_view s) {
  std::string out;
  for (const Unit& u : readUnits(s)) {
    if (u.replaced) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(u.raw);
    }
  }
  return out;
}

std::string referenceJsonString(std::string_view s) {
  std::string out = "\"";
  for (const Unit& u : readUnits(s)) {
    if (u.replaced) {
      out += escape(0xFFFD);
      continue;
    }
    switch (u.codePoint) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0D:
        out += "\\r";
        break;
      case 0x09:
        out += "\\t";
        break;
      case '<':
      case '>':
      case '&':
      case 0x2028:
      case 0x2029:
        out += escape(u.codePoint);
        break;
      default:
        if (u.codePoint < 0x20) {
          out += escape(u.codePoint);
        } else {
          out.append(u.raw);
        }
    }
  }
  out += '"';
  return out;
}

}  // namespace fennick::fuzz

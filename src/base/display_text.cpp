// Terminal-safe and HTML-safe forms of texts from outside.
// Symbols and error texts come from the exchange and are never trusted.
#include "base/display_text.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace fennick {

std::string terminalSafe(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint cp = decodeAt(text, at);
    const char32_t c = cp.value;
    if (!cp.valid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(text[at]));
      at += cp.length;
      continue;
    }
    at += cp.length;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned>(c));
    } else if (c >= 0x80 && c <= 0x9F) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::size_t displayWidth(std::string_view text) {
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size(); at += decodeAt(text, at).length) ++width;
  return width;
}

std::string fitWidth(std::string_view text, std::size_t width) {
  if (displayWidth(text) <= width) return std::string(text);
  const std::size_t keep = width > 3 ? width - 3 : 0;
  std::size_t at = 0;
  for (std::size_t chars = 0; chars < keep && at < text.size(); ++chars) {
    at += decodeAt(text, at).length;
  }
  return std::string(text.substr(0, at)) + std::string("...").substr(0, width - keep);
}

void appendHtml(std::string& out, std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint cp = decodeAt(text, at);
    at += cp.length;
    switch (cp.value) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        if ((cp.value < 0x20 && cp.value != '\t' && cp.value != '\n') || cp.value == 0x7F ||
            (cp.value >= 0x80 && cp.value <= 0x9F)) {
          appendUtf8(out, U'\uFFFD');
        } else {
          appendUtf8(out, cp.value);
        }
    }
  }
}

std::string html(std::string_view text) {
  std::string out;
  appendHtml(out, text);
  return out;
}

}  // namespace fennick

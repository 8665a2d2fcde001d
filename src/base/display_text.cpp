// Terminal-safe and HTML-safe forms of texts from outside.
// Symbols and error texts come from the exchange and are never trusted.
#include "base/display_text.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace fennick {
namespace {

// Characters that show nothing themselves but reorder or hide what follows: the bidirectional
// embeddings, overrides, isolates and marks, zero-width spaces and joiners, the line and
// paragraph separators and the byte order mark. A text holding them can read on a terminal as
// something other than what it is.
bool isInvisibleFormat(char32_t c) {
  return c == 0x061C || (c >= 0x200B && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF;
}

}  // namespace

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
    } else if ((c >= 0x80 && c <= 0x9F) || isInvisibleFormat(c)) {
      out += fmt::format("\\u{:04x}", static_cast<unsigned>(c));
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

std::string terminalSafeLines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string_view::npos) nl = text.size();
    out += terminalSafe(text.substr(at, nl - at));
    if (nl < text.size()) out += '\n';
    at = nl + 1;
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

// A reader for the flat JSON objects of fennick's output files: syntax checks, typed reads of
// strings, floats and integers, skipping of unneeded values, and decoding of string escapes.
#include "format/json_cursor.hpp"

#include <charconv>
#include <system_error>

#include <fmt/format.h>

#include "base/hex.hpp"
#include "base/utf8.hpp"

namespace fennick {

namespace {

// Reads JSON in a single forward pass over a byte range, with the cursor moving past each piece as
// it is accepted. Typed reads look at the first byte to tell a wrong type from bad syntax, then
// let the string or number scanner check the form before anything is converted. Failures return
// false and leave their text in one shared error, where the first one stays. Strings come out raw
// with a flag for escapes, and decoding is a separate step that relies on the scanner having
// checked them.
bool isHex4(const char* p) {
  return hexValue(p[0]) >= 0 && hexValue(p[1]) >= 0 && hexValue(p[2]) >= 0 && hexValue(p[3]) >= 0;
}

// The four characters must have passed isHex4, since a -1 from hexValue would spoil the whole
// result. "00e9" gives 233.
unsigned hex4(const char* p) {
  return static_cast<unsigned>((hexValue(p[0]) << 12) | (hexValue(p[1]) << 8) |
                               (hexValue(p[2]) << 4) | hexValue(p[3]));
}

const char* kindName(char c) {
  switch (c) {
    case '"':
      return "a string";
    case '{':
      return "an object";
    case '[':
      return "an array";
    case 't':
    case 'f':
      return "a boolean";
    case 'n':
      return "null";
    default:
      return (c == '-' || isDigit(c)) ? "a number" : "not a JSON value";
  }
}

}  // namespace

// Keeps the first message, the one nearest the cause, and makes sure the error is not empty after
// a failure. The constant false lets callers return the call directly.
bool JsonCursor::fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  if (error_.empty()) error_ = "invalid";
  return false;
}

// The column counts bytes from 1, so a character of several bytes earlier in the text moves it by
// more than one.
bool JsonCursor::syntaxError(std::string_view what) {
  return fail(fmt::format("invalid JSON at column {}: {}", (p_ - begin_) + 1, what));
}

// On success `raw` is the text between the quotation marks, a view of the input with its escapes
// still in place, and the cursor is past the closing mark. Bytes from 0x80 up pass without a UTF-8
// check.
bool JsonCursor::scanString(std::string_view& raw, bool& escaped) {
  // The cursor is on the opening quotation mark.
  const char* start = ++p_;
  escaped = false;
  while (p_ != end_) {
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      raw = std::string_view(start, static_cast<std::size_t>(p_ - start));
      ++p_;
      return true;
    }
    if (c == '\\') {
      escaped = true;
      // A lone backslash at the end of the input leaves the loop and is reported as an
      // unterminated string.
      if (end_ - p_ < 2) break;
      switch (p_[1]) {
        case '"':
        case '\\':
        case '/':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
          p_ += 2;
          continue;
        case 'u':
          // Six bytes are the backslash, the u and four digits. Whether surrogates pair up is left
          // to decodeJsonString.
          if (end_ - p_ < 6 || !isHex4(p_ + 2)) return syntaxError("bad \\u escape");
          p_ += 6;
          continue;
        default:
          return syntaxError("bad escape in a string");
      }
    }
    if (c < 0x20) return syntaxError("control character in a string");
    ++p_;
  }
  return syntaxError("unterminated string");
}

// `integral` tells how the number is written, not its value: "1.0" and "1e3" both clear it.
bool JsonCursor::scanNumber(std::string_view& text, bool& integral) {
  const char* start = p_;
  integral = true;
  if (p_ != end_ && *p_ == '-') ++p_;
  if (p_ == end_) return syntaxError("bad number");
  // A leading zero ends the integer part, so "012" scans as "0" and the cursor stays on the "1"
  // for the next step to deal with.
  if (*p_ == '0') {
    ++p_;
  } else if (isDigit(*p_)) {
    while (p_ != end_ && isDigit(*p_)) ++p_;
  } else {
    return syntaxError("bad number");
  }
  if (p_ != end_ && *p_ == '.') {
    integral = false;
    ++p_;
    if (p_ == end_ || !isDigit(*p_)) return syntaxError("bad number");
    while (p_ != end_ && isDigit(*p_)) ++p_;
  }
  if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
    integral = false;
    ++p_;
    if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_ || !isDigit(*p_)) return syntaxError("bad number");
    while (p_ != end_ && isDigit(*p_)) ++p_;
  }
  text = std::string_view(start, static_cast<std::size_t>(p_ - start));
  return true;
}

// Leaves the cursor on the member's value. `key` views the input, or keyScratch_ if it had
// escapes, and in that case it holds only until the next escaped key is decoded.
bool JsonCursor::objectKey(std::string_view& key) {
  skipWhitespace();
  if (p_ == end_ || *p_ != '"') return syntaxError("expected a member name");
  bool escaped = false;
  if (!scanString(key, escaped)) return false;
  if (escaped) {
    decodeJsonString(key, keyScratch_);
    key = keyScratch_;
  }
  skipWhitespace();
  if (p_ == end_ || *p_ != ':') return syntaxError("expected ':'");
  ++p_;
  skipWhitespace();
  return true;
}

// `raw` is undecoded; when `escaped` is set, the caller must run it through decodeJsonString to
// get the real text.
bool JsonCursor::readString(std::string_view key, std::string_view& raw, bool& escaped) {
  skipWhitespace();
  if (p_ == end_) return syntaxError("expected a value");
  if (*p_ != '"') return fail(fmt::format("\"{}\" is {}, not a string", key, kindName(*p_)));
  return scanString(raw, escaped);
}

bool JsonCursor::readText(std::string_view key, std::string& out) {
  std::string_view raw;
  bool escaped = false;
  if (!readString(key, raw, escaped)) return false;
  if (escaped) {
    decodeJsonString(raw, out);
  } else {
    out.assign(raw);
  }
  return true;
}

bool JsonCursor::readDouble(std::string_view key, double& value) {
  skipWhitespace();
  if (p_ == end_) return syntaxError("expected a value");
  if (!(*p_ == '-' || isDigit(*p_))) {
    return fail(fmt::format("\"{}\" is {}, not a number", key, kindName(*p_)));
  }
  std::string_view text;
  bool integral = false;
  if (!scanNumber(text, integral)) return false;
  // The syntax is already checked, so what remains to fail is the range: "1e999" does not fit a
  // double and is refused.
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) {
    return fail(fmt::format("\"{}\" is out of range", key));
  }
  return true;
}

bool JsonCursor::readInt(std::string_view key, std::int64_t& value) {
  skipWhitespace();
  if (p_ == end_) return syntaxError("expected a value");
  if (!(*p_ == '-' || isDigit(*p_))) {
    return fail(fmt::format("\"{}\" is {}, not an integer", key, kindName(*p_)));
  }
  std::string_view text;
  bool integral = false;
  if (!scanNumber(text, integral)) return false;
  // Refused by its form, so "5.0" is an error here although its value is whole.
  if (!integral) return fail(fmt::format("\"{}\" is not an integer", key));
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || ptr != text.data() + text.size()) {
    return fail(fmt::format("\"{}\" is out of range", key));
  }
  return true;
}

bool JsonCursor::skipValue() {
  return skipValueAt(depth_);
}

bool JsonCursor::skipValueAt(int depth) {
  skipWhitespace();
  if (p_ == end_) return syntaxError("expected a value");
  switch (*p_) {
    case '"': {
      std::string_view raw;
      bool escaped = false;
      return scanString(raw, escaped);
    }
    case '{':
    case '[':
      return skipNested(depth);
    case 't':
    case 'f':
    case 'n': {
      // Only the word's own length is compared: "trueX" passes as true, with the cursor left on
      // the "X".
      for (std::string_view word : {"true", "false", "null"}) {
        if (static_cast<std::size_t>(end_ - p_) >= word.size() &&
            std::string_view(p_, word.size()) == word) {
          p_ += word.size();
          return true;
        }
      }
      return syntaxError("expected a value");
    }
    // Anything else is tried as a number, so a stray character is reported as a bad number.
    default: {
      std::string_view text;
      bool integral = false;
      return scanNumber(text, integral);
    }
  }
}

// Depth is checked before the bracket is consumed. depth_ is set for the elements' callbacks and
// put back on success and failure alike, so skipping a value leaves the caller's depth unchanged.
bool JsonCursor::skipNested(int depth) {
  if (depth >= kMaxDepth) return syntaxError("values nested too deeply");
  if (*p_ == '{') {
    const int saved = depth_;
    depth_ = depth;
    const bool ok = readObjectAt(depth, [this](std::string_view) { return skipValueAt(depth_); });
    depth_ = saved;
    return ok;
  }
  const int saved = depth_;
  depth_ = depth;
  const bool ok = readArray([this] { return skipValueAt(depth_); });
  depth_ = saved;
  return ok;
}

bool JsonCursor::expectEnd() {
  skipWhitespace();
  if (p_ != end_) return syntaxError("text after the object");
  return true;
}

// `raw` must come from scanString: the bytes after a backslash are read with no bounds check.
// `out` is cleared first, so `raw` must not view it.
void decodeJsonString(std::string_view raw, std::string& out) {
  out.clear();
  const char* p = raw.data();
  const char* end = p + raw.size();
  while (p != end) {
    const char* backslash = p;
    while (backslash != end && *backslash != '\\') ++backslash;
    out.append(p, static_cast<std::size_t>(backslash - p));
    p = backslash;
    if (p == end) break;
    const char kind = p[1];
    p += 2;
    switch (kind) {
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'u': {
        unsigned cp = hex4(p);
        p += 4;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
          if (end - p >= 6 && p[0] == '\\' && p[1] == 'u' && isHex4(p + 2)) {
            const unsigned low = hex4(p + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
              // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = U+1F600.
              cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
              p += 6;
            } else {
              cp = 0xFFFD;
            }
          } else {
            cp = 0xFFFD;
          }
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
          // A low half with no high half before it cannot be encoded, so it is replaced too.
          cp = 0xFFFD;
        }
        appendUtf8(out, static_cast<char32_t>(cp));
        break;
      }
      default:  // '"', '\\', '/'
        out += kind;
        break;
    }
  }
}

}  // namespace fennick

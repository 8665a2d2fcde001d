// Walking UTF-8 text one character at a time, telling valid sequences from stray bytes.
// Texts from the exchange reach the terminal and the page only through this walk.
#pragma once

#include <cstddef>
#include <string_view>

namespace fennick {

struct CodePoint {
  char32_t value = 0;      // U+FFFD for a byte that does not start a valid sequence
  std::size_t length = 1;  // bytes consumed: the whole sequence, or the one stray byte
  bool valid = true;
};

// The character that starts at `text[at]` (at < text.size()). Overlong forms, surrogates, code
// points above U+10FFFF and cut sequences are invalid and consume one byte.
CodePoint decodeAt(std::string_view text, std::size_t at);

// Appends `cp` (a Unicode scalar value) to `out` as UTF-8.
void appendUtf8(std::string& out, char32_t cp);

}  // namespace fennick

// Reference of the JSON writer's text rules: how a byte string reads as UTF-8 with each invalid
// byte replaced by U+FFFD, and how that string is written as a quoted, escaped JSON text.
#pragma once

#include <string>
#include <string_view>

namespace fennick::fuzz {

// `s` with every byte that does not belong to a valid UTF-8 sequence (stray continuation byte,
// impossible lead byte, overlong form, surrogate, code point above U+10FFFF, sequence cut short)
// replaced by the UTF-8 form of U+FFFD, once per such byte; valid sequences are kept.
std::string replaceInvalidUtf8(std::string_view s);

// The quoted JSON text the writer must produce for `s`.
std::string referenceJsonString(std::string_view s);

}  // namespace fennick::fuzz

// Reference reading of an integer flag value, for the fuzz target of the flag parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace fennick::fuzz {

// [+-]? then 0x/0X and hex digits, 0o/0O or a bare leading 0 and octal digits, 0b/0B and binary
// digits, or decimal digits; at least one digit after a prefix; within the signed 64-bit range.
std::optional<std::int64_t> referenceFlagInt(std::string_view s);

}  // namespace fennick::fuzz

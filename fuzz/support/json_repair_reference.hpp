// Reference of the repair of texts in an exchange answer, written plainly: the body is cut into
// strings and the rest, and each string into escapes and runs of raw bytes.
#pragma once

#include <string>
#include <string_view>

namespace fennick::fuzz {

// `body` with, inside its strings, invalid UTF-8 bytes and unpaired surrogate escapes replaced
// by U+FFFD (the raw bytes EF BF BD, the escape \ufffd); everything else as it was.
std::string referenceRepair(std::string_view body);

}  // namespace fennick::fuzz

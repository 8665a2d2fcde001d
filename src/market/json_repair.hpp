// Texts in the exchange's answers are never a reason for an answer to fail: before an answer is
// decoded, what the JSON reader would refuse inside its strings is replaced by U+FFFD, as the
// output writer does.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fennick::market {

// The JSON text `body` with, inside its strings only: each byte that is not part of a valid UTF-8
// sequence replaced by U+FFFD (EF BF BD), and each \u escape of a surrogate that is not one half
// of a high-low pair replaced by \ufffd. Nothing outside strings changes, so a body that is not
// JSON stays as broken as it was. nullopt when there is nothing to replace (the usual case, found
// without copying).
std::optional<std::string> repairJsonStrings(std::string_view body);

}  // namespace fennick::market

// Checks of the JSON writer's number texts: they read back as the same double, use the
// plain or exponent form by magnitude, and are as short as any text that reads back.
#pragma once

#include <string_view>

namespace fennick::fuzz {

// Aborts with a description when `text`, written for the finite `v`, breaks a rule.
void checkNumberText(double v, std::string_view text);

}  // namespace fennick::fuzz

// JSON text primitives for fennick's output: quoted strings, floats and integers.
// Strings escape HTML-sensitive characters and repair invalid UTF-8; floats use the shortest form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace fennick {

// Appends `s` as a quoted JSON string. Quotation mark and backslash are escaped with a backslash,
// \b \f \n \r \t by their short forms, other control bytes as \u00xx, '<' '>' '&' as \u003c
// \u003e \u0026 and U+2028/U+2029 as \u2028/\u2029. Each byte that does not belong to a valid
// UTF-8 sequence becomes \ufffd. Everything else, 0x7F included, passes unchanged.
void appendJsonString(std::string& out, std::string_view s);

// Appends the shortest text that reads back as exactly `v`: plain notation when |v| is 0 or in
// [1e-6, 1e21) (integral values without a decimal point), exponent notation otherwise
// (1.2e-7, 1e+21). Negative zero is "-0". Returns false and appends nothing for NaN and ±inf.
[[nodiscard]] bool appendJsonNumber(std::string& out, double v);

// Appends `v` as decimal digits, with a leading minus sign when negative.
void appendJsonInt(std::string& out, std::int64_t v);

}  // namespace fennick

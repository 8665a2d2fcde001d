// Making texts from outside (instrument ids, exchange messages, lines of input files) safe to
// show: on a terminal (no control sequences, width counted in characters) and in HTML.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fennick {

// `text` with control characters (C0, DEL, C1) written as visible escapes (\n, \t, \x1b,
// \u0085), the invisible characters that reorder or hide text (bidirectional controls such as
// U+202E, zero-width spaces and joiners, U+2028, U+2029, U+FEFF) as \uNNNN, and each byte that
// is not valid UTF-8 as \xNN, so it cannot move the cursor, retitle the terminal, change
// colours, break a line or show a name as another.
std::string terminalSafe(std::string_view text);

// terminalSafe applied to each line of `text`; the line feeds between lines stay.
std::string terminalSafeLines(std::string_view text);

// The number of characters in valid UTF-8 `text`, which is its width on a terminal for the
// texts this report prints.
std::size_t displayWidth(std::string_view text);

// `text` cut to at most `width` characters, ending in "..." when it was cut.
std::string fitWidth(std::string_view text, std::size_t width);

// Appends `text` escaped for HTML text and attribute values: & < > " ' as character
// references, control characters other than tab and line feed and invalid UTF-8 as U+FFFD.
void appendHtml(std::string& out, std::string_view text);
std::string html(std::string_view text);

}  // namespace fennick

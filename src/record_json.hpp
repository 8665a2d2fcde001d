// JSON text of the output records: compact one-line Row, Trade and Summary objects and the
// two-space indented Summary printed at the end of a run.
#pragma once

#include <expected>
#include <string>

#include "records.hpp"

namespace fennick {

// Compact JSON objects without a trailing newline, members in declaration order. "error" is left
// out of a Row when its text is empty. A NaN or infinite float makes the whole record fail; the
// error names the key.
std::expected<std::string, std::string> encodeRow(const Row& row);
std::expected<std::string, std::string> encodeTrade(const Trade& trade);
std::expected<std::string, std::string> encodeSummary(const Summary& summary);

// The Summary laid out with the opening brace alone on the first line, one `  "key": value`
// member per line with commas between, and the closing brace alone on the last line.
// No newline after the closing brace.
std::expected<std::string, std::string> encodeSummaryIndented(const Summary& summary);

}  // namespace fennick

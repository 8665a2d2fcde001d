// JSON text of the output records, laid out from their schemas: compact one-line Row, Trade and
// Summary objects, and the two-space indented Summary printed at the end of a run.
#pragma once

#include <string>

#include "base/error.hpp"
#include "format/records.hpp"

namespace fennick {

// Compact JSON objects without a trailing newline, members in schema order. An optional text
// ("error") is left out when empty. A NaN or infinite float makes the whole record fail; the
// error names the key, for example `cannot encode "metrics.win_rate": NaN is not a JSON number`.
Result<std::string> encodeRow(const Row& row);
Result<std::string> encodeTrade(const Trade& trade);
Result<std::string> encodeSummary(const Summary& summary);

// The Summary laid out with the opening brace alone on the first line, one `  "key": value`
// member per line with commas between, and the closing brace alone on the last line.
// No newline after the closing brace.
Result<std::string> encodeSummaryIndented(const Summary& summary);

}  // namespace fennick

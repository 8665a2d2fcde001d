// The records' JSON texts, each a walk of its schema (record_json.hpp) with its own room.
#include "format/record_json.hpp"

namespace fennick {

using record_json_detail::encode;
using record_json_detail::kCompact;
using record_json_detail::kIndented;

Result<std::string> encodeRow(const Row& row) {
  return encode(row, kCompact, 384);
}

Result<std::string> encodeTrade(const Trade& trade) {
  return encode(trade, kCompact, 640);
}

Result<std::string> encodeSummary(const Summary& summary) {
  return encode(summary, kCompact, 256);
}

Result<std::string> encodeSummaryIndented(const Summary& summary) {
  return encode(summary, kIndented, 320);
}

}  // namespace fennick

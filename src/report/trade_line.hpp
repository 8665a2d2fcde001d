// One line of a trade file, read and checked, keeping the fields the report aggregates.
// The parser keeps its buffers between lines so reading a large file does not allocate per line.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "text_field.hpp"

namespace fennick::report {

struct TradeLine {
  int strategy = 0;  // positions in the sweep grid
  int interval = 0;
  int threshold = 0;
  bool isLong = true;
  std::int64_t holdBars = 0;
  double realizedRoi = 0;
  int tpHits = 0;      // 0 to 3
  int exitReason = 0;  // position in kExitReasons
};

class TradeLineParser {
 public:
  // Reads one line. A line is a trade when it is one JSON object holding every member fennick
  // writes with its type, its interval, strategy and threshold come from the sweep grid, its side
  // is "LONG" or "SHORT", its exit reason is known, "tp_hits" is 0 to 3 and "hold_bars" is not
  // negative. Members fennick does not write are skipped.
  std::expected<TradeLine, std::string> parse(std::string_view line);

 private:
  TextField interval_, strategy_, side_, exitReason_;
};

}  // namespace fennick::report

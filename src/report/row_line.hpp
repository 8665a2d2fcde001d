// One line of a main output file (a combination row or an error row), read and checked.
// The parser keeps its buffers between lines so reading a large file does not allocate per line.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "text_field.hpp"

namespace fennick::report {

struct RowLine {
  std::string_view runAt;
  std::string_view host;
  std::string_view instId;
  int interval = 0;      // position in the grid
  bool isError = false;  // a failed download: no strategy, no threshold, no metrics
  int strategy = 0;      // position in the grid; meaningless in an error row
  int threshold = 0;     // position in the grid; meaningless in an error row
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  double winRate = 0;
  double realizedRoi = 0;
  double maxDrawdown = 0;
  std::string_view error;  // the download's error text; empty in a combination row
};

class RowLineParser {
 public:
  // Reads one line. A line is a row when it is one JSON object holding every member fennick
  // writes with its type, its interval, strategy and threshold come from the sweep grid (an error
  // row has an empty strategy), and its metrics add up (wins + losses = trades, none negative).
  // Members fennick does not write are skipped. The returned row is valid until the next call.
  std::expected<const RowLine*, std::string> parse(std::string_view line);

 private:
  RowLine row_;
  TextField runAt_, host_, instId_, interval_, strategy_, error_;
};

}  // namespace fennick::report

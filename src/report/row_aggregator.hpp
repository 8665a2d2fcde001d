// Sums of the main files' rows: per combination, per run (the figures of a run's summary) and per
// failure text. Memory grows with the grid, runs, symbols and failure texts, never with lines.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "format/grid.hpp"
#include "report/record_lines.hpp"

namespace fennick::report {

// One combination's rows, summed over every symbol (and every run) read.
struct ComboRows {
  std::int64_t rows = 0;          // combination rows: one per symbol and run
  std::int64_t positiveRows = 0;  // rows whose realized ROI is above 0
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  double roiSum = 0;         // realized ROI added row by row in reading order
  double worstDrawdown = 0;  // the largest max drawdown of any row
};

// The figures of one run's summary, rebuilt from its rows. A run is known by its timestamp and
// host; the realized ROI is summed in the order the rows were read, as the sweep sums it.
struct RunTotals {
  std::string runAt;
  std::string host;
  std::string firstFile;  // the file its first row was read from
  std::int64_t symbols = 0;
  std::int64_t combos = 0;
  std::int64_t failed = 0;
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  double roiSum = 0;
};

// Failed downloads whose error texts are the same once the request's own symbol and bar code
// are written as {symbol} and {bar}, so one transport error over many requests is one group.
struct FailureGroup {
  std::string error;
  std::int64_t count = 0;
  unsigned intervals = 0;  // bit i set: interval i of the grid failed with this text
};

// The text a failed download is grouped under: `error` with each occurrence of `instId` replaced by
// "{symbol}" and each "bar=" query value equal to `bar` replaced by "bar={bar}". Texts that quote
// neither come back unchanged.
std::string failureGroupText(std::string_view error, std::string_view instId, std::string_view bar);

// Whether a group text holds {symbol} or {bar}, which the report then explains.
inline bool hasPlaceholders(std::string_view groupText) {
  return groupText.find("{symbol}") != std::string_view::npos ||
         groupText.find("{bar}") != std::string_view::npos;
}

class RowAggregator {
 public:
  // Distinct failure texts kept; the failures of any further text share one group.
  static constexpr std::size_t kMaxFailureGroups = 1000;
  static constexpr std::string_view kOtherFailures = "(other error texts)";

  void add(const RowLine& row, std::string_view file);

  const std::array<ComboRows, kComboCount>& combos() const { return combos_; }
  // Runs in the order their first row was read; symbols counted as distinct instrument ids.
  std::vector<RunTotals> runs() const;
  // Every row read, as one total; its realized ROI is summed over all rows in reading order.
  RunTotals overall() const;
  // Failure groups in the order their text first appeared.
  const std::vector<FailureGroup>& failures() const { return failures_; }
  std::int64_t comboRows() const { return overall_.combos; }
  std::int64_t errorRows() const { return overall_.failed; }

 private:
  struct RunState {
    RunTotals totals;
    std::unordered_set<std::string> symbols;
  };
  RunState& runFor(const RowLine& row, std::string_view file);
  static void count(RunTotals& totals, const RowLine& row);

  std::array<ComboRows, kComboCount> combos_{};
  std::vector<RunState> runs_;
  std::size_t lastRun_ = 0;
  RunTotals overall_;
  std::unordered_set<std::string> allSymbols_;
  std::vector<FailureGroup> failures_;
  std::unordered_map<std::string, std::size_t> failureIndex_;
};

}  // namespace fennick::report

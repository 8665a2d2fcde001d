// Comparing two runs of the same grid, OLD and NEW: per result of each, its ROI and rank in both,
// and how many of OLD's top results are still positive in NEW. Successive runs see fresh
// candles, so this is the out-of-sample check one run cannot give.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "report/model/report_model.hpp"

namespace fennick::report {

struct CompareLine {
  ResultLine result;  // as the side that lists it has it
  double oldRoi = 0;  // in the ranking's unit: total ROI, net of fees unless ranked gross
  double newRoi = 0;
  std::optional<std::size_t> oldRank;  // 1-based among the side's ranked results
  std::optional<std::size_t> newRank;
  bool oldRows = false;  // OLD has rows of the combination
  bool newRows = false;  // NEW has rows of the combination
};

struct Comparison {
  std::vector<CompareLine> oldTop;      // OLD's top ranked results, best first
  std::vector<CompareLine> newEntries;  // NEW's top ranked results not in OLD's top
  std::size_t stillPositive = 0;        // of oldTop, those with a NEW ROI above 0
  std::size_t stillRanked = 0;          // of oldTop, those ranked in NEW too
};

// `top` results of each side (0: all ranked). Both models must use the same ranking.
Comparison compareRuns(const ReportModel& older, const ReportModel& newer, std::size_t top);

}  // namespace fennick::report

// Comparing two runs of the same grid, OLD and NEW: per result of each, its ROI and rank in both,
// how many of OLD's positive top results are still positive in NEW, and how far the two runs'
// candle windows overlap in time. Results are matched threshold by threshold: a line of the
// comparison holds the neighbouring thresholds whose figures agree in both runs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "report/model/report_model.hpp"

namespace fennick::report {

struct CompareLine {
  ResultLine result;  // the thresholds this line holds; both runs' figures are equal across them
  double oldRoi = 0;  // in the ranking's unit: total ROI, net of fees unless ranked gross
  double newRoi = 0;
  std::optional<std::size_t> oldRank;  // 1-based among the side's ranked results
  std::optional<std::size_t> newRank;
  bool oldRows = false;  // OLD has rows of the combination
  bool newRows = false;  // NEW has rows of the combination
};

// How far the candle windows of the two runs overlap at one interval. A run's window at an
// interval reaches from kCandleLimit bars before its earliest start to its latest start.
struct WindowOverlap {
  std::int64_t sharedBars = 0;  // bars of time both windows cover, rounded down
  std::int64_t windowBars = 0;  // the length of NEW's window in bars
};

struct Comparison {
  std::vector<CompareLine> oldTop;      // OLD's top ranked results, best first
  std::vector<CompareLine> newEntries;  // NEW's top ranked results not in OLD's top
  std::size_t oldPositive = 0;          // of oldTop, those with an OLD ROI above 0
  std::size_t stillPositive = 0;        // of those, the ones with a NEW ROI above 0
  std::size_t stillRanked = 0;          // of oldTop, those ranked in NEW too
  // Per interval; none when a side's run start cannot be read.
  std::array<std::optional<WindowOverlap>, kIntervalCount> overlap;
};

// `top` results of each side (0: all ranked). Both models must use the same ranking.
Comparison compareRuns(const ReportModel& older, const ReportModel& newer, std::size_t top);

}  // namespace fennick::report

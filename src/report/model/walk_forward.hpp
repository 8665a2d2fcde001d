// Walk-forward in one run: the trades entered before a split time rank the combinations
// (in-sample), and the same combinations are scored on the trades entered from it on
// (out-of-sample). The split is a time, or a fraction of each interval's span of the counted
// trades (first entry to last exit).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "format/grid.hpp"

namespace fennick::report {

struct SplitAt {
  std::optional<std::int64_t> timeMs;  // a time, epoch milliseconds
  double fraction = 0;                 // otherwise this share of each interval's window
};

// "2022-02-01", "2022-02-01T12:00:00Z" (RFC 3339) or a fraction above 0 and below 1 ("0.5").
std::optional<SplitAt> parseSplit(std::string_view text);

// One combination's two halves, ROI in the ranking's unit (net of fees unless ranked gross).
struct WalkLine {
  int combo = 0;
  std::int64_t inTrades = 0;
  double inRoi = 0;  // rounded to 2 decimals
  std::int64_t outTrades = 0;
  double outRoi = 0;
  std::size_t inRank = 0;              // 1-based among the combinations with in-sample trades
  std::optional<std::size_t> outRank;  // among those with out-of-sample trades
};

struct WalkForward {
  SplitAt split;
  std::array<std::optional<std::int64_t>, kIntervalCount> splitMs;  // per interval
  std::vector<WalkLine> lines;  // by in-sample ROI, best first; combinations with in-sample trades
  std::int64_t inTrades = 0;
  std::int64_t outTrades = 0;
};

// Persistence over the first `top` lines (0: all): the positive in-sample ones, and of those the
// ones positive out of sample too.
struct WalkPersistence {
  std::size_t shown = 0;
  std::size_t positive = 0;
  std::size_t stillPositive = 0;
};
WalkPersistence walkPersistence(const WalkForward& w, std::size_t top);

}  // namespace fennick::report

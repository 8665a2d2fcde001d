// The figures the report shows: per-combination figures of rows and trades, the ranking, the best
// combination per interval, the fee approximation and the holding-time distribution.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "report/row_aggregator.hpp"
#include "report/trade_aggregator.hpp"

namespace fennick::report {

// ROI points one round trip costs at `feePctPerSide` percent of the notional per side: the fee is
// paid on entry and on exit, on the entry notional, which at leverage 5 is five times the margin.
inline double roundTripFeeRoi(double feePctPerSide) {
  return 2 * feePctPerSide * kLeverage;
}

struct ComboFigures {
  ComboId id;
  std::int64_t rows = 0;
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  double totalRoi = 0;            // sum of the rows' realized ROI, rounded to 2 decimals
  double meanRoi = 0;             // per row (symbol), rounded to 2 decimals; 0 without rows
  std::optional<double> winRate;  // wins / trades as a fraction; none without trades
  double positiveShare = 0;       // share of rows with a realized ROI above 0
  double worstDrawdown = 0;       // largest max drawdown of any row
};

struct ComboTradeFigures {
  std::int64_t trades = 0;
  // Gross gains / gross losses of the trades' realized ROI; +infinity with gains and no
  // losses; none when there is neither (no trades, or only trades at 0).
  std::optional<double> profitFactor;
  std::optional<double> expectancy;   // mean realized ROI per trade
  std::optional<double> avgHoldBars;  // mean holding time in bars
  double netRoi = 0;                  // realized ROI less the fees of every round trip, 2 decimals
  std::optional<double> netExpectancy;  // expectancy less one round trip's fees
};

ComboFigures comboFigures(ComboId id, const ComboRows& rows);
ComboTradeFigures comboTradeFigures(const ComboTrades& trades, double feeRoi);

// Combinations that have at least one row, best first: by total ROI (as rounded for display),
// ties in grid order.
std::vector<int> rankCombos(const std::array<ComboRows, kComboCount>& combos);

// The first combination of each interval in `ranking`; none for an interval without rows.
std::array<std::optional<int>, kIntervalCount> bestPerInterval(const std::vector<int>& ranking);

// Failure groups by falling count, ties by error text.
std::vector<FailureGroup> sortFailures(std::vector<FailureGroup> groups);

// Holding-time buckets: 0, 1, 2-3, 4-7, ... doubling up to 256 bars and more.
struct HoldBucket {
  std::string_view label;
  std::int64_t from = 0;  // inclusive
  std::int64_t to = 0;    // inclusive
};
inline constexpr std::array<HoldBucket, 10> kHoldBuckets{{{"0", 0, 0},
                                                          {"1", 1, 1},
                                                          {"2-3", 2, 3},
                                                          {"4-7", 4, 7},
                                                          {"8-15", 8, 15},
                                                          {"16-31", 16, 31},
                                                          {"32-63", 32, 63},
                                                          {"64-127", 64, 127},
                                                          {"128-255", 128, 255},
                                                          {"256+", 256, INT64_MAX}}};

std::array<std::int64_t, kHoldBuckets.size()> holdBucketCounts(const HoldCounts& hold);

struct HoldSummary {
  double mean = 0;
  std::int64_t median = 0;  // the lower median
  std::int64_t p90 = 0;     // the smallest holding time at or above 90 % of the trades
  std::int64_t max = 0;
};
// None without trades. Medians and percentiles of kHoldSlots bars or more read as kHoldSlots.
std::optional<HoldSummary> holdSummary(const HoldCounts& hold);

}  // namespace fennick::report

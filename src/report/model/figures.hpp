// The figures the report shows: per-combination figures of rows and trades, the confidence
// interval of the mean trade, the orders results are ranked by, the fee approximation and the
// holding-time distribution.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "format/grid.hpp"
#include "format/vocabulary.hpp"
#include "report/read/row_aggregator.hpp"
#include "report/read/trade_aggregator.hpp"

namespace fennick::report {

// ROI points one round trip costs at `feePctPerSide` percent of the notional per side: the fee is
// paid on entry and on exit, on the entry notional, which at leverage 5 is five times the margin.
inline double roundTripFeeRoi(double feePctPerSide) {
  return 2 * feePctPerSide * kLeverage;
}

// How results are ordered. Every order but kGross charges the fees.
enum class RankBy { kGross, kNet, kExpectancy, kLowerBound };

// The flag value ("gross", "net", "expectancy", "lower") and what it orders by, for titles.
std::string_view rankName(RankBy rank);
std::string_view rankTitle(RankBy rank);
std::optional<RankBy> rankOf(std::string_view name);

struct ComboFigures {
  ComboId id;
  std::int64_t rows = 0;
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  double totalRoi = 0;            // sum of the rows' realized ROI, rounded to 2 decimals
  double netRoi = 0;              // the same less the fees of every trade, rounded to 2 decimals
  double meanRoi = 0;             // per row (symbol), rounded to 2 decimals; 0 without rows
  double netMeanRoi = 0;          // per row, net of fees, rounded to 2 decimals; 0 without rows
  std::optional<double> winRate;  // wins / trades as a fraction; none without trades
  std::optional<double> netPerTrade;  // the rows' net ROI / trades; none without trades
  double positiveShare = 0;           // share of rows with a realized ROI above 0
  double worstDrawdown = 0;           // largest max drawdown of any row
};

// A 95 % confidence interval of a mean.
struct MeanInterval {
  double low = 0;
  double high = 0;
  bool includesZero() const { return low <= 0 && high >= 0; }
};

// The 0.975 quantile of Student's t distribution with `df` degrees of freedom (df >= 1): exact to
// 7 digits up to 30, then the Cornish-Fisher expansion around the normal quantile.
double tQuantile975(std::int64_t df);

// The Student t interval of the mean of `values`: mean +- t(0.975, n - 1) x s / sqrt(n), with s
// the sample standard deviation; none below two values.
std::optional<MeanInterval> meanInterval(std::span<const double> values);

struct ComboTradeFigures {
  std::int64_t trades = 0;
  // Gross gains / gross losses of the trades' realized ROI; +infinity with gains and no
  // losses; none when there is neither (no trades, or only trades at 0).
  std::optional<double> profitFactor;
  std::optional<double> expectancy;   // mean realized ROI per trade
  std::optional<double> avgHoldBars;  // mean holding time in bars
  double netRoi = 0;                  // realized ROI less the fees of every round trip, 2 decimals
  std::optional<double> netExpectancy;  // expectancy less one round trip's fees
  // The 95 % interval of the mean trade ROI net of fees; none below two trades.
  std::optional<MeanInterval> netInterval;

  // Whether the mean could be luck: the interval includes 0, or there is none.
  bool mayBeLuck() const { return !netInterval || netInterval->includesZero(); }
};

// The trades of one combination, summed in reading order.
struct ComboTrades {
  std::int64_t trades = 0;
  double roiSum = 0;     // realized ROI added trade by trade in reading order
  double grossGain = 0;  // sum of the positive realized ROIs
  double grossLoss = 0;  // sum of the negative realized ROIs, as a positive number
  std::int64_t holdBarsSum = 0;

  void add(double roi, std::int64_t holdBars);
};

ComboFigures comboFigures(ComboId id, const ComboRows& rows, double feeRoi);
// `rois` are the combination's trade ROIs (gross), for the interval.
ComboTradeFigures comboTradeFigures(const ComboTrades& trades, double feeRoi,
                                    std::span<const double> rois = {});

// One result: the combinations of one strategy and interval at neighbouring thresholds whose
// rows are identical, shown once with the range of thresholds.
struct ResultLine {
  int combo = 0;          // the lowest threshold's combination
  int lastThreshold = 0;  // the highest threshold's grid position

  bool operator==(const ResultLine&) const = default;
};

// The text of a result's thresholds: "0.05", or "0.05-0.15" for a range.
std::string thresholdRangeText(const ResultLine& r);

// The figure `rank` orders by; none when the combination has nothing to order by (no trades for
// the net figures per trade, no interval for the lower bound).
std::optional<double> rankValue(RankBy rank, const ComboFigures& rows,
                                const ComboTradeFigures& trades);

// Results ordered best first by `value` (a missing value last), ties in grid order.
template <class Value>
void orderResults(std::vector<ResultLine>& results, Value value) {
  std::stable_sort(results.begin(), results.end(), [&](const ResultLine& a, const ResultLine& b) {
    const std::optional<double> va = value(a.combo);
    const std::optional<double> vb = value(b.combo);
    if (!va || !vb) return va.has_value() && !vb.has_value();
    return *va > *vb;
  });
}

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

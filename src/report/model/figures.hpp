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

// P(T > t) for Student's t distribution with `df` degrees of freedom (df >= 1).
double tUpperTail(double t, std::int64_t df);

// The mean of `values` with the interval and test of a mean whose values come in clusters that
// may move together (trades closed on the same day): the cluster-robust standard error
//   se = sqrt(G / (G - 1) x sum over clusters of (sum of (value - mean))^2) / n
// with G clusters, the interval mean +- t(0.975, G - 1) x se, and the one-sided p-value of
// mean > 0, P(T > mean / se) with G - 1 degrees of freedom. When every cluster holds one value
// this is Student's t interval. None below two clusters, or without spread: se at most
// kNoSpread times the mean absolute value (0 but for the rounding of the sums).
inline constexpr double kNoSpread = 1e-9;
struct ClusteredMean {
  MeanInterval interval;
  double pValue = 1;
  std::int64_t clusters = 0;
};
std::optional<ClusteredMean> clusteredMean(std::span<const double> values,
                                           std::span<const std::int64_t> clusters);

// The UTC day of an epoch millisecond time, as days since 1970-01-01.
inline std::int64_t utcDay(std::int64_t ms) {
  return ms / 86400000 - (ms % 86400000 < 0 ? 1 : 0);
}

struct ComboTradeFigures {
  std::int64_t trades = 0;
  // Gross gains / gross losses of the trades' realized ROI; +infinity with gains and no
  // losses; none when there is neither (no trades, or only trades at 0).
  std::optional<double> profitFactor;
  std::optional<double> expectancy;   // mean realized ROI per trade
  std::optional<double> avgHoldBars;  // mean holding time in bars
  double netRoi = 0;                  // realized ROI less the fees of every round trip, 2 decimals
  std::optional<double> netExpectancy;  // expectancy less one round trip's fees
  // The 95 % interval of the mean trade ROI net of fees, clustered by exit day; none below two
  // exit days or without spread.
  std::optional<MeanInterval> netInterval;
  std::int64_t exitDays = 0;  // distinct UTC days the trades closed on
  // The one-sided p-value of a net mean trade above 0 (clustered by exit day); 1 without an
  // interval.
  double pValue = 1;
  // Survives the Benjamini-Hochberg control of false discoveries at 5 % among the ranked results.
  bool discovery = false;
  std::int64_t endOfWindow = 0;  // trades closed because the data ended
  // The mean ROI of the trades that closed for a reason of their own (not end_of_window), net of
  // fees; none without such a trade.
  std::optional<double> netExpectancyReal;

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
  std::int64_t endOfWindow = 0;  // trades closed because the data ended
  double realRoiSum = 0;         // realized ROI of the other trades

  void add(double roi, std::int64_t holdBars, bool endOfData = false);
};

ComboFigures comboFigures(ComboId id, const ComboRows& rows, double feeRoi);
// `rois` are the combination's trade ROIs (gross) and `days` the UTC day each closed on, for the
// interval.
ComboTradeFigures comboTradeFigures(const ComboTrades& trades, double feeRoi,
                                    std::span<const double> rois = {},
                                    std::span<const std::int64_t> days = {});

// One result: the combinations of one strategy and interval at neighbouring thresholds whose
// rows are identical, shown once with the range of thresholds.
struct ResultLine {
  int combo = 0;          // the lowest threshold's combination
  int lastThreshold = 0;  // the highest threshold's grid position

  bool operator==(const ResultLine&) const = default;
};

// Marks the discoveries among `results` (their first combination's figures): the
// Benjamini-Hochberg step-up at a false discovery rate of 5 % over their p-values.
void markDiscoveries(std::span<const ResultLine> results,
                     std::array<ComboTradeFigures, kComboCount>& figures);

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

// Per-combination figures, the confidence interval, the rank orders and the holding-time
// distribution. Totals are rounded once, after summing, with the sweep's rounding.
#include "report/model/figures.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "base/rounding.hpp"

namespace fennick::report {

namespace {

// Turns summed rows and trades into the figures shown per combination, and supplies the statistics
// behind them. ComboTrades::add gathers sums trade by trade; comboTradeFigures derives ratios from
// those sums and passes the single ROIs and exit days to clusteredMean, which draws on
// tQuantile975 for the interval and tUpperTail for the p-value. markDiscoveries compares p-values
// across results, so it has to run after the trade figures of all of them are filled. A figure
// that has no basis stays an empty optional or keeps its default rather than becoming a division
// by zero.
struct RankText {
  RankBy rank;
  std::string_view name;
  std::string_view title;
};

// rankName and rankTitle index this table by the numeric value of RankBy, so the entries must
// stand in the order of the enum.
constexpr std::array<RankText, 4> kRanks{{
    {RankBy::kGross, "gross", "total realized ROI"},
    {RankBy::kNet, "net", "total ROI net of fees"},
    {RankBy::kExpectancy, "expectancy", "mean ROI per trade net of fees"},
    {RankBy::kLowerBound, "lower", "lower bound of the 95% interval of the net mean trade"},
}};

// t(0.975, df) for df = 1 to 30.
constexpr std::array<double, 30> kT975{
    12.7062047, 4.3026527, 3.1824463, 2.7764451, 2.5705818, 2.4469119, 2.3646243, 2.3060041,
    2.2621572,  2.2281389, 2.2009852, 2.1788128, 2.1603687, 2.1447867, 2.1314495, 2.1199053,
    2.1098155,  2.1009220, 2.0930241, 2.0859634, 2.0796138, 2.0738731, 2.0686576, 2.0638986,
    2.0595386,  2.0555294, 2.0518307, 2.0484071, 2.0452296, 2.0422725};

}  // namespace

std::string_view rankName(RankBy rank) {
  return kRanks[static_cast<std::size_t>(rank)].name;
}
std::string_view rankTitle(RankBy rank) {
  return kRanks[static_cast<std::size_t>(rank)].title;
}
// The match is exact and case-sensitive; an unknown name gives none, which leaves the reaction to
// the caller.
std::optional<RankBy> rankOf(std::string_view name) {
  for (const RankText& r : kRanks) {
    if (r.name == name) return r.rank;
  }
  return std::nullopt;
}

// The table starts at df 1, hence the index df - 1: df 30 reads the last entry and df 31 is the
// first to use the expansion. A df below 1 would index outside the table; both callers here return
// early unless they have at least two values or clusters.
double tQuantile975(std::int64_t df) {
  if (df <= static_cast<std::int64_t>(kT975.size())) return kT975[static_cast<std::size_t>(df - 1)];
  constexpr double z = 1.959963984540054;
  const double z2 = z * z;
  const double g1 = (z2 * z + z) / 4;
  const double g2 = ((5 * z2 + 16) * z2 + 3) * z / 96;
  const double g3 = (((3 * z2 + 19) * z2 + 17) * z2 - 15) * z / 384;
  const double g4 = ((((79 * z2 + 776) * z2 + 1482) * z2 - 1920) * z2 - 945) * z / 92160;
  const double v = static_cast<double>(df);
  return z + g1 / v + g2 / (v * v) + g3 / (v * v * v) + g4 / (v * v * v * v);
}

// Treats the values as independent, unlike clusteredMean. For 1 and 3 the mean is 2, the squares
// sum to 2 and the standard error is 1, so with df 1 the interval is 2 +- 12.706.
std::optional<MeanInterval> meanInterval(std::span<const double> values) {
  if (values.size() < 2) return std::nullopt;
  const double n = static_cast<double>(values.size());
  double sum = 0;
  for (double v : values) sum += v;
  const double mean = sum / n;
  double squares = 0;
  for (double v : values) squares += (v - mean) * (v - mean);
  const double half = tQuantile975(static_cast<std::int64_t>(values.size()) - 1) *
                      std::sqrt(squares / (n - 1)) / std::sqrt(n);
  return MeanInterval{mean - half, mean + half};
}

namespace {

// The continued fraction of the regularized incomplete beta function (modified Lentz), for
// x < (a + 1) / (a + b + 2).
double betaFraction(double a, double b, double x) {
  // Stands in for a denominator that comes out near zero, so the reciprocals below stay finite.
  constexpr double kTiny = 1e-300;
  double c = 1;
  double d = 1 - (a + b) * x / (a + 1);
  if (std::fabs(d) < kTiny) d = kTiny;
  d = 1 / d;
  double h = d;
  // Each pass applies two terms of the fraction, the even one and then the odd one. The loop ends
  // once a factor no longer changes the product noticeably, or after 300 passes with the value
  // reached so far.
  for (int m = 1; m <= 300; ++m) {
    const double m2 = 2.0 * m;
    double aa = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
    d = 1 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    h *= d * c;
    aa = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
    d = 1 + aa * d;
    if (std::fabs(d) < kTiny) d = kTiny;
    c = 1 + aa / c;
    if (std::fabs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::fabs(step - 1) < 1e-15) break;
  }
  return h;
}

// The regularized incomplete beta function I_x(a, b).
double incompleteBeta(double a, double b, double x) {
  // The ends are answered directly because log(x) or log1p(-x) would be infinite there.
  if (x <= 0) return 0;
  if (x >= 1) return 1;
  // Summed as logarithms and exponentiated once, since the gamma functions themselves overflow for
  // large degrees of freedom.
  const double front = std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) +
                                a * std::log(x) + b * std::log1p(-x));
  // The fraction converges quickly only below this bound. Above it the symmetry I_x(a, b) = 1 -
  // I_(1-x)(b, a) moves the argument to the fast side.
  if (x < (a + 1) / (a + b + 2)) return front * betaFraction(a, b, x) / a;
  return 1 - front * betaFraction(b, a, 1 - x) / b;
}

}  // namespace

// The beta function yields both tails together, so half of it is the upper tail for t >= 0, and a
// negative t takes the complement. With df 1 and t = 1, x is 0.5 and the result 0.25; t = -1 gives
// 0.75.
double tUpperTail(double t, std::int64_t df) {
  const double v = static_cast<double>(df);
  const double tail = 0.5 * incompleteBeta(v / 2, 0.5, v / (v + t * t));
  return t >= 0 ? tail : 1 - tail;
}

std::optional<ClusteredMean> clusteredMean(std::span<const double> values,
                                           std::span<const std::int64_t> clusters) {
  if (values.size() < 2 || clusters.size() != values.size()) return std::nullopt;
  const double n = static_cast<double>(values.size());
  double sum = 0;
  double absSum = 0;
  for (double v : values) {
    sum += v;
    absSum += std::fabs(v);
  }
  const double mean = sum / n;
  std::vector<std::pair<std::int64_t, double>> byCluster;
  byCluster.reserve(values.size());
  for (std::size_t i = 0; i < values.size(); ++i) byCluster.emplace_back(clusters[i], values[i]);
  // Sorting brings equal cluster ids together for the single pass below; stability keeps the
  // reading order within a cluster, so the floating-point sums are reproducible.
  std::stable_sort(byCluster.begin(), byCluster.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::int64_t groups = 0;
  double squares = 0;
  // Residuals are summed within a cluster before squaring, so values that move together widen the
  // interval. Values 1, 3 on one day and 5 on another have mean 3 and cluster residuals -2 and 2:
  // squares is 8 and se is sqrt(2 x 8) / 3 = 1.33.
  for (std::size_t i = 0; i < byCluster.size();) {
    double residual = 0;
    std::size_t j = i;
    for (; j < byCluster.size() && byCluster[j].first == byCluster[i].first; ++j)
      residual += byCluster[j].second - mean;
    squares += residual * residual;
    ++groups;
    i = j;
  }
  if (groups < 2) return std::nullopt;
  const double g = static_cast<double>(groups);
  const double se = std::sqrt(g / (g - 1) * squares) / n;
  // A spread below a billionth of the mean size of a value is the rounding of the sums, not a
  // spread of the values: days alike give no interval, as identical values do.
  if (!(se > kNoSpread * (absSum / n)) || !std::isfinite(se)) return std::nullopt;
  const double half = tQuantile975(groups - 1) * se;
  return ClusteredMean{MeanInterval{mean - half, mean + half}, tUpperTail(mean / se, groups - 1),
                       groups};
}

// Trades closed by the end of the data still count in all the sums except realRoiSum. An ROI of
// exactly 0 is neither gain nor loss.
void ComboTrades::add(double roi, std::int64_t holdBars, bool endOfData) {
  ++trades;
  roiSum += roi;
  if (endOfData) {
    ++endOfWindow;
  } else {
    realRoiSum += roi;
  }
  if (roi > 0) grossGain += roi;
  if (roi < 0) grossLoss -= roi;
  holdBarsSum += holdBars;
}

ComboFigures comboFigures(ComboId id, const ComboRows& rows, double feeRoi) {
  ComboFigures f;
  f.id = id;
  f.rows = rows.rows;
  f.trades = rows.trades;
  f.wins = rows.wins;
  f.totalRoi = round2(rows.roiSum);
  // The fee is charged per trade, not per row, and net stays unrounded so that the means below do
  // not inherit a rounding error. An ROI sum of 10 over 4 trades and 2 rows at a fee of 0.5 gives
  // net 8, 4 per row and 2 per trade.
  const double net = rows.roiSum - static_cast<double>(rows.trades) * feeRoi;
  f.netRoi = round2(net);
  if (rows.rows > 0) {
    f.meanRoi = round2(rows.roiSum / static_cast<double>(rows.rows));
    f.netMeanRoi = round2(net / static_cast<double>(rows.rows));
    f.positiveShare = static_cast<double>(rows.positiveRows) / static_cast<double>(rows.rows);
    f.worstDrawdown = rows.worstDrawdown;
  }
  if (rows.trades > 0) {
    f.winRate = static_cast<double>(rows.wins) / static_cast<double>(rows.trades);
    f.netPerTrade = net / static_cast<double>(rows.trades);
  }
  return f;
}

ComboTradeFigures comboTradeFigures(const ComboTrades& trades, double feeRoi,
                                    std::span<const double> rois,
                                    std::span<const std::int64_t> days) {
  ComboTradeFigures f;
  f.trades = trades.trades;
  if (trades.grossLoss > 0) {
    f.profitFactor = trades.grossGain / trades.grossLoss;
  } else if (trades.grossGain > 0) {
    f.profitFactor = std::numeric_limits<double>::infinity();
  }
  const double n = static_cast<double>(trades.trades);
  f.netRoi = round2(trades.roiSum - n * feeRoi);
  if (trades.trades > 0) {
    f.expectancy = trades.roiSum / n;
    f.avgHoldBars = static_cast<double>(trades.holdBarsSum) / n;
    f.netExpectancy = *f.expectancy - feeRoi;
  }
  f.endOfWindow = trades.endOfWindow;
  // Guards the division: when every trade ended with the data, no trade is left to average.
  if (trades.trades > trades.endOfWindow) {
    f.netExpectancyReal =
        trades.realRoiSum / static_cast<double>(trades.trades - trades.endOfWindow) - feeRoi;
  }
  std::vector<std::int64_t> distinct(days.begin(), days.end());
  std::sort(distinct.begin(), distinct.end());
  f.exitDays = std::unique(distinct.begin(), distinct.end()) - distinct.begin();
  // Without single ROIs the interval stays empty and the p-value 1, while the sums and the exit
  // days above are already set.
  if (rois.empty()) return f;
  // The test is of the net mean: the fee shifts every value alike.
  std::vector<double> net(rois.begin(), rois.end());
  for (double& v : net) v -= feeRoi;
  if (auto clustered = clusteredMean(net, days)) {
    f.netInterval = clustered->interval;
    f.pValue = clustered->pValue;
  }
  return f;
}

// Results without an interval take part with p-value 1 and so raise the bar for the others. The
// flag is only ever set here, not cleared.
void markDiscoveries(std::span<const ResultLine> results,
                     std::array<ComboTradeFigures, kComboCount>& figures) {
  constexpr double kRate = 0.05;
  std::vector<std::pair<double, int>> tests;
  for (const ResultLine& r : results)
    tests.emplace_back(figures[static_cast<std::size_t>(r.combo)].pValue, r.combo);
  std::stable_sort(tests.begin(), tests.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const double m = static_cast<double>(tests.size());
  std::size_t passing = 0;
  // Keeps the last position that passes, even if earlier ones failed. P-values 0.03 and 0.04 face
  // limits 0.025 and 0.05: the first misses its own, but the second passes and both are marked.
  for (std::size_t k = 0; k < tests.size(); ++k) {
    if (tests[k].first <= static_cast<double>(k + 1) / m * kRate) passing = k + 1;
  }
  for (std::size_t k = 0; k < passing; ++k)
    figures[static_cast<std::size_t>(tests[k].second)].discovery = true;
}

std::string thresholdRangeText(const ResultLine& r) {
  const int first = comboAt(r.combo).threshold;
  std::string text = fmt::format("{}", thresholdValue(first));
  if (r.lastThreshold != first) text += fmt::format("-{}", thresholdValue(r.lastThreshold));
  return text;
}

// Gross and net yield a value even without trades, namely 0, so such a combination would sort
// above losing ones; the other two orders yield none.
std::optional<double> rankValue(RankBy rank, const ComboFigures& rows,
                                const ComboTradeFigures& trades) {
  switch (rank) {
    case RankBy::kGross:
      return rows.totalRoi;
    case RankBy::kNet:
      return rows.netRoi;
    case RankBy::kExpectancy:
      return rows.netPerTrade;
    case RankBy::kLowerBound:
      if (!trades.netInterval) return std::nullopt;
      return trades.netInterval->low;
  }
  return std::nullopt;
}

// The error text breaks ties because std::sort does not keep the order of equal elements.
std::vector<FailureGroup> sortFailures(std::vector<FailureGroup> groups) {
  std::sort(groups.begin(), groups.end(), [](const FailureGroup& a, const FailureGroup& b) {
    if (a.count != b.count) return a.count > b.count;
    return a.error < b.error;
  });
  return groups;
}

std::array<std::int64_t, kHoldBuckets.size()> holdBucketCounts(const HoldCounts& hold) {
  std::array<std::int64_t, kHoldBuckets.size()> counts{};
  // Holding times rise through the loop, so the bucket only moves forward; the last one reaches
  // INT64_MAX and stops the search.
  std::size_t bucket = 0;
  for (std::size_t bars = 0; bars < hold.byBars.size(); ++bars) {
    while (static_cast<std::int64_t>(bars) > kHoldBuckets[bucket].to) ++bucket;
    counts[bucket] += hold.byBars[bars];
  }
  return counts;
}

std::optional<HoldSummary> holdSummary(const HoldCounts& hold) {
  if (hold.trades == 0) return std::nullopt;
  HoldSummary s;
  s.mean = static_cast<double>(hold.barsSum) / static_cast<double>(hold.trades);
  s.max = hold.maxBars;
  // The value at 1-based rank ceil(q * n).
  auto atRank = [&](std::int64_t rank) {
    std::int64_t seen = 0;
    for (std::size_t bars = 0; bars < hold.byBars.size(); ++bars) {
      seen += hold.byBars[bars];
      if (seen >= rank) return static_cast<std::int64_t>(bars);
    }
    // Reached when the counted slots hold fewer trades than the rank asks for.
    return static_cast<std::int64_t>(kHoldSlots);
  };
  // Integer forms of the rounded-up rank: 5 trades give median rank 3 and 90 % rank 5, 10 trades
  // give 5 and 9.
  s.median = atRank((hold.trades + 1) / 2);
  s.p90 = atRank((hold.trades * 9 + 9) / 10);
  return s;
}

}  // namespace fennick::report

// Per-combination figures, the ranking and the holding-time distribution.
// Totals are rounded once, after summing, with the sweep's rounding.
#include "report/figures.hpp"

#include <algorithm>
#include <limits>

#include "base/rounding.hpp"

namespace fennick::report {

// Both ROI figures are rounded from the raw sum, so the mean is not derived from the rounded
// total: a sum of 10.006 over 4 rows gives 10.01 and 2.5. Each division sits behind its own zero
// check, because a combination can have rows but no trades; its win rate then stays empty, not 0.
ComboFigures comboFigures(ComboId id, const ComboRows& rows) {
  ComboFigures f;
  f.id = id;
  f.rows = rows.rows;
  f.trades = rows.trades;
  f.wins = rows.wins;
  f.totalRoi = round2(rows.roiSum);
  if (rows.rows > 0) {
    f.meanRoi = round2(rows.roiSum / static_cast<double>(rows.rows));
    f.positiveShare = static_cast<double>(rows.positiveRows) / static_cast<double>(rows.rows);
    f.worstDrawdown = rows.worstDrawdown;
  }
  if (rows.trades > 0)
    f.winRate = static_cast<double>(rows.wins) / static_cast<double>(rows.trades);
  return f;
}

ComboTradeFigures comboTradeFigures(const ComboTrades& trades, double feeRoi) {
  ComboTradeFigures f;
  f.trades = trades.trades;
  // The loss is divided as a positive amount. Testing it first keeps a zero out of the division,
  // and when both sums are 0 the factor stays empty.
  if (trades.grossLoss > 0) {
    f.profitFactor = trades.grossGain / trades.grossLoss;
  } else if (trades.grossGain > 0) {
    f.profitFactor = std::numeric_limits<double>::infinity();
  }
  const double n = static_cast<double>(trades.trades);
  // Charges one round trip per trade: 10 trades summing to 30 at a fee of 0.5 give 25 here, and
  // below an expectancy of 3 and a net expectancy of 2.5, neither of them rounded.
  f.netRoi = round2(trades.roiSum - n * feeRoi);
  if (trades.trades > 0) {
    f.expectancy = trades.roiSum / n;
    f.avgHoldBars = static_cast<double>(trades.holdBarsSum) / n;
    f.netExpectancy = *f.expectancy - feeRoi;
  }
  return f;
}

std::vector<int> rankCombos(const std::array<ComboRows, kComboCount>& combos) {
  std::vector<int> ranking;
  for (int i = 0; i < kComboCount; ++i) {
    if (combos[static_cast<std::size_t>(i)].rows > 0) ranking.push_back(i);
  }
  // Indexes were pushed in rising order, so a stable sort leaves totals that round alike in grid
  // order.
  std::stable_sort(ranking.begin(), ranking.end(), [&](int a, int b) {
    return round2(combos[static_cast<std::size_t>(a)].roiSum) >
           round2(combos[static_cast<std::size_t>(b)].roiSum);
  });
  return ranking;
}

std::array<std::optional<int>, kIntervalCount> bestPerInterval(const std::vector<int>& ranking) {
  std::array<std::optional<int>, kIntervalCount> best;
  for (int index : ranking) {
    auto& slot = best[static_cast<std::size_t>(comboAt(index).interval)];
    // Depends on `ranking` being best first: the first index seen for an interval stays.
    if (!slot) slot = index;
  }
  return best;
}

std::vector<FailureGroup> sortFailures(std::vector<FailureGroup> groups) {
  std::sort(groups.begin(), groups.end(), [](const FailureGroup& a, const FailureGroup& b) {
    // Equal counts fall back to the text, so the order does not depend on how the groups arrived.
    if (a.count != b.count) return a.count > b.count;
    return a.error < b.error;
  });
  return groups;
}

std::array<std::int64_t, kHoldBuckets.size()> holdBucketCounts(const HoldCounts& hold) {
  std::array<std::int64_t, kHoldBuckets.size()> counts{};
  std::size_t bucket = 0;
  // Bars only rise, so the bucket never has to step back; the last bucket's INT64_MAX bound stops
  // the inner loop from running past the array.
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
    // Reached when the slots add up to fewer trades than the rank asks for.
    return static_cast<std::int64_t>(kHoldSlots);
  };
  // Integer forms of the rounded-up rank: 4 trades give median rank 2, and 11 trades give (99 + 9)
  // / 10 = 10 for the 90 % rank.
  s.median = atRank((hold.trades + 1) / 2);
  s.p90 = atRank((hold.trades * 9 + 9) / 10);
  return s;
}

}  // namespace fennick::report

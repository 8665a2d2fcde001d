// Splitting each combination's trades at the split time by entry, ranking the first half and
// scoring the second.
#include "report/model/walk_forward.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "base/rounding.hpp"
#include "format/run_at.hpp"
#include "report/model/model_parts.hpp"
#include "report/read/run_groups.hpp"

namespace fennick::report {

// Divides trades at a split time and compares how combinations did before and after it. parseSplit
// turns the user's text into a SplitAt, which walkForward resolves to one time per interval, then
// sums each kept trade into the in-sample or out-of-sample half of its combination. The lines come
// out ranked by the first half, and walkPersistence relies on that order when it counts over the
// leading ones.
std::optional<SplitAt> parseSplit(std::string_view text) {
  if (text.find('-') != std::string_view::npos) {
    const std::string stamp =
        text.size() == 10 ? std::string(text) + "T00:00:00Z" : std::string(text);
    const auto seconds = runAtSeconds(stamp);
    if (!seconds) return std::nullopt;
    return SplitAt{*seconds * 1000, 0};
  }
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars accepts "nan" and "inf", and NaN would pass both range comparisons, so isfinite has
  // to refuse it.
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      !std::isfinite(value) || value <= 0 || value >= 1) {
    return std::nullopt;
  }
  return SplitAt{std::nullopt, value};
}

// With top 3, in-sample ROI 12, 4, -1 and out-of-sample ROI 3, -2, 5, the result is shown 3,
// positive 2, stillPositive 1: the third line's later gain does not count.
WalkPersistence walkPersistence(const WalkForward& w, std::size_t top) {
  WalkPersistence p;
  p.shown = top > 0 ? std::min(top, w.lines.size()) : w.lines.size();
  for (std::size_t i = 0; i < p.shown; ++i) {
    if (w.lines[i].inRoi <= 0) continue;
    ++p.positive;
    if (w.lines[i].outTrades > 0 && w.lines[i].outRoi > 0) ++p.stillPositive;
  }
  return p;
}

WalkForward walkForward(const ReportModel& m, const TradeAggregator& trades,
                        const std::vector<bool>& keptKeys, SplitAt split) {
  WalkForward w;
  w.split = split;
  for (int i = 0; i < kIntervalCount; ++i) {
    const IntervalWindow& win = m.windows[static_cast<std::size_t>(i)];
    const auto& span = win.trades;
    if (split.timeMs) {
      w.splitMs[static_cast<std::size_t>(i)] = split.timeMs;
    } else if (span) {
      // A span from 1000 to 2000 with fraction 0.25 splits at 1250. An interval without trades
      // gets no split here, and its keys are skipped below.
      const double length = static_cast<double>(span->lastMs - span->firstMs);
      w.splitMs[static_cast<std::size_t>(i)] =
          span->firstMs + static_cast<std::int64_t>(std::floor(length * split.fraction));
    }
  }
  const double fee = m.rank == RankBy::kGross ? 0 : m.feeRoi;
  struct Halves {
    std::int64_t inTrades = 0;
    double inSum = 0;
    std::int64_t outTrades = 0;
    double outSum = 0;
  };
  std::array<Halves, kComboCount> halves{};
  for (std::size_t k = 0; k < trades.keys().size(); ++k) {
    // keptKeys runs parallel to trades.keys(), so it needs an entry for each key.
    if (!keptKeys[k]) continue;
    const KeyTrades& key = trades.keys()[k];
    const int interval = comboAt(key.combo).interval;
    const auto& at = w.splitMs[static_cast<std::size_t>(interval)];
    if (!at) continue;
    const std::int64_t bar = kIntervals[static_cast<std::size_t>(interval)].ms;
    Halves& h = halves[static_cast<std::size_t>(key.combo)];
    for (const TradePoint& t : key.points) {
      // The entry time is derived from the exit: leaving at 10000 after 3 bars of 1000 means entry
      // at 7000. An entry exactly at the split is out-of-sample.
      if (t.exitTime - t.holdBars * bar < *at) {
        ++h.inTrades;
        h.inSum += t.roi - fee;
      } else {
        ++h.outTrades;
        h.outSum += t.roi - fee;
      }
    }
  }
  for (int c = 0; c < kComboCount; ++c) {
    const Halves& h = halves[static_cast<std::size_t>(c)];
    // The totals are added before the skip, so they include combinations that get no line.
    w.inTrades += h.inTrades;
    w.outTrades += h.outTrades;
    if (h.inTrades == 0) continue;
    w.lines.push_back(
        WalkLine{c, h.inTrades, round2(h.inSum), h.outTrades, round2(h.outSum), 0, std::nullopt});
  }
  std::stable_sort(w.lines.begin(), w.lines.end(),
                   [](const WalkLine& a, const WalkLine& b) { return a.inRoi > b.inRoi; });
  for (std::size_t i = 0; i < w.lines.size(); ++i) w.lines[i].inRank = i + 1;
  // Out-of-sample ranks among the lines with out-of-sample trades.
  std::vector<std::size_t> order;
  // Sorting indices leaves w.lines in its in-sample order.
  for (std::size_t i = 0; i < w.lines.size(); ++i) {
    if (w.lines[i].outTrades > 0) order.push_back(i);
  }
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return w.lines[a].outRoi > w.lines[b].outRoi;
  });
  for (std::size_t r = 0; r < order.size(); ++r) w.lines[order[r]].outRank = r + 1;
  return w;
}

}  // namespace fennick::report

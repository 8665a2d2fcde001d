// Matching the results of two runs threshold by threshold, the persistence figure and the
// overlap of the runs' windows.
#include "report/model/compare.hpp"

#include <algorithm>
#include <unordered_set>

#include "format/run_at.hpp"
#include "report/read/run_groups.hpp"

namespace fennick::report {

namespace {

double roiOf(const ReportModel& m, int combo) {
  const ComboFigures& f = m.combos[static_cast<std::size_t>(combo)];
  return m.rank == RankBy::kGross ? f.totalRoi : f.netRoi;
}

// The 1-based rank of the result holding `combo` among the ranked results of `m`. Every
// threshold of a result has the same rows, so the result's rank is each threshold's.
std::optional<std::size_t> rankOf(const ReportModel& m, int combo) {
  const ComboId id = comboAt(combo);
  for (std::size_t i = 0; i < m.ranked.size(); ++i) {
    const ComboId r = comboAt(m.ranked[i].combo);
    if (r.strategy == id.strategy && r.interval == id.interval && r.threshold <= id.threshold &&
        id.threshold <= m.ranked[i].lastThreshold) {
      return i + 1;
    }
  }
  return std::nullopt;
}

CompareLine lineOf(const ReportModel& older, const ReportModel& newer, int combo) {
  CompareLine l;
  l.result = ResultLine{combo, comboAt(combo).threshold};
  l.oldRoi = roiOf(older, combo);
  l.newRoi = roiOf(newer, combo);
  l.oldRank = rankOf(older, combo);
  l.newRank = rankOf(newer, combo);
  l.oldRows = older.combos[static_cast<std::size_t>(combo)].rows > 0;
  l.newRows = newer.combos[static_cast<std::size_t>(combo)].rows > 0;
  return l;
}

bool sameFigures(const CompareLine& a, const CompareLine& b) {
  return a.oldRoi == b.oldRoi && a.newRoi == b.newRoi && a.oldRank == b.oldRank &&
         a.newRank == b.newRank && a.oldRows == b.oldRows && a.newRows == b.newRows;
}

// The lines of one result: its thresholds one by one, neighbours whose figures agree in both
// runs joined again. `keep` picks the thresholds that get a line.
template <class Keep>
std::vector<CompareLine> splitResult(const ReportModel& older, const ReportModel& newer,
                                     const ResultLine& r, Keep keep) {
  std::vector<CompareLine> lines;
  const ComboId first = comboAt(r.combo);
  for (int t = first.threshold; t <= r.lastThreshold; ++t) {
    const int combo = comboIndex({first.strategy, first.interval, t});
    if (!keep(combo)) continue;
    CompareLine l = lineOf(older, newer, combo);
    if (!lines.empty()) {
      CompareLine& last = lines.back();
      if (last.result.lastThreshold + 1 == t && sameFigures(last, l)) {
        last.result.lastThreshold = t;
        continue;
      }
    }
    lines.push_back(l);
  }
  return lines;
}

// The earliest and the latest start of a side's runs; none when a start cannot be read.
std::optional<std::pair<std::int64_t, std::int64_t>> startSpan(const ReportModel& m) {
  std::optional<std::pair<std::int64_t, std::int64_t>> span;
  for (const Summary& run : m.runs) {
    const auto start = runAtSeconds(run.RunAt);
    if (!start) return std::nullopt;
    const std::int64_t ms = *start * 1000;
    if (!span) span = std::pair{ms, ms};
    span->first = std::min(span->first, ms);
    span->second = std::max(span->second, ms);
  }
  return span;
}

}  // namespace

Comparison compareRuns(const ReportModel& older, const ReportModel& newer, std::size_t top) {
  Comparison c;
  const std::size_t oldCount = top > 0 ? std::min(top, older.ranked.size()) : older.ranked.size();
  std::unordered_set<int> oldTopCombos;
  for (std::size_t i = 0; i < oldCount; ++i) {
    for (CompareLine& l : splitResult(older, newer, older.ranked[i], [](int) { return true; })) {
      for (int t = comboAt(l.result.combo).threshold; t <= l.result.lastThreshold; ++t)
        oldTopCombos.insert(l.result.combo + (t - comboAt(l.result.combo).threshold));
      if (l.oldRows && l.oldRoi > 0) {
        ++c.oldPositive;
        if (l.newRows && l.newRoi > 0) ++c.stillPositive;
      }
      if (l.newRank) ++c.stillRanked;
      c.oldTop.push_back(l);
    }
  }
  const std::size_t newCount = top > 0 ? std::min(top, newer.ranked.size()) : newer.ranked.size();
  for (std::size_t i = 0; i < newCount; ++i) {
    for (CompareLine& l : splitResult(older, newer, newer.ranked[i],
                                      [&](int combo) { return !oldTopCombos.contains(combo); })) {
      c.newEntries.push_back(l);
    }
  }

  const auto oldSpan = startSpan(older);
  const auto newSpan = startSpan(newer);
  if (oldSpan && newSpan) {
    for (int i = 0; i < kIntervalCount; ++i) {
      const std::int64_t bar = kIntervals[static_cast<std::size_t>(i)].ms;
      const std::int64_t reach = kCandleLimit * bar;
      const std::int64_t from = std::max(oldSpan->first, newSpan->first) - reach;
      const std::int64_t to = std::min(oldSpan->second, newSpan->second);
      WindowOverlap o;
      o.windowBars = (newSpan->second - (newSpan->first - reach)) / bar;
      o.sharedBars = std::max<std::int64_t>(0, to - from) / bar;
      c.overlap[static_cast<std::size_t>(i)] = o;
    }
  }
  return c;
}

}  // namespace fennick::report

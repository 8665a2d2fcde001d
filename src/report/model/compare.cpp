// Matching the results of two runs by combination, and the persistence figure.
#include "report/model/compare.hpp"

#include <algorithm>

namespace fennick::report {

namespace {

double roiOf(const ReportModel& m, int combo) {
  const ComboFigures& f = m.combos[static_cast<std::size_t>(combo)];
  return m.rank == RankBy::kGross ? f.totalRoi : f.netRoi;
}

// The 1-based rank of the result holding `combo` among the ranked results of `m`.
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

CompareLine lineOf(const ReportModel& older, const ReportModel& newer, const ResultLine& r) {
  CompareLine l;
  l.result = r;
  l.oldRoi = roiOf(older, r.combo);
  l.newRoi = roiOf(newer, r.combo);
  l.oldRank = rankOf(older, r.combo);
  l.newRank = rankOf(newer, r.combo);
  l.oldRows = older.combos[static_cast<std::size_t>(r.combo)].rows > 0;
  l.newRows = newer.combos[static_cast<std::size_t>(r.combo)].rows > 0;
  return l;
}

}  // namespace

Comparison compareRuns(const ReportModel& older, const ReportModel& newer, std::size_t top) {
  Comparison c;
  const std::size_t oldCount = top > 0 ? std::min(top, older.ranked.size()) : older.ranked.size();
  for (std::size_t i = 0; i < oldCount; ++i) {
    CompareLine l = lineOf(older, newer, older.ranked[i]);
    if (l.newRows && l.newRoi > 0) ++c.stillPositive;
    if (l.newRank) ++c.stillRanked;
    c.oldTop.push_back(l);
  }
  const std::size_t newCount = top > 0 ? std::min(top, newer.ranked.size()) : newer.ranked.size();
  for (std::size_t i = 0; i < newCount; ++i) {
    const CompareLine l = lineOf(older, newer, newer.ranked[i]);
    if (!l.oldRank || *l.oldRank > oldCount) c.newEntries.push_back(l);
  }
  return c;
}

}  // namespace fennick::report

// Matching the results of two runs by combination, the persistence figure, and its text.
#include "report/compare_report.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/number_text.hpp"
#include "report/text_report.hpp"

namespace fennick::report {

namespace {

// The model's own `rank` picks gross or net. The two sides of a comparison are in the same measure
// only when both models have the same `rank`, and renderComparison names the older one's. `combo`
// must be a valid index into `combos`.
double roiOf(const ReportModel& m, int combo) {
  const ComboFigures& f = m.combos[static_cast<std::size_t>(combo)];
  return m.rank == RankBy::kGross ? f.totalRoi : f.netRoi;
}

// The 1-based rank of the result holding `combo` among the ranked results of `m`.
std::optional<std::size_t> rankOf(const ReportModel& m, int combo) {
  // A ranked result can stand for a range of thresholds, from that of its `combo` up to
  // `lastThreshold`, so the search tests for containment instead of equal indexes. A result
  // covering 0.5 to 0.7 at index 3 holds the combination at 0.6, which then has rank 4.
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

// `r` may come from either model's ranking. Its `combo` index is looked up in both, so both must
// number combinations alike. For a result covering several thresholds, that one combination stands
// for it on both sides.
CompareLine lineOf(const ReportModel& older, const ReportModel& newer, const ResultLine& r) {
  CompareLine l;
  l.result = r;
  l.oldRoi = roiOf(older, r.combo);
  l.newRoi = roiOf(newer, r.combo);
  l.oldRank = rankOf(older, r.combo);
  l.newRank = rankOf(newer, r.combo);
  // Tells a combination that has no rows from one whose ROI really is 0; the table prints "-" for
  // the former.
  l.oldRows = older.combos[static_cast<std::size_t>(r.combo)].rows > 0;
  l.newRows = newer.combos[static_cast<std::size_t>(r.combo)].rows > 0;
  return l;
}

std::string rankText(const std::optional<std::size_t>& rank) {
  return rank ? fmt::format("{}", *rank) : std::string("-");
}

std::string changeText(const CompareLine& l) {
  // A missing rank is settled before the ranks are read. Ranked only in NEW gives "new"; anything
  // else without both ranks gives "out".
  if (!l.oldRank || !l.newRank) return l.newRank ? "new" : "out";
  // Ranks are unsigned, so they are converted before subtracting, or a drop would wrap around.
  // From rank 5 to rank 2 gives "+3", from 2 to 5 gives "-3".
  const auto up = static_cast<std::int64_t>(*l.oldRank) - static_cast<std::int64_t>(*l.newRank);
  if (up == 0) return "=";
  return fmt::format("{:+}", up);
}

void appendLines(std::string& out, const std::vector<CompareLine>& lines) {
  // The heading and the rows share one format, which keeps the columns aligned; a width changed
  // here moves both.
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<9} {:>10} {:>8} {:>10} {:>8} {:>7}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "OLD ROI", "OLD rank", "NEW ROI",
                     "NEW rank", "change");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CompareLine& l = lines[i];
    const ComboId id = comboAt(l.result.combo);
    out += fmt::format(kRow, i + 1, strategyName(id.strategy), intervalLabel(id.interval),
                       thresholdRangeText(l.result), l.oldRows ? fixed(l.oldRoi) : std::string("-"),
                       rankText(l.oldRank), l.newRows ? fixed(l.newRoi) : std::string("-"),
                       rankText(l.newRank), changeText(l));
  }
}

std::string sideText(const ReportModel& m) {
  std::string files;
  for (const FileStats& f : m.mainFiles) {
    if (!files.empty()) files += ", ";
    files += f.path;
  }
  // The names are made terminal-safe before they are fitted, so the width of 40 applies to the
  // text actually shown.
  return fmt::format("{}, {} in {}; {}", counted(m.overall.combos, "combination row"),
                     counted(m.overall.symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"),
                     fitWidth(terminalSafe(files), 40));
}

}  // namespace

Comparison compareRuns(const ReportModel& older, const ReportModel& newer, std::size_t top) {
  Comparison c;
  // A `top` of 0 takes every ranked result, and a `top` beyond the list is cut to its length.
  const std::size_t oldCount = top > 0 ? std::min(top, older.ranked.size()) : older.ranked.size();
  for (std::size_t i = 0; i < oldCount; ++i) {
    CompareLine l = lineOf(older, newer, older.ranked[i]);
    // Being positive needs rows in NEW but no rank there, so a result can count here and still be
    // missing from stillRanked, for instance when NEW does not rank it for having too few trades.
    if (l.newRows && l.newRoi > 0) ++c.stillPositive;
    if (l.newRank) ++c.stillRanked;
    c.oldTop.push_back(l);
  }
  const std::size_t newCount = top > 0 ? std::min(top, newer.ranked.size()) : newer.ranked.size();
  for (std::size_t i = 0; i < newCount; ++i) {
    const CompareLine l = lineOf(older, newer, newer.ranked[i]);
    // The old rank is held against the number of OLD results actually followed. With 10 followed,
    // a NEW result that was 14th in OLD is listed as an entry, while one that was 10th is not. If
    // OLD ranked nothing, every NEW top result is listed.
    if (!l.oldRank || *l.oldRank > oldCount) c.newEntries.push_back(l);
  }
  return c;
}

std::string renderComparison(const Comparison& c, const ReportModel& older,
                             const ReportModel& newer) {
  std::string out = "fennick-report --compare\n";
  out += "  OLD: " + sideText(older) + "\n";
  out += "  NEW: " + sideText(newer) + "\n";
  const std::string unit =
      older.rank == RankBy::kGross ? "total realized ROI" : "total ROI net of fees";
  out += fmt::format("Results ranked by {}, with at least {}; ROI is {}.\n", rankTitle(older.rank),
                     counted(older.minTrades, "trade"), unit);
  out += '\n';
  if (c.oldTop.empty()) {
    out += fmt::format("Persistence: OLD has no result with at least {} to follow\n",
                       counted(older.minTrades, "trade"));
  } else {
    // `oldTop` is not empty in this branch, so the share has a total above zero.
    out += fmt::format(
        "Persistence: of OLD's top {}, {} still positive in NEW ({}); {} ranked in NEW\n",
        counted(static_cast<std::int64_t>(c.oldTop.size()), "result"),
        plural(static_cast<std::int64_t>(c.stillPositive), "is", "are"),
        share(static_cast<std::int64_t>(c.stillPositive),
              static_cast<std::int64_t>(c.oldTop.size())),
        c.stillRanked == 1 ? "1 is still" : fmt::format("{} are still", c.stillRanked));
    out += "\nOLD's top results in NEW (change: places moved up; out: not ranked in NEW)\n";
    appendLines(out, c.oldTop);
  }
  if (!c.newEntries.empty()) {
    out += "\nNEW's top results that were not in OLD's top\n";
    appendLines(out, c.newEntries);
  }
  // Each side is checked by itself, so the text can end with two warnings; comparing addresses
  // tells which label to print.
  for (const auto* m : {&older, &newer}) {
    if (m->repeatedRows > 0 || m->supersededRows > 0) {
      out += fmt::format(
          "\nWarning: {} repeats rows; each counted once (the newest). Run fennick-report on its\n"
          "         files alone for details.\n",
          m == &older ? "OLD" : "NEW");
    }
  }
  return out;
}

}  // namespace fennick::report

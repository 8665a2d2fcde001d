// The terminal text of a comparison of two runs.
#include "report/render/compare_text.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/render/number_text.hpp"
#include "report/render/text_report.hpp"

namespace fennick::report {

namespace {

// Ranks are optional because a result of one run may be unranked in the other. The dash keeps such
// a gap apart from a real rank number.
std::string rankText(const std::optional<std::size_t>& rank) {
  return rank ? fmt::format("{}", *rank) : std::string("-");
}

// A line lacking either rank gets a word instead of a number: "new" when only NEW ranks it, "out"
// when NEW does not, which includes a line that neither run ranks. Otherwise the old rank minus
// the new one counts the places gained, since a smaller rank is better: from 7 to 3 gives +4, from
// 2 to 5 gives -3.
std::string changeText(const CompareLine& l) {
  if (!l.oldRank || !l.newRank) return l.newRank ? "new" : "out";
  // Ranks are unsigned, so both are made signed before the subtraction; 2 - 5 would otherwise wrap
  // to a huge number instead of -3.
  const auto up = static_cast<std::int64_t>(*l.oldRank) - static_cast<std::int64_t>(*l.newRank);
  if (up == 0) return "=";
  return fmt::format("{:+}", up);
}

void appendLines(std::string& out, const std::vector<CompareLine>& lines) {
  // The heading and the rows share this format so that their columns line up. The nine widths add
  // up to 76 and the eight spaces make 84, within the 100 columns. The widths are minimums: a
  // longer text is not cut and pushes the rest of its line to the right.
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<9} {:>10} {:>8} {:>10} {:>8} {:>7}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "OLD ROI", "OLD rank", "NEW ROI",
                     "NEW rank", "change");
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const CompareLine& l = lines[i];
    const ComboId id = comboAt(l.result.combo);
    // The first column is the place in this list, not a rank. An ROI without rows behind it prints
    // as a dash, because 0 would read as a result that broke even.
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
  // The paths are joined first and cut as one text, so many files still leave the line short.
  // Cleaning for the terminal comes before the fit, so the width is measured on the text that gets
  // printed.
  return fmt::format("{}, {} in {}; {}", counted(m.overall.Combos, "combination row"),
                     counted(m.overall.Symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"),
                     fitWidth(terminalSafe(files), 40));
}

// The bars both runs' windows cover, per interval, and a warning when they share any.
void appendOverlap(std::string& out, const Comparison& c) {
  // The first interval stands for the rest: once it has an overlap, the loop below dereferences
  // each interval's entry without a check. Whoever fills the array must therefore set every entry
  // or leave the first one empty.
  if (!c.overlap[0]) {
    out += "Windows: a run start cannot be read; their overlap is unknown.\n\n";
    return;
  }
  std::string shares;
  std::optional<int> widest;
  for (int i = 0; i < kIntervalCount; ++i) {
    const WindowOverlap& o = *c.overlap[static_cast<std::size_t>(i)];
    shares += fmt::format(" {} {}/{}", intervalLabel(i), o.sharedBars, o.windowBars);
    // Later intervals overwrite earlier ones, so this ends as the last interval in grid order that
    // shares bars, and it stays empty when none does. The warning quotes that interval alone.
    if (o.sharedBars > 0) widest = i;
  }
  out += "Windows (bars of NEW's window that OLD's covers too, from the runs' start times and " +
         fmt::format("{} candles):\n {}\n", kCandleLimit, shares);
  if (widest) {
    const WindowOverlap& o = *c.overlap[static_cast<std::size_t>(*widest)];
    out += fmt::format(
        "Warning: the two runs' windows overlap (at {} they share {} of {} bars). NEW's figures\n"
        "         there rest partly on the same candles as OLD's: they are not out of sample.\n",
        intervalLabel(*widest), o.sharedBars, o.windowBars);
  }
  out += '\n';
}

}  // namespace

std::string renderComparison(const Comparison& c, const ReportModel& older,
                             const ReportModel& newer) {
  std::string out = "fennick-report --compare\n";
  out += "  OLD: " + sideText(older) + "\n";
  out += "  NEW: " + sideText(newer) + "\n";
  // The unit, the ranking and the least number of trades are read from OLD's model only, so the
  // text fits both sides only when NEW's model was built with the same settings.
  const std::string unit =
      older.rank == RankBy::kGross ? "total realized ROI" : "total ROI net of fees";
  out += fmt::format("Results ranked by {}, with at least {}; ROI is {}.\n", rankTitle(older.rank),
                     counted(older.minTrades, "trade"), unit);
  out += '\n';
  appendOverlap(out, c);
  if (c.oldTop.empty()) {
    out += fmt::format("Persistence: OLD has no result with at least {} to follow\n",
                       counted(older.minTrades, "trade"));
  } else {
    const auto lines = static_cast<std::int64_t>(c.oldTop.size());
    const auto positive = static_cast<std::int64_t>(c.oldPositive);
    // With no positive result there is nothing to take a share of, so this case gets its own
    // sentence and the division by zero does not arise.
    if (positive == 0) {
      out += fmt::format("Persistence: none of OLD's top {} was positive; none to follow\n",
                         counted(lines, "result"));
    } else {
      out += fmt::format(
          "Persistence: of OLD's top {}, {} positive; of these, {} still positive in NEW ({})\n",
          counted(lines, "result"), plural(positive, "was", "were"),
          plural(static_cast<std::int64_t>(c.stillPositive), "is", "are"),
          share(static_cast<std::int64_t>(c.stillPositive), positive));
    }
    // This count covers the whole list, the results that were not positive included, unlike the
    // sentence before it, which follows only the positive ones.
    out += fmt::format("             {} of the {} {} ranked in NEW\n", c.stillRanked, lines,
                       c.stillRanked == 1 ? "is" : "are");
    out += "\nOLD's top results in NEW (change: places moved up; out: not ranked in NEW)\n";
    appendLines(out, c.oldTop);
  }
  if (!c.newEntries.empty()) {
    out += "\nNEW's top results that were not in OLD's top\n";
    appendLines(out, c.newEntries);
  }
  for (const auto* m : {&older, &newer}) {
    // The loop runs over pointers to the two models, so comparing addresses tells which side a
    // warning is about; each side can get its own.
    if (m->repeatedRows > 0 || m->supersededRows > 0) {
      out += fmt::format(
          "\nWarning: {} repeats rows; each counted once (the newest source's). Run "
          "fennick-report\n"
          "         on its files alone for details.\n",
          m == &older ? "OLD" : "NEW");
    }
  }
  return out;
}

}  // namespace fennick::report

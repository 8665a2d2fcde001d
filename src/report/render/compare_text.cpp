// The terminal text of a comparison of two runs.
#include "report/render/compare_text.hpp"

#include <cstdint>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/render/number_text.hpp"
#include "report/render/text_report.hpp"

namespace fennick::report {

namespace {

std::string rankText(const std::optional<std::size_t>& rank) {
  return rank ? fmt::format("{}", *rank) : std::string("-");
}

std::string changeText(const CompareLine& l) {
  if (!l.oldRank || !l.newRank) return l.newRank ? "new" : "out";
  const auto up = static_cast<std::int64_t>(*l.oldRank) - static_cast<std::int64_t>(*l.newRank);
  if (up == 0) return "=";
  return fmt::format("{:+}", up);
}

void appendLines(std::string& out, const std::vector<CompareLine>& lines) {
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
  return fmt::format("{}, {} in {}; {}", counted(m.overall.combos, "combination row"),
                     counted(m.overall.symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"),
                     fitWidth(terminalSafe(files), 40));
}

}  // namespace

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

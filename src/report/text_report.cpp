// Writing the row sections of the terminal report: header, leaderboard, best per interval,
// failure groups, totals per run and overall, and the bad lines.
#include "report/text_report.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "base/rounding.hpp"
#include "report/number_text.hpp"

namespace fennick::report {

namespace {

// Turns a finished report model into one string for the terminal. renderText copies the ranking,
// cuts the copy to the requested length and hands that same list to the leaderboard and the trade
// sections, so both cover the same combinations. The helpers append to one shared output string
// and leave the model untouched, so the order of the calls is the order of the sections. Ranking
// and best-per-interval entries are indices into m.combos of the same model. Run times, hosts,
// error texts, paths and reasons pass through terminalSafe before they are measured or cut.
constexpr std::size_t kFailureGroupsShown = 20;

// Bit i of the mask stands for interval i, so labels come out in grid order: a mask of 5 gives the
// labels of intervals 0 and 2 with one space between them. Higher bits than the grid has are
// ignored, and a zero mask gives an empty text.
std::string intervalsText(unsigned mask) {
  std::string text;
  for (int i = 0; i < kIntervalCount; ++i) {
    if (!(mask & (1u << i))) continue;
    if (!text.empty()) text += ' ';
    text += intervalLabel(i);
  }
  return text;
}

void appendHeader(std::string& out, const ReportModel& m) {
  std::int64_t mainLines = 0;
  for (const FileStats& f : m.mainFiles) mainLines += f.lines;
  out += fmt::format("fennick-report: {} ({})",
                     counted(static_cast<std::int64_t>(m.mainFiles.size()), "main file"),
                     counted(mainLines, "line"));
  if (m.hasTrades) {
    std::int64_t tradeLines = 0;
    for (const FileStats& f : m.tradeFiles) tradeLines += f.lines;
    out += fmt::format(", {} ({})",
                       counted(static_cast<std::int64_t>(m.tradeFiles.size()), "trade file"),
                       counted(tradeLines, "line"));
  }
  out += '\n';
  out += fmt::format("{}, {}, {} in {}", counted(m.overall.combos, "combination row"),
                     counted(m.overall.failed, "failed download"),
                     counted(m.overall.symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"));
  if (m.hasTrades) out += fmt::format(", {}", counted(m.tradeLines, "trade"));
  out += '\n';
  if (m.badLineCount > 0) out += counted(m.badLineCount, "bad line") + ", listed at the end\n";
}

void appendLeaderboard(std::string& out, const ReportModel& m, const std::vector<int>& shown) {
  out += '\n';
  if (m.ranking.empty()) {
    out += "Leaderboard: no combination rows\n";
    return;
  }
  const auto total = m.ranking.size();
  // The shown list is a prefix of the ranking, so equal sizes mean nothing was cut. With 10 of 56
  // combinations shown the title reads "top 10 of 56".
  out +=
      shown.size() < total
          ? fmt::format(
                "Leaderboard: top {} of {} combinations by total realized ROI over all symbols\n",
                shown.size(), total)
          : fmt::format("Leaderboard: all {} combinations by total realized ROI over all symbols\n",
                        total);
  // Headings and rows share this format so the columns line up. The widths add up to 83 and the
  // ten gaps bring a row to 93 columns, within kTerminalWidth. A width is a minimum: a longer
  // value shifts the rest of its row instead of being cut.
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:>4} {:>7} {:>7} {:>6} {:>11} {:>9} {:>6} {:>9}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "symbols", "trades", "win%", "total ROI",
                     "mean ROI", "ROI>0", "worst DD");
  for (std::size_t rank = 0; rank < shown.size(); ++rank) {
    const ComboFigures& f = m.combos[static_cast<std::size_t>(shown[rank])];
    out += fmt::format(kRow, rank + 1, strategyName(f.id.strategy), intervalLabel(f.id.interval),
                       thresholdText(thresholdValue(f.id.threshold)), f.rows, f.trades,
                       percent(f.winRate), fixed(f.totalRoi), fixed(f.meanRoi),
                       percent(f.positiveShare), fixed(f.worstDrawdown));
  }
}

void appendBestPerInterval(std::string& out, const ReportModel& m) {
  if (m.ranking.empty()) return;
  out += "\nBest combination per interval\n";
  constexpr auto kRow = "  {:<4} {:<18} {:>4} {:>11} {:>9} {:>6} {:>7} {:>7}\n";
  out += fmt::format(kRow, "int", "strategy", "thr", "total ROI", "mean ROI", "win%", "trades",
                     "symbols");
  for (int i = 0; i < kIntervalCount; ++i) {
    const auto& best = m.bestPerInterval[static_cast<std::size_t>(i)];
    // An interval without a best combination still gets a line, so the table covers the whole
    // grid.
    if (!best) {
      out += fmt::format("  {:<4} no combination rows\n", intervalLabel(i));
      continue;
    }
    const ComboFigures& f = m.combos[static_cast<std::size_t>(*best)];
    out += fmt::format(kRow, intervalLabel(i), strategyName(f.id.strategy),
                       thresholdText(thresholdValue(f.id.threshold)), fixed(f.totalRoi),
                       fixed(f.meanRoi), percent(f.winRate), f.trades, f.rows);
  }
}

void appendFailures(std::string& out, const ReportModel& m) {
  out += '\n';
  if (m.failures.empty()) {
    out += "Failed downloads: none\n";
    return;
  }
  out += fmt::format(
      "Failed downloads: {} with {}\n", m.overall.failed,
      plural(static_cast<std::int64_t>(m.failures.size()), "error text", "different error texts"));
  constexpr auto kRow = "{:>8}  {:<22}  {}\n";
  out += fmt::format(kRow, "count", "intervals", "error");
  // The columns before the error take 8 + 2 + 22 + 2 = 34, and one column at the right edge stays
  // free, which leaves 100 - 1 - 34 = 65 for the error. A change to the widths in kRow must be
  // repeated here.
  const std::size_t errorWidth = kTerminalWidth - 1 - (8 + 2 + 22 + 2);
  std::int64_t hiddenCount = 0;
  for (std::size_t i = 0; i < m.failures.size(); ++i) {
    const FailureGroup& g = m.failures[i];
    // Groups past the limit are not printed, but their counts are still summed for the closing
    // line. With 23 groups that line gives the downloads of the last 3 and says "3 more error
    // texts".
    if (i >= kFailureGroupsShown) {
      hiddenCount += g.count;
      continue;
    }
    const std::string text = g.error.empty() ? "(empty error text)" : terminalSafe(g.error);
    out += fmt::format(kRow, g.count, intervalsText(g.intervals), fitWidth(text, errorWidth));
  }
  if (m.failures.size() > kFailureGroupsShown) {
    out += fmt::format("{:>8}  ... and {} more error texts\n", hiddenCount,
                       m.failures.size() - kFailureGroupsShown);
  }
  if (std::any_of(m.failures.begin(), m.failures.end(),
                  [](const FailureGroup& g) { return hasPlaceholders(g.error); })) {
    out += "  {symbol} and {bar} stand for the symbol and bar code of each failed request.\n";
  }
}

void appendTotals(std::string& out, const ReportModel& m) {
  out += "\nTotals (each run's line matches that run's summary)\n";
  constexpr auto kRow = "  {:<25} {:<10} {:>7} {:>6} {:>6} {:>8} {:>7} {:>7} {:>12}\n";
  out += fmt::format(kRow, "run_at", "host", "symbols", "combos", "failed", "trades", "wins",
                     "losses", "realized ROI");
  auto line = [&](std::string_view runAt, std::string_view host, const RunTotals& t) {
    // The text is made printable before it is cut, so the width is measured on what is really
    // shown. The ROI sum is rounded only for display; the model keeps the unrounded value.
    out += fmt::format(kRow, fitWidth(terminalSafe(runAt), 25), fitWidth(terminalSafe(host), 10),
                       t.symbols, t.combos, t.failed, t.trades, t.wins, t.losses,
                       fixed(round2(t.roiSum)));
  };
  for (const RunTotals& run : m.runs) line(run.runAt, run.host, run);
  // With exactly one run this line would repeat the one above it. With no runs it is the table's
  // only row.
  if (m.runs.size() != 1) line("all runs", "", m.overall);
}

void appendBadLines(std::string& out, const ReportModel& m) {
  if (m.badLineCount == 0) return;
  out += fmt::format("\nBad lines: {} (not valid rows or trades; left out of every figure above)\n",
                     m.badLineCount);
  for (const BadLine& b : m.badLines) {
    // The place stays whole however long the path; a reason that does not fit beside it goes
    // on the next line.
    const std::string place = terminalSafe(fmt::format("  {}:{}:", b.file, b.line));
    const std::string reason = terminalSafe(b.reason);
    // Place, one space and reason must stay under 100 columns together: 60 + 1 + 38 = 99 share a
    // line, while 60 + 1 + 39 = 100 moves the reason down.
    if (displayWidth(place) + 1 + displayWidth(reason) < kTerminalWidth) {
      out += place + " " + reason + "\n";
    } else {
      // Six columns of indent and at most 93 of reason make 99, the same limit as for a shared
      // line.
      out += place + "\n      " + fitWidth(reason, kTerminalWidth - 7) + "\n";
    }
  }
  // The count can be larger than the list of kept lines, so the rest is given as a number only.
  if (m.badLineCount > static_cast<std::int64_t>(m.badLines.size())) {
    out += fmt::format("  ... and {} more\n",
                       m.badLineCount - static_cast<std::int64_t>(m.badLines.size()));
  }
}

}  // namespace

std::string renderText(const ReportModel& m, std::size_t top) {
  std::vector<int> shown = m.ranking;
  // A top of 0, or one not below the ranking's size, keeps the full list. Otherwise the tail is
  // dropped, which keeps the best because the ranking runs from best to worst.
  if (top > 0 && shown.size() > top) shown.resize(top);
  std::string out;
  appendHeader(out, m);
  appendLeaderboard(out, m, shown);
  appendBestPerInterval(out, m);
  appendFailures(out, m);
  appendTotals(out, m);
  if (m.hasTrades) appendTradeSections(out, m, shown);
  appendBadLines(out, m);
  return out;
}

}  // namespace fennick::report

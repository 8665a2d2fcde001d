// Writing the row sections of the terminal report: header and warnings, leaderboard and the
// results listed apart, best per interval, the window of each interval, the per-symbol table,
// failure groups, totals per run and overall, and the bad lines.
#include "report/render/text_report.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "base/rounding.hpp"
#include "format/strategies.hpp"
#include "report/render/column_fit.hpp"
#include "report/render/number_text.hpp"
#include "report/render/read_warnings.hpp"
#include "report/render/text_trades.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

namespace {

// Groups past this number are not listed one by one; appendFailures adds their counts into a
// single closing line.
constexpr std::size_t kFailureGroupsShown = 20;

// Bit i of the mask stands for interval i, so a mask of 5 (bits 0 and 2) gives the labels of the
// first and third intervals with a space between them. A mask of 0 gives an empty text.
std::string intervalsText(unsigned mask) {
  std::string text;
  for (int i = 0; i < kIntervalCount; ++i) {
    if (!(mask & (1u << i))) continue;
    if (!text.empty()) text += ' ';
    text += intervalLabel(i);
  }
  return text;
}

// Up to `top` of `all` (0: all of them).
std::vector<ResultLine> firstOf(const std::vector<ResultLine>& all, std::size_t top) {
  // Works on a copy, so cutting the list leaves the model whole for the totals and counts that
  // still need all of it.
  std::vector<ResultLine> shown = all;
  if (top > 0 && shown.size() > top) shown.resize(top);
  return shown;
}

// A warning, its words wrapped within the terminal's width under "Warning: ".
void appendWarning(std::string& out, const ReadWarning& w) {
  // The example is made terminal-safe before it is joined on, since it names something taken from
  // the input.
  std::string text = w.text;
  if (!w.example.empty()) text += " The first: " + terminalSafe(w.example);
  // Nine spaces, the width of "Warning: ". Continuation lines start with eight, because the loop
  // puts a space before every word.
  constexpr std::string_view kIndent = "         ";
  std::string line = "Warning:";
  std::size_t from = 0;
  // Splits on single spaces. `word` is a view into `text`, so `text` must not change inside the
  // loop.
  while (from < text.size()) {
    std::size_t to = text.find(' ', from);
    if (to == std::string::npos) to = text.size();
    const std::string_view word(text.data() + from, to - from);
    // The line is flushed once the next word would bring it to the terminal's width, which keeps
    // every line shorter than that. The size test is true only if the line already holds a word;
    // without it, an overlong first word would push out a line with nothing but the label or the
    // indent.
    if (displayWidth(line) + 1 + displayWidth(word) >= kTerminalWidth &&
        line.size() > kIndent.size()) {
      out += line + '\n';
      line = std::string(kIndent.substr(1));
    }
    line += ' ';
    // A single word wider than the room left is fitted to it. Eight columns of lead, one space and
    // the word then come to at most one less than the terminal's width.
    line += fitWidth(word, kTerminalWidth - kIndent.size() - 1);
    from = to + 1;
  }
  // The loop only writes a line when another word follows it, so the last one is still waiting
  // here.
  out += line + '\n';
}

// Sums the lines over the files, then names trade files and trades only if some were given. The
// bad lines are announced here because their list comes last, below every other section.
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
  out += fmt::format("{}, {}, {} in {}", counted(m.overall.Combos, "combination row"),
                     counted(m.overall.Failed, "failed download"),
                     counted(m.overall.Symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"));
  if (m.hasTrades) out += fmt::format(", {}", counted(m.tradeLines, "trade"));
  out += '\n';
  if (m.badLineCount > 0) out += counted(m.badLineCount, "bad line") + ", listed at the end\n";
  for (const ReadWarning& w : readWarnings(m)) appendWarning(out, w);
}

// Under the leaderboard with trade files: what its drawdown column is.
constexpr std::string_view kBookDrawdownNote =
    "  book DD: pooled book of all trades across symbols, capital split equally, ROI % (capital "
    "view)\n";

// One format for the header and the rows, so they cannot drift apart. The fields take 83 columns
// and the spaces between them 10, which makes 93. The widths are minimums: a longer value is not
// cut but pushes the rest of its row to the right.
constexpr auto kResultRow =
    "{:>3} {:<18} {:<3} {:<9} {:>4} {:>6} {:>6} {:>10} {:>10} {:>6} {:>8}\n";

// The drawdown column: with trade files the result's pooled book's ("-" when none of its trades
// were read), without them the largest of its rows' own drawdowns.
void appendResultHeader(std::string& out, const ReportModel& m) {
  // Two titles depend on the model. The rows print the same positiveShare under "ROI>0" and
  // "net>0", so that figure has to be computed to suit m.rank before it gets here.
  out += fmt::format(kResultRow, "#", "strategy", "int", "thr", "sym", "trades", "win%",
                     "total ROI", "net ROI", m.rank == RankBy::kGross ? "ROI>0" : "net>0",
                     m.hasTrades ? "book DD" : "worst DD");
}

// `r.combo` indexes both m.combos and m.books. The books are consulted only with trade files, and
// each is optional, so a missing one must be tested before its drawdown is read.
std::string drawdownText(const ReportModel& m, const ResultLine& r) {
  const auto at = static_cast<std::size_t>(r.combo);
  if (!m.hasTrades) return fixed(m.combos[at].worstDrawdown);
  const auto& book = m.books[at];
  return book ? fixed(book->maxDrawdownPct) : std::string("-");
}

// The number is the position in the list passed in, so each table counts from 1. A result may
// cover a range of thresholds; its figures are read from the combination that r.combo names.
void appendResultRows(std::string& out, const ReportModel& m, const std::vector<ResultLine>& rows) {
  for (std::size_t rank = 0; rank < rows.size(); ++rank) {
    const ComboFigures& f = m.combos[static_cast<std::size_t>(rows[rank].combo)];
    out += fmt::format(kResultRow, rank + 1, strategyName(f.id.strategy),
                       intervalLabel(f.id.interval), thresholdRangeText(rows[rank]), f.rows,
                       f.trades, percent(f.winRate), fixed(f.totalRoi), fixed(f.netRoi),
                       percent(f.positiveShare), drawdownText(m, rows[rank]));
  }
}

// Prints up to three lists: ranked results, those with too few trades, and combinations that never
// traded. `top` limits the first two, while the third is given in full.
void appendLeaderboard(std::string& out, const ReportModel& m, std::size_t top) {
  out += '\n';
  const auto shown = firstOf(m.ranked, top);
  const std::string enough = fmt::format("at least {}", counted(m.minTrades, "trade"));
  if (m.ranked.empty()) {
    out += fmt::format("Leaderboard: no result with {}\n", enough);
  } else {
    // Ten shown of 37 reads "top 10 of 37 results", a complete list starts with "all", and a
    // single result with "the". Because the count is always that of the full list, a shortened
    // table still tells how much there is.
    out += fmt::format(
        "Leaderboard: {} {} with {}, by {}\n",
        shown.size() < m.ranked.size() ? fmt::format("top {} of", shown.size())
                                       : std::string(m.ranked.size() == 1 ? "the" : "all"),
        counted(static_cast<std::int64_t>(m.ranked.size()), "result"), enough, rankTitle(m.rank));
    appendResultHeader(out, m);
    appendResultRows(out, m, shown);
  }
  if (!m.tooFew.empty()) {
    const auto few = firstOf(m.tooFew, top);
    out += fmt::format(
        "\nToo few trades to rank (1 to {}): {}{}, by {}\n", m.minTrades - 1,
        counted(static_cast<std::int64_t>(m.tooFew.size()), "result"),
        few.size() < m.tooFew.size() ? fmt::format(", the first {}", few.size()) : std::string(),
        rankTitle(m.rank));
    appendResultHeader(out, m);
    appendResultRows(out, m, few);
  }
  // The note explains a column, so it is printed only if at least one of the two tables above it
  // was.
  if (m.hasTrades && !(m.ranked.empty() && m.tooFew.empty())) out += kBookDrawdownNote;
  if (!m.noTrades.empty()) {
    // Each entry stands for a run of neighbouring thresholds. One from index 2 to index 5 adds 5 -
    // 2 + 1 = 4 combinations, so the total can exceed the number of entries.
    std::int64_t combos = 0;
    for (const ResultLine& r : m.noTrades)
      combos += r.lastThreshold - comboAt(r.combo).threshold + 1;
    out += fmt::format("\nNever traded in any symbol: {}\n", counted(combos, "combination"));
    // Goes through the whole list once per strategy and collects that strategy's entries into one
    // wrapped paragraph, which gives the order of the strategy table.
    for (const StrategyRow& s : kStrategies) {
      std::string line = fmt::format("  {}:", s.name);
      bool any = false;
      for (const ResultLine& r : m.noTrades) {
        const ComboId id = comboAt(r.combo);
        if (id.strategy != strategyIndex(s.id)) continue;
        const std::string item =
            fmt::format(" {} {}", intervalLabel(id.interval), thresholdRangeText(r));
        // The extra 1 keeps room for the comma that may follow the item. On a break the comma ends
        // the old line, and the new one is indented by the length of "  name:"; since each item
        // begins with a space, it lines up with those above.
        if (line.size() + item.size() + 1 >= kTerminalWidth) {
          out += line + ",\n";
          line = std::string(s.name.size() + 3, ' ');
        } else if (any) {
          line += ',';
        }
        line += item;
        any = true;
      }
      // A strategy without entries here has only its name in `line`, which is dropped.
      if (any) out += line + '\n';
    }
  }
}

// If both lists are empty, no combination has a result to compare, and the section is left out
// altogether instead of filling every interval with a placeholder.
void appendBestPerInterval(std::string& out, const ReportModel& m) {
  if (m.ranked.empty() && m.tooFew.empty()) return;
  out += fmt::format("\nBest result per interval (at least {}, by {})\n",
                     counted(m.minTrades, "trade"), rankTitle(m.rank));
  constexpr auto kRow = "  {:<4} {:<18} {:<9} {:>10} {:>10} {:>6} {:>7} {:>7}\n";
  out += fmt::format(kRow, "int", "strategy", "thr", "total ROI", "net ROI", "win%", "trades",
                     "symbols");
  for (int i = 0; i < kIntervalCount; ++i) {
    const auto& best = m.bestPerInterval[static_cast<std::size_t>(i)];
    // An interval can lack a result with enough trades even when others have one. It keeps a line
    // of its own, so the table shows every interval of the grid.
    if (!best) {
      out += fmt::format("  {:<4} no result with at least {}\n", intervalLabel(i),
                         counted(m.minTrades, "trade"));
      continue;
    }
    const ComboFigures& f = m.combos[static_cast<std::size_t>(best->combo)];
    out +=
        fmt::format(kRow, intervalLabel(i), strategyName(f.id.strategy), thresholdRangeText(*best),
                    fixed(f.totalRoi), fixed(f.netRoi), percent(f.winRate), f.trades, f.rows);
  }
}

void appendWindows(std::string& out, const ReportModel& m) {
  // One interval with either kind of span is enough to print the table. Otherwise a single
  // sentence gives the reason, which differs by whether trade files were read.
  const bool any = std::any_of(m.windows.begin(), m.windows.end(),
                               [](const IntervalWindow& w) { return w.candles || w.trades; });
  out += '\n';
  if (!any) {
    out += m.hasTrades ? "Window covered per interval: no trades to tell it\n"
                       : "Window covered per interval: unknown without trade files (--trades)\n";
    return;
  }
  out += "Window covered per interval (UTC)\n";
  for (int i = 0; i < kIntervalCount; ++i) {
    const IntervalWindow& w = m.windows[static_cast<std::size_t>(i)];
    // The candles' span is preferred and the trades' span is the fallback. The choice is made per
    // interval, so the last column states for each row which of the two its times describe.
    const auto& span = w.candles ? w.candles : w.trades;
    if (!span) {
      out += fmt::format("  {:<4} no trades\n", intervalLabel(i));
      continue;
    }
    out += fmt::format("  {:<4} {} to {}  {:>12}  {}\n", intervalLabel(i),
                       utcMinuteText(span->firstMs), utcMinuteText(span->lastMs),
                       durationText(span->firstMs, span->lastMs),
                       w.candles ? "first open to last close" : "first entry to last exit");
  }
}

// The per-symbol table's columns: the symbol, then one cell per interval of the grid, as wide as
// 100 columns allow (10 characters for the intervals of today's grid).
constexpr std::size_t kSymbolLead = 2 + 18;
// Supplies the width of a cell and the number of intervals in a block. appendSymbolGrid advances
// by perBlock, which must therefore be above 0 for its loop to end.
constexpr ColumnFit kSymbolColumns = fitColumns(kIntervalCount, kSymbolLead, 10, 8);

// One symbol table: a line per symbol with one cell per interval, in blocks of intervals when
// they do not fit side by side. `cell` makes a cell's text for a width.
template <class Cell>
void appendSymbolGrid(std::string& out, const SymbolTable& t, std::size_t top, Cell cell) {
  // `cell` is called with a SymbolCell and this width and has to keep its text within it, because
  // the padding below widens short texts but does not cut long ones.
  const std::size_t width = kSymbolColumns.width;
  const std::size_t shown = top > 0 ? std::min(top, t.lines.size()) : t.lines.size();
  const auto intervals = static_cast<std::size_t>(kIntervalCount);
  // With 7 intervals and 4 per block, the blocks cover intervals 0 to 3 and 4 to 6. Each block
  // repeats the header and the symbol names, so it can be read alone.
  for (std::size_t from = 0; from < intervals; from += kSymbolColumns.perBlock) {
    const std::size_t to = std::min(intervals, from + kSymbolColumns.perBlock);
    std::string header = fmt::format("  {:<18}", "symbol");
    for (std::size_t i = from; i < to; ++i) {
      const int at = static_cast<int>(i);
      // The brackets mark the interval by which the symbols are ordered, as the line above the
      // table says.
      const std::string label = at == t.combo.interval ? fmt::format("[{}]", intervalLabel(at))
                                                       : std::string(intervalLabel(at));
      header += fmt::format(" {:>{}}", label, width);
    }
    out += header + '\n';
    for (std::size_t l = 0; l < shown; ++l) {
      const SymbolLine& line = t.lines[l];
      // Made terminal-safe first and fitted second, so the width is measured on the text that is
      // printed.
      std::string row = fmt::format("  {:<18}", fitWidth(terminalSafe(line.symbol), 18));
      for (std::size_t i = from; i < to; ++i) {
        row += fmt::format(" {:>{}}", cell(line.cells[i], width), width);
      }
      out += row + '\n';
    }
  }
  // Written once after the last block, since every block leaves out the same symbols.
  if (shown < t.lines.size())
    out += fmt::format("  ... and {} more\n",
                       counted(static_cast<std::int64_t>(t.lines.size() - shown), "symbol"));
}

// Prints the table, a sentence on how much the first symbol contributes and, if known, a second
// grid with the market's own moves. Without a table it says how to ask for one.
void appendSymbolTable(std::string& out, const ReportModel& m, std::size_t top) {
  out += '\n';
  if (!m.symbols) {
    out += fmt::format("Per symbol: no result with at least {}; name one with --combo\n",
                       counted(m.minTrades, "trade"));
    return;
  }
  const SymbolTable& t = *m.symbols;
  const bool net = m.rank != RankBy::kGross;
  out += fmt::format("Per symbol: {} {} at every interval ({}; [{}] orders the symbols)\n",
                     strategyName(t.combo.strategy), thresholdValue(t.combo.threshold),
                     t.named ? "named with --combo" : "the best result",
                     intervalLabel(t.combo.interval));
  out += fmt::format("  {} ROI / trades of each symbol's row\n", net ? "net" : "realized");
  // Tries the texts from most to least detailed. One such as 1234.56/123 takes 11 characters, too
  // many for a width of 10, so 1235/123 is used instead.
  appendSymbolGrid(out, t, top, [&](const SymbolCell& c, std::size_t width) {
    if (!c.hasRow) return std::string("-");
    // Whole ROI points, and then without the trades, when the cell would be too wide.
    const double roi = net ? c.netRoi : c.roi;
    for (const std::string& text : {fmt::format("{}/{}", fixed(roi), c.trades),
                                    fmt::format("{}/{}", fixed(roi, 0), c.trades)}) {
      if (text.size() <= width) return text;
    }
    return fixed(roi, 0);
  });
  // Relies on the best symbol being the first line. The emptiness test has to come before front(),
  // which is undefined on an empty list.
  if (t.topShare && !t.lines.empty()) {
    const SymbolCell& best = t.lines.front().cells[static_cast<std::size_t>(t.combo.interval)];
    const ComboFigures& f = m.combos[static_cast<std::size_t>(comboIndex(t.combo))];
    const std::string symbol = fitWidth(terminalSafe(t.lines.front().symbol), 30);
    const double alone = net ? best.netRoi : best.roi;
    const double total = net ? f.netRoi : f.totalRoi;
    // A share above 1 cannot be worded as a part of the total. If one symbol makes 120 and the
    // total is 80, the others together stand at -40, and the second sentence says that they lose
    // 40.
    if (*t.topShare <= 1) {
      out += fmt::format("  {} alone makes {} of the total {} ({}).\n", symbol, fixed(alone),
                         fixed(total), percent(*t.topShare));
    } else {
      // Subtracting two decimal figures can leave a tiny binary remainder, so the difference is
      // rounded again before printing.
      out +=
          fmt::format("  {} alone makes {}, more than the total {}: the other symbols lose {}.\n",
                      symbol, fixed(alone), fixed(total), fixed(round2(alone - total)));
    }
  }
  // Looks at every line of the table, including those that `top` leaves out, and prints the second
  // grid if a single cell has a market figure.
  const bool market = std::any_of(t.lines.begin(), t.lines.end(), [](const SymbolLine& l) {
    return std::any_of(l.cells.begin(), l.cells.end(),
                       [](const SymbolCell& c) { return c.marketRoi.has_value(); });
  });
  if (market) {
    out += fmt::format(
        "  The market's own move: {} and hold over the window at leverage 5 (ROI; -100 when\n"
        "  liquidated)\n",
        kStrategies[static_cast<std::size_t>(t.combo.strategy)].side == Side::Short ? "sell"
                                                                                    : "buy");
    // Same grid and same `top` as before, so the rows and columns match the table above and can be
    // compared by position.
    appendSymbolGrid(out, t, top,
                     [](const SymbolCell& c, std::size_t) { return fixed(c.marketRoi); });
  }
}

// Two different numbers appear in the title: all failed downloads, and the distinct error texts
// they fall into. The rows are those texts in the order the model holds them.
void appendFailures(std::string& out, const ReportModel& m) {
  out += '\n';
  if (m.failures.empty()) {
    out += "Failed downloads: none\n";
    return;
  }
  out += fmt::format(
      "Failed downloads: {} with {}\n", m.overall.Failed,
      plural(static_cast<std::int64_t>(m.failures.size()), "error text", "different error texts"));
  constexpr auto kRow = "{:>8}  {:<22}  {}\n";
  out += fmt::format(kRow, "count", "intervals", "error");
  // The count, the intervals and the gaps take 8 + 2 + 22 + 2 = 34 columns. One more is left free
  // at the right edge.
  const std::size_t errorWidth = kTerminalWidth - 1 - (8 + 2 + 22 + 2);
  std::int64_t hiddenCount = 0;
  for (std::size_t i = 0; i < m.failures.size(); ++i) {
    const FailureGroup& g = m.failures[i];
    // The loop runs on past the limit only to add up the counts, so the closing line accounts for
    // the failures it hides.
    if (i >= kFailureGroupsShown) {
      hiddenCount += g.count;
      continue;
    }
    // An empty error would look like a broken row, so it is replaced by a visible phrase.
    const std::string text = g.error.empty() ? "(empty error text)" : terminalSafe(g.error);
    out += fmt::format(kRow, g.count, intervalsText(g.intervals), fitWidth(text, errorWidth));
  }
  if (m.failures.size() > kFailureGroupsShown) {
    out += fmt::format("{:>8}  ... and {} more error texts\n", hiddenCount,
                       m.failures.size() - kFailureGroupsShown);
  }
  if (std::any_of(m.failures.begin(), m.failures.end(),
                  [](const FailureGroup& g) { return hasPlaceholders(g.error); })) {
    // Appended as plain text and not through fmt::format, which would take the braces for
    // replacement fields.
    out += "  {symbol} and {bar} stand for the symbol and bar code of each failed request.\n";
  }
}

void appendTotals(std::string& out, const ReportModel& m) {
  out += "\nTotals (each run's line matches that run's summary)\n";
  constexpr auto kRow = "  {:<25} {:<10} {:>7} {:>6} {:>6} {:>8} {:>7} {:>7} {:>12}\n";
  out += fmt::format(kRow, "run_at", "host", "symbols", "combos", "failed", "trades", "wins",
                     "losses", "realized ROI");
  // Used for single runs and for the overall line. The run's time and host come from the input, so
  // they are made terminal-safe and fitted to their columns; the figures are printed as they stand
  // in the summary.
  auto line = [&](std::string_view runAt, std::string_view host, const Summary& t) {
    out += fmt::format(kRow, fitWidth(terminalSafe(runAt), 25), fitWidth(terminalSafe(host), 10),
                       t.Symbols, t.Combos, t.Failed, t.Trades, t.Wins, t.Losses,
                       fixed(t.RealizedROI));
  };
  for (const Summary& run : m.runs) line(run.RunAt, run.Host, run);
  // With exactly one run this line would only repeat it. With no runs it is still printed, so the
  // table has at least one row.
  if (m.runs.size() != 1) line("all runs", "", m.overall);
  // A separate loop, so the notes about shards come below the finished table and do not break it
  // up.
  for (const Summary& run : m.runs) {
    if (run.Shards < 2) continue;
    out += fmt::format("  {}: {} read as one run (hosts {}); its line matches the merged summary\n",
                       fitWidth(terminalSafe(run.RunAt), 25), counted(run.Shards, "shard"),
                       fitWidth(terminalSafe(run.Host), 20));
  }
}

void appendBadLines(std::string& out, const ReportModel& m) {
  if (m.badLineCount == 0) return;
  out += fmt::format("\nBad lines: {} (not valid rows or trades; left out of every figure above)\n",
                     m.badLineCount);
  for (const BadLine& b : m.badLines) {
    // The place stays whole however long the path; a reason that does not fit beside it goes
    // on the next line.
    const std::string place = terminalSafe(fmt::format("  {}:{}:", b.file, b.line));
    // The reason is made safe before it is measured, so the choice between one line and two rests
    // on the printed text.
    const std::string reason = terminalSafe(b.reason);
    if (displayWidth(place) + 1 + displayWidth(reason) < kTerminalWidth) {
      out += place + " " + reason + "\n";
    } else {
      // Six spaces of indent and a reason of at most kTerminalWidth - 7 columns end one column
      // before the edge.
      out += place + "\n      " + fitWidth(reason, kTerminalWidth - 7) + "\n";
    }
  }
  // The model may keep fewer bad lines than it counted. The difference is reported here, so the
  // total in the title still adds up.
  if (m.badLineCount > static_cast<std::int64_t>(m.badLines.size())) {
    out += fmt::format("  ... and {} more\n",
                       m.badLineCount - static_cast<std::int64_t>(m.badLines.size()));
  }
}

// Each shown ranked result against holding the market over its interval's window.
void appendAgainstMarket(std::string& out, const ReportModel& m, std::size_t top) {
  // Cut by the same function and `top` as the leaderboard, so number 3 here is number 3 there.
  const auto shown = firstOf(m.ranked, top);
  // Only the long side, sides[0], is tested, so the section appears when at least one interval has
  // a figure for it. Testing for an empty list first also covers a model in which nothing was
  // ranked.
  if (shown.empty() || std::none_of(m.marketHold.begin(), m.marketHold.end(),
                                    [](const auto& sides) { return sides[0].has_value(); })) {
    return;
  }
  const bool net = m.rank != RankBy::kGross;
  out += fmt::format(
      "\nAgainst holding the market: mean {} ROI per symbol next to holding its symbols\n",
      net ? "net" : "realized");
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<9} {:>9} {:>9} {:>7} {:>9}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "ROI/sym", "hold", "liq.", "margin");
  for (std::size_t rank = 0; rank < shown.size(); ++rank) {
    const ComboFigures& f = m.combos[static_cast<std::size_t>(shown[rank].combo)];
    const bool isShort = kStrategies[static_cast<std::size_t>(f.id.strategy)].side == Side::Short;
    // Chosen by interval and then by side, 0 for long and 1 for short, so a short strategy is
    // compared with holding short. The value is optional, and each column that needs it shows "-"
    // without it.
    const auto& hold = m.marketHold[static_cast<std::size_t>(f.id.interval)][isShort ? 1 : 0];
    // The mean per symbol and not the total, because the market's figure is also a mean over
    // symbols. A result of 3.2 against a hold of -1.5 gives a margin of 4.7.
    const double perSymbol = net ? f.netMeanRoi : f.meanRoi;
    out +=
        fmt::format(kRow, rank + 1, strategyName(f.id.strategy), intervalLabel(f.id.interval),
                    thresholdRangeText(shown[rank]), fixed(perSymbol),
                    hold ? fixed(hold->meanRoi) : std::string("-"),
                    hold ? fmt::format("{}/{}", hold->liquidated, hold->symbols) : std::string("-"),
                    hold ? fixed(round2(perSymbol - hold->meanRoi)) : std::string("-"));
  }
  out +=
      "  hold: the mean over the symbols of holding the market over the interval's window at\n"
      "  leverage 5 on the strategy's side (long: buy at the first candle's open, sell at the "
      "last\n"
      "  close; short the other way), ROI percent of the margin; -100 once a candle's low (high,\n"
      "  short) reaches the price that wipes the margin. liq.: symbols liquidated so. margin: the\n"
      "  result's ROI per symbol less hold. No stop and no fees on the hold side.\n";
}

}  // namespace

// The sections after the header open with their own line break, which gives the blank line between
// them, so they can be reordered without touching the spacing. `top` goes to the sections that
// list results or symbols; the others have limits of their own or none.
std::string renderText(const ReportModel& m, std::size_t top) {
  std::string out;
  appendHeader(out, m);
  appendLeaderboard(out, m, top);
  appendAgainstMarket(out, m, top);
  appendBestPerInterval(out, m);
  appendWindows(out, m);
  appendSymbolTable(out, m, top);
  appendFailures(out, m);
  appendTotals(out, m);
  // The lists are cut exactly as in appendLeaderboard, so the trade sections deal with the results
  // the reader has already seen there.
  if (m.hasTrades) {
    std::vector<ResultLine> shown = firstOf(m.ranked, top);
    const auto few = firstOf(m.tooFew, top);
    appendTradeSections(out, m, shown, few, top);
  }
  // Has to stay last, because the header says that the bad lines are listed at the end.
  appendBadLines(out, m);
  return out;
}

}  // namespace fennick::report

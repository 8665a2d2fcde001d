// Writing the trade sections of the terminal report: trade figures of the leaderboard rows,
// exit reasons, take-profit levels and holding times per strategy.
#include "report/render/text_trades.hpp"

#include <fmt/format.h>

#include "report/render/column_fit.hpp"
#include "report/render/number_text.hpp"
#include "report/render/text_report.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

namespace {

// A row of the tables by strategy: a label column and, per strategy, a count and a second figure.
constexpr auto kLabelCell = "  {:<16}";
constexpr auto kStrategyCells = " {:>8} {:>10}";
// Each table is one block of 18 + 20 characters per strategy: four strategies fit the report's
// width; a fifth needs the tables written in blocks of columns, as the per-symbol table is.
static_assert(18 + 20 * kStrategies.size() < kTextWidth,
              "the tables by strategy outgrow the report's width");

// Writes the two header lines that the three tables by strategy share: the strategy names, then
// the two column titles under each name. The columns follow kStrategies while the table rows loop
// over m.strategies, so both must hold the same strategies in the same order or figures land under
// the wrong name.
void appendStrategyHeader(std::string& out, std::string_view first, std::string_view second) {
  out += fmt::format(kLabelCell, "");
  // The name spans both cells of its strategy: 1 + 19 characters here equal 1 + 8 + 1 + 10 in
  // kStrategyCells. Change one width and the other has to follow.
  for (const StrategyRow& s : kStrategies) out += fmt::format(" {:>19}", s.name);
  out += '\n';
  out += fmt::format(kLabelCell, "");
  for (std::size_t s = 0; s < kStrategies.size(); ++s) {
    out += fmt::format(kStrategyCells, first, second);
  }
  out += '\n';
}

// Gives "-" when there is no interval, otherwise both bounds in brackets. The cell it goes into is
// 18 wide; fmt widths pad but do not cut, so a longer text would push the last column to the
// right.
std::string intervalText(const ComboTradeFigures& f) {
  if (!f.netInterval) return "-";
  return fmt::format("[{}, {}]", fixed(f.netInterval->low), fixed(f.netInterval->high));
}

// Used for the ranked rows and again for the rows with too few trades, so the numbering starts at
// 1 in each list. A row's combo is both the index into m.comboTrades and the key that comboAt
// turns into strategy and interval, so it must be a valid, non-negative index.
void appendTradeFigureRows(std::string& out, const ReportModel& m,
                           const std::vector<ResultLine>& rows) {
  // The cells take 86 characters and the gaps between them 9, so a row is 95 wide, or 97 with the
  // " *" mark: within the 100 columns of the report. The header in appendTradeFigures repeats
  // these widths by hand.
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<9} {:>6} {:>7} {:>8} {:>9} {:>18} {:>5}{}\n";
  for (std::size_t rank = 0; rank < rows.size(); ++rank) {
    const ComboTradeFigures& f = m.comboTrades[static_cast<std::size_t>(rows[rank].combo)];
    const ComboId id = comboAt(rows[rank].combo);
    out += fmt::format(kRow, rank + 1, strategyName(id.strategy), intervalLabel(id.interval),
                       thresholdRangeText(rows[rank]), f.trades, fixed(f.profitFactor),
                       fixed(f.expectancy), fixed(f.netExpectancy), intervalText(f),
                       fixed(f.avgHoldBars, 1), f.mayBeLuck() ? " *" : "");
  }
}

void appendTradeFigures(std::string& out, const ReportModel& m,
                        const std::vector<ResultLine>& ranked,
                        const std::vector<ResultLine>& tooFew) {
  // The fee goes through a plain {} so that a small percentage keeps its digits, while the ROI
  // points are rounded by fixed like the other figures.
  out += fmt::format(
      "\nTrade figures of the results above (fee {} % per side = {} ROI points per round "
      "trip)\n",
      fmt::format("{}", m.feePct), fixed(m.feeRoi));
  // With both lists empty the section is its title and one line; the table header and the
  // footnotes are left out. If just one list is empty, the header is still written.
  if (ranked.empty() && tooFew.empty()) {
    out += "  no results\n";
    return;
  }
  out += fmt::format("{:>3} {:<18} {:<3} {:<9} {:>6} {:>7} {:>8} {:>9} {:>18} {:>5}\n", "#",
                     "strategy", "int", "thr", "trades", "prof.f.", "expect.", "net/trade",
                     "95% CI net/trade", "bars");
  appendTradeFigureRows(out, m, ranked);
  if (!tooFew.empty()) {
    // The range is the complement of the ranking threshold: with minTrades at 10 it reads "1 to
    // 9".
    out += fmt::format("  too few trades to rank (1 to {}):\n", m.minTrades - 1);
    appendTradeFigureRows(out, m, tooFew);
  }
  out +=
      "  * the 95% interval of the mean trade net of fees includes 0, or there is none (fewer\n"
      "    than 2 exit days, or no spread): the result may be luck. The interval is clustered by\n"
      "    exit day: trades that close on the same UTC day count as one piece of evidence.\n";
  if (m.tradeCountMismatches > 0) {
    out += fmt::format(
        "  Note: for {} the trade files hold another number of trades than the rows count;\n"
        "  the trade files may come from another run.\n",
        m.tradeCountMismatches == 1 ? std::string("1 combination")
                                    : fmt::format("{} combinations", m.tradeCountMismatches));
  }
}

std::string pValueText(const ComboTradeFigures& f) {
  if (!f.netInterval) return "-";
  if (f.pValue < 0.0001) return "<0.0001";
  return fixed(f.pValue, 4);
}

// How sure each shown ranked result is: exit days behind its interval, exits at the end of the
// data, its p-value and whether it survives the false discovery control; then the count the
// tests would clear by chance alone.
void appendUncertainty(std::string& out, const ReportModel& m,
                       const std::vector<ResultLine>& ranked) {
  if (ranked.empty()) return;
  out += "\nHow sure: the ranked results above tested for a net mean trade above 0\n";
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<9} {:>6} {:>9} {:>13} {:>10} {:>9} {:>3}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "trades", "exit days", "end-of-data", "p",
                     "eod-free", "FDR");
  // The loop runs over the same list in the same order as the trade figures, so a number in the
  // first column means the same result in both tables.
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    const ComboTradeFigures& f = m.comboTrades[static_cast<std::size_t>(ranked[rank].combo)];
    const ComboId id = comboAt(ranked[rank].combo);
    // Without a "+" the last cell is blank, so the row would end in four spaces before its
    // newline. The loop after this removes the character before the newline as long as it is a
    // space, keeping the newline itself; the size check keeps size() - 2 from wrapping below zero.
    std::string line =
        fmt::format(kRow, rank + 1, strategyName(id.strategy), intervalLabel(id.interval),
                    thresholdRangeText(ranked[rank]), f.trades, f.exitDays,
                    fmt::format("{} {}", f.endOfWindow, share(f.endOfWindow, f.trades)),
                    pValueText(f), fixed(f.netExpectancyReal), f.discovery ? "+" : "");
    while (line.size() > 1 && line[line.size() - 2] == ' ') line.erase(line.size() - 2, 1);
    out += line;
  }
  // A 95% interval leaves 2.5% on each side, and only the upper side counts as wholly above 0,
  // hence the chance share: 40 tests would give about 1.0. The 2.5% in the text is a literal and
  // must stay in step with kChanceShare. The counts come from the model, not from the rows just
  // printed.
  out += fmt::format(
      "  Of {} ranked, {} an interval wholly above 0; with no edge anywhere about {} would\n"
      "  by chance alone ({} tests x 2.5%). {} the Benjamini-Hochberg control of false\n"
      "  discoveries at 5% (+ above).\n",
      counted(m.testedResults, "result"), plural(m.clearingResults, "has", "have"),
      fixed(static_cast<double>(m.testedResults) * kChanceShare, 1), m.testedResults,
      plural(m.discoveries, "survives", "survive"));
  out +=
      "  p: one-sided p-value of the net mean trade above 0, from the t statistic clustered by\n"
      "  exit day (G - 1 degrees of freedom for G exit days). end-of-data: trades closed only\n"
      "  because the data ended (end_of_window), and their share; their ROI is an open position\n"
      "  marked at the last close. eod-free: the net mean trade of the other trades.\n";
}

// How long the largest drawdown lasted: "-" without one, "+" when it was never regained.
std::string lastedText(const BookFigures& b) {
  // Without a drawdown there is no span to measure, so the duration and the recovered flag are not
  // looked at.
  if (b.maxDrawdownPct <= 0) return "-";
  return durationText(b.drawdownMs) + (b.recovered ? "" : "+");
}

// The capital view of each shown ranked result: its pooled book.
void appendCapitalView(std::string& out, const ReportModel& m,
                       const std::vector<ResultLine>& ranked) {
  if (ranked.empty()) return;
  out +=
      "\nCapital view: each ranked result's trades as one book, capital split over its symbols\n";
  // The widest table here: 85 characters of cells and 11 gaps make 96, which leaves 4 columns
  // before the report's limit.
  constexpr auto kRow =
      "{:>3} {:<18} {:<3} {:<9} {:>7} {:>7} {:>11} {:>4} {:>6} {:>4} {:>6} {:>7}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "book%", "max DD", "DD lasted", "open",
                     "in mkt", "days", "Sharpe", "Sortino");
  for (std::size_t rank = 0; rank < ranked.size(); ++rank) {
    const auto& book = m.books[static_cast<std::size_t>(ranked[rank].combo)];
    const ComboId id = comboAt(ranked[rank].combo);
    // A result without a book is skipped but its number is not reused: if the second has none, the
    // rows read 1, 3, and still match the tables above.
    if (!book) continue;
    // The time in market is cut to the 6 characters of its cell, because a longer text would shift
    // the columns after it; a shorter one passes unchanged.
    out += fmt::format(kRow, rank + 1, strategyName(id.strategy), intervalLabel(id.interval),
                       thresholdRangeText(ranked[rank]), fixed(book->finalPct),
                       fixed(book->maxDrawdownPct), lastedText(*book), book->maxOpen,
                       percent(book->timeInMarket).substr(0, 6), book->days, fixed(book->sharpe),
                       fixed(book->sortino));
  }
  // Only the word changes with the ranking mode; nothing is recomputed here, so the books must
  // already rest on the ROI that m.rank names.
  out += fmt::format(
      "  book%: the book's gain over the window in percent of its capital, each trade's {} ROI\n"
      "  booked at its exit as a share of the book (ROI / symbols). max DD: the largest fall of\n"
      "  the book below its running peak (from the capital itself), percent of capital; DD\n"
      "  lasted: from that peak until it was regained (+: not by the last exit). open: positions\n"
      "  open at once, at most. in mkt: share of the window with a position open. Sharpe and\n"
      "  Sortino: mean daily return over its standard (downside) deviation x sqrt(365), over\n"
      "  every UTC day of the window (days without exits at 0); a few weeks is far too short for\n"
      "  them to mean much.\n",
      m.rank == RankBy::kGross ? "realized" : "net");
}

// The walk-forward: in-sample rank and ROI, out-of-sample ROI and rank, per combination.
void appendWalkForward(std::string& out, const ReportModel& m, std::size_t top) {
  if (!m.walk) return;
  const WalkForward& w = *m.walk;
  out += "\nWalk-forward: ranked on the trades entered before the split, scored on the others\n";
  // A split given as a time is one instant for all intervals. A split given as a fraction falls at
  // a different place in each interval's span, so the resulting times are listed one by one.
  if (w.split.timeMs) {
    out += fmt::format("  Split at {} UTC", utcMinuteText(*w.split.timeMs));
  } else {
    out += fmt::format("  Split at {} of each interval's span of the trades (UTC):",
                       percent(w.split.fraction));
    int shown = 0;
    for (int i = 0; i < kIntervalCount; ++i) {
      const auto& at = w.splitMs[static_cast<std::size_t>(i)];
      if (!at) continue;
      // Four splits go on a line. Counting the printed ones instead of i keeps the lines full when
      // an interval has no split: six splits give lines of four and two. The first one also breaks
      // the line after the colon.
      out += fmt::format("{}{} {}", shown % 4 == 0 ? "\n   " : ",", intervalLabel(i),
                         utcMinuteText(*at));
      ++shown;
    }
  }
  // The leading newline ends the split text, which neither branch above closes itself.
  out += fmt::format("\n  It rests on {} in-sample and {} out-of-sample.\n",
                     counted(w.inTrades, "trade"), counted(w.outTrades, "trade"));
  if (w.lines.empty()) {
    out += "  No combination has in-sample trades.\n";
    return;
  }
  // The same result supplies the summary and, through p.shown, the number of table rows, so both
  // cover the same leading lines of w.lines.
  const WalkPersistence p = walkPersistence(w, top);
  // The counts narrow step by step, and the share is taken of the positive ones, not of those
  // shown: with 10 shown, 6 positive and 3 still positive, it is 3 of 6.
  out += fmt::format(
      "  Persistence: of the top {} in-sample, {} positive;\n"
      "  of these, {} positive out of sample ({})\n",
      counted(static_cast<std::int64_t>(p.shown), "combination"),
      plural(static_cast<std::int64_t>(p.positive), "was", "were"),
      plural(static_cast<std::int64_t>(p.stillPositive), "is", "are"),
      share(static_cast<std::int64_t>(p.stillPositive), static_cast<std::int64_t>(p.positive)));
  constexpr auto kRow = "{:>3} {:<18} {:<3} {:<5} {:>9} {:>6} {:>10} {:>6} {:>8}\n";
  out += fmt::format(kRow, "#", "strategy", "int", "thr", "in ROI", "trades", "out ROI", "trades",
                     "out rank");
  for (std::size_t i = 0; i < p.shown; ++i) {
    const WalkLine& l = w.lines[i];
    const ComboId id = comboAt(l.combo);
    // Each line is a single combination, so one threshold is printed where the tables above give a
    // range. Without out-of-sample trades the ROI is "-", since a 0 would look like a break-even
    // result.
    out += fmt::format(kRow, l.inRank, strategyName(id.strategy), intervalLabel(id.interval),
                       thresholdValue(id.threshold), fixed(l.inRoi), l.inTrades,
                       l.outTrades > 0 ? fixed(l.outRoi) : std::string("-"), l.outTrades,
                       l.outRank ? fmt::format("{}", *l.outRank) : std::string("-"));
  }
  out += fmt::format(
      "  ROI: {} ROI summed over the combination's trades in each half. On 300 candles a half\n"
      "  holds a few trades per combination: a walk-forward this short tells little; the\n"
      "  persistence of many combinations says more than any one line.\n",
      m.rank == RankBy::kGross ? "realized" : "net");
}

void appendExitReasons(std::string& out, const ReportModel& m) {
  out += "\nExit reasons by strategy: trades and mean realized ROI\n";
  appendStrategyHeader(out, "trades", "mean ROI");
  // r indexes both the labels and each strategy's figures, so s.reasons must follow the order of
  // kExitReasons.
  for (std::size_t r = 0; r < kExitReasons.size(); ++r) {
    std::string row = fmt::format(kLabelCell, kExitReasons[r]);
    for (const StrategyTradeFigures& s : m.strategies) {
      row += fmt::format(kStrategyCells, s.reasons[r].trades, fixed(s.reasons[r].meanRoi));
    }
    out += row + '\n';
  }
}

void appendTpLevels(std::string& out, const ReportModel& m) {
  out += "\nTake-profit levels reached by strategy: trades and share\n";
  appendStrategyHeader(out, "trades", "share");
  // h is the number of levels reached, starting at 0 for trades that reached none, so
  // kTpLevelCount counts that case too and the last row is kTpLevelCount - 1 levels. The shares
  // are of all the strategy's trades.
  for (int h = 0; h < kTpLevelCount; ++h) {
    std::string row = fmt::format(kLabelCell, h == 1 ? "1 level" : fmt::format("{} levels", h));
    for (const StrategyTradeFigures& s : m.strategies) {
      const std::int64_t n = s.tpLevels[static_cast<std::size_t>(h)];
      row += fmt::format(kStrategyCells, n, share(n, s.trades));
    }
    out += row + '\n';
  }
}

void appendHoldTimes(std::string& out, const ReportModel& m) {
  out += "\nHolding time in bars by strategy: trades and share\n";
  appendStrategyHeader(out, "trades", "share");
  // As with the exit reasons, the bucket labels and the counts are matched by position.
  for (std::size_t b = 0; b < kHoldBuckets.size(); ++b) {
    std::string row = fmt::format(kLabelCell, kHoldBuckets[b].label);
    for (const StrategyTradeFigures& s : m.strategies) {
      row += fmt::format(kStrategyCells, s.holdBuckets[b], share(s.holdBuckets[b], s.trades));
    }
    out += row + '\n';
  }
  // Writes one summary line under the buckets. The count cell stays blank so the figure stands in
  // the second column, and value is called only for a strategy that has a hold summary; it must
  // return a std::string to match the "-" of the other branch.
  auto summaryRow = [&](std::string_view label, auto value) {
    std::string row = fmt::format(kLabelCell, label);
    for (const StrategyTradeFigures& s : m.strategies) {
      row += fmt::format(kStrategyCells, "", s.hold ? value(*s.hold) : std::string("-"));
    }
    out += row + '\n';
  };
  summaryRow("mean", [](const HoldSummary& h) { return fixed(h.mean, 1); });
  summaryRow("median", [](const HoldSummary& h) { return fmt::format("{}", h.median); });
  summaryRow("90th percentile", [](const HoldSummary& h) { return fmt::format("{}", h.p90); });
  summaryRow("longest", [](const HoldSummary& h) { return fmt::format("{}", h.max); });
}

}  // namespace

// Each section appends to out and opens with a newline for a blank line, so out should end in a
// newline on entry. The two lists are printed whole, so the caller cuts them; top is passed on to
// the walk-forward alone.
void appendTradeSections(std::string& out, const ReportModel& m,
                         const std::vector<ResultLine>& ranked,
                         const std::vector<ResultLine>& tooFew, std::size_t top) {
  appendTradeFigures(out, m, ranked, tooFew);
  appendUncertainty(out, m, ranked);
  appendCapitalView(out, m, ranked);
  appendWalkForward(out, m, top);
  // The sections above deal with missing data themselves. The three tables by strategy would hold
  // nothing but empty figures without trades, so one line takes their place.
  if (m.tradeLines == 0) {
    out += "\nExit reasons, take-profit levels, holding times: no trades\n";
    return;
  }
  appendExitReasons(out, m);
  appendTpLevels(out, m);
  appendHoldTimes(out, m);
}

}  // namespace fennick::report

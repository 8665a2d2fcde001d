// Writing the HTML tables of the report. Numbers are right-aligned, losses are marked, and
// every text from the input files is escaped.
#include "report/render/html_tables.hpp"

#include <algorithm>
#include <vector>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "base/rounding.hpp"
#include "format/strategies.hpp"
#include "report/render/number_text.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

namespace {

// Turns the finished report model into HTML by appending to the caller's string, so the order of
// calls is the order on the page. The model is only read: figures are looked up, formatted and
// wrapped in cells by the small helpers at the top. Ranked lines carry a combo number, which
// indexes the parallel lists combos, comboTrades and books, while their position in the list gives
// the number shown under "#". The leaderboard function chooses which of the result tables appear;
// the other public functions each write one table or a sentence in its place. Headings and cells
// are written separately and must keep the same order.
void th(std::string& out, std::string_view text, bool numeric = false) {
  out += numeric ? "<th class=\"num\">" : "<th>";
  appendHtml(out, text);
  out += "</th>";
}

// The text goes through appendHtml, but cls is put into the attribute as it stands, so pass only
// fixed class names here, not text from the input.
void td(std::string& out, std::string_view text, std::string_view cls = {}) {
  out += cls.empty() ? std::string("<td>") : fmt::format("<td class=\"{}\">", cls);
  appendHtml(out, text);
  out += "</td>";
}

// A number cell; `sign` marks it as a loss when negative.
void num(std::string& out, std::string_view text, double sign = 0) {
  // The mark follows the unrounded sign, so -0.001 is printed as -0.00 and still marked. The
  // default 0 and a NaN both fail the test and leave the cell plain.
  out += sign < 0 ? "<td class=\"num neg\">" : "<td class=\"num\">";
  appendHtml(out, text);
  out += "</td>";
}

void num(std::string& out, std::int64_t value) {
  num(out, fmt::format("{}", value));
}

// Bit i of the mask stands for interval i, and labels come out in index order: mask 5 (binary 101)
// gives the labels of intervals 0 and 2 with a space between. A mask of 0 gives an empty text.
std::string intervalsText(unsigned mask) {
  std::string text;
  for (int i = 0; i < kIntervalCount; ++i) {
    if (!(mask & (1u << i))) continue;
    if (!text.empty()) text += ' ';
    text += intervalLabel(i);
  }
  return text;
}

// Fills the three columns strategy, int. and threshold that follow "#" in the uncertainty, capital
// and market tables. A cell added here needs a heading in all three.
void resultCells(std::string& out, const ResultLine& r) {
  const ComboId id = comboAt(r.combo);
  td(out, strategyName(id.strategy), "keep");
  td(out, intervalLabel(id.interval));
  num(out, thresholdRangeText(r));
}

// The bounds have two decimals, as in "-0.12 to 0.40"; a result without an interval gets a dash.
std::string intervalText(const ComboTradeFigures& t) {
  if (!t.netInterval) return "-";
  return fmt::format("{} to {}", fixed(t.netInterval->low), fixed(t.netInterval->high));
}

// A row of the result tables: each cell carries its column's name, which a narrow screen shows
// in front of the value when the row becomes a card.
class LabelledRow {
 public:
  // Both arguments are kept as references, so the string and the labels must outlive the row. Make
  // a new object for each table row, because the column count starts at 0 and is not reset.
  LabelledRow(std::string& out, const std::vector<std::string_view>& labels)
      : out_(out), labels_(labels) {}

  // Cells must be written in the order of the labels, since each call takes the next label.
  void text(std::string_view value, std::string_view cls = {}) {
    open(cls);
    appendHtml(out_, value);
    out_ += "</td>";
  }
  // A number cell; `sign` marks it as a loss when negative.
  void number(std::string_view value, double sign = 0) {
    text(value, sign < 0 ? "num neg" : "num");
  }
  void number(std::int64_t value) { number(fmt::format("{}", value)); }

 private:
  // Opens the cell and moves on to the next column. Both text and number come through here, so the
  // count stays right whichever kind of cell is written.
  void open(std::string_view cls) {
    out_ += "<td";
    if (!cls.empty()) out_ += fmt::format(" class=\"{}\"", cls);
    // A cell past the last label is written without data-label instead of reading beyond the list.
    if (column_ < labels_.size()) {
      out_ += " data-label=\"";
      appendHtml(out_, labels_[column_]);
      out_ += '"';
    }
    out_ += '>';
    ++column_;
  }

  std::string& out_;
  const std::vector<std::string_view>& labels_;
  std::size_t column_ = 0;
};

// Under the leaderboard with trade files: what its book columns are.
constexpr std::string_view kBookNote =
    "<p class=\"meta\">Book DD and max open are the pooled book's: all the result's trades "
    "across its symbols as one book whose capital is split equally over them, its largest "
    "drawdown in ROI percent of the book and the most positions open at once (see the capital "
    "view).</p>\n";

void appendResultTable(std::string& out, const ReportModel& m, const std::vector<ResultLine>& rows,
                       std::string_view cls) {
  // The same list supplies the headings and each cell's data-label, so a change here must be
  // matched in the row calls below, under the same hasTrades conditions. There are 18 columns with
  // trade files and 12 without.
  std::vector<std::string_view> labels = {"#",      "strategy", "int.",      "threshold", "symbols",
                                          "trades", "win rate", "total ROI", "net ROI"};
  // With trade files the pooled book's drawdown and most positions open stand next to the net
  // ROI, in place of the rows' worst drawdown.
  if (m.hasTrades) {
    labels.push_back("book DD");
    labels.push_back("max open");
  }
  labels.push_back("mean ROI");
  // Only the heading changes with the ranking; the cell prints positiveShare either way, so the
  // model must have counted that share on the same basis.
  labels.push_back(m.rank == RankBy::kGross ? "ROI > 0" : "net ROI > 0");
  if (m.hasTrades) {
    for (std::string_view h :
         {"profit factor", "expectancy", "net / trade", "95% CI of net / trade", "avg bars"}) {
      labels.push_back(h);
    }
  } else {
    labels.push_back("worst DD");
  }
  out += fmt::format("<div class=\"scroll\"><table class=\"{}\"><thead><tr>", cls);
  for (std::size_t c = 0; c < labels.size(); ++c) {
    // Columns 1 and 2, strategy and interval, are the text columns; "#" and everything from
    // threshold on is right-aligned.
    th(out, labels[c], c == 0 || c >= 3);
  }
  out += "</tr></thead><tbody>\n";
  for (std::size_t rank = 0; rank < rows.size(); ++rank) {
    // The rank is the position in this list, while the figures sit at the combo number: the first
    // line may well be combo 17 and then reads index 17. comboTrades is indexed even without trade
    // files, so it needs an entry for each listed combo then too.
    const auto at = static_cast<std::size_t>(rows[rank].combo);
    const ComboFigures& f = m.combos[at];
    const ComboTradeFigures& t = m.comboTrades[at];
    // Without trade files there is nothing to test, so no row is marked. With them, the row class
    // and the star after the interval below go together.
    const bool luck = m.hasTrades && t.mayBeLuck();
    const ComboId id = comboAt(rows[rank].combo);
    out += luck ? "<tr class=\"luck\">" : "<tr>";
    LabelledRow row(out, labels);
    row.number(static_cast<std::int64_t>(rank + 1));
    row.text(strategyName(id.strategy), "keep");
    row.text(intervalLabel(id.interval));
    row.number(thresholdRangeText(rows[rank]));
    row.number(f.rows);
    row.number(f.trades);
    row.number(percent(f.winRate));
    row.number(fixed(f.totalRoi), f.totalRoi);
    row.number(fixed(f.netRoi), f.netRoi);
    if (m.hasTrades) {
      // A result may have no pooled book; its two cells then hold dashes, which keeps the later
      // columns in place.
      const auto& book = m.books[at];
      row.number(book ? fixed(book->maxDrawdownPct) : std::string("-"));
      row.number(book ? fmt::format("{}", book->maxOpen) : std::string("-"));
    }
    row.number(fixed(f.meanRoi), f.meanRoi);
    row.number(percent(f.positiveShare));
    if (m.hasTrades) {
      row.number(fixed(t.profitFactor));
      // The fallback 0 only decides the loss mark: a missing figure prints as a dash and stays
      // unmarked.
      row.number(fixed(t.expectancy), t.expectancy.value_or(0));
      row.number(fixed(t.netExpectancy), t.netExpectancy.value_or(0));
      row.number(intervalText(t) + (luck ? " *" : ""));
      row.number(fixed(t.avgHoldBars, 1));
    } else {
      row.number(fixed(f.worstDrawdown));
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

// How sure each ranked result is: its exit days, exits at the end of the data, its p-value and
// whether it survives the false discovery control.
void appendUncertaintyTable(std::string& out, const ReportModel& m) {
  // Called only when trade files were read, so mayBeLuck is asked here without the hasTrades test
  // of the result table.
  out += "<div class=\"scroll\"><table class=\"how-sure\"><thead><tr>";
  th(out, "#", true);
  th(out, "strategy");
  th(out, "int.");
  th(out, "threshold", true);
  for (std::string_view h : {"trades", "95% CI of net / trade", "exit days", "end-of-data exits",
                             "net / trade without them", "p (one-sided)", "FDR 5 %"}) {
    th(out, h, true);
  }
  out += "</tr></thead><tbody>\n";
  for (std::size_t rank = 0; rank < m.ranked.size(); ++rank) {
    const ComboTradeFigures& t = m.comboTrades[static_cast<std::size_t>(m.ranked[rank].combo)];
    out += t.mayBeLuck() ? "<tr class=\"luck\">" : "<tr>";
    num(out, static_cast<std::int64_t>(rank + 1));
    resultCells(out, m.ranked[rank]);
    num(out, t.trades);
    num(out, intervalText(t) + (t.mayBeLuck() ? " *" : ""));
    num(out, t.exitDays);
    // The count is followed by its share of the trades: 3 of 12 reads "3 (25.0%)".
    num(out, fmt::format("{} ({})", t.endOfWindow, share(t.endOfWindow, t.trades)));
    num(out, fixed(t.netExpectancyReal));
    // Without an interval the p-value is not shown either. Values under 0.0001 get their own text
    // because four decimals would turn 0.00003 into 0.0000, which reads as an exact zero.
    num(out, !t.netInterval      ? std::string("-")
             : t.pValue < 0.0001 ? std::string("<0.0001")
                                 : fixed(t.pValue, 4));
    num(out, t.discovery ? "+" : "");
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

// The pooled book of each ranked result.
void appendCapitalTable(std::string& out, const ReportModel& m) {
  out += "<div class=\"scroll\"><table class=\"capital\"><thead><tr>";
  th(out, "#", true);
  th(out, "strategy");
  th(out, "int.");
  th(out, "threshold", true);
  for (std::string_view h : {"book %", "max DD %", "DD lasted", "max open", "time in market",
                             "days", "Sharpe", "Sortino"}) {
    th(out, h, true);
  }
  out += "</tr></thead><tbody>\n";
  for (std::size_t rank = 0; rank < m.ranked.size(); ++rank) {
    const auto& book = m.books[static_cast<std::size_t>(m.ranked[rank].combo)];
    // A result without a book is skipped but keeps its number, so "#" may jump from 1 to 3 and
    // still agrees with the leaderboard.
    if (!book) continue;
    out += "<tr>";
    num(out, static_cast<std::int64_t>(rank + 1));
    resultCells(out, m.ranked[rank]);
    num(out, fixed(book->finalPct), book->finalPct);
    num(out, fixed(book->maxDrawdownPct));
    // A book that never fell has no drawdown to time, hence the dash. One that had not regained
    // its peak shows the time with "(not regained)" after it.
    num(out, book->maxDrawdownPct <= 0
                 ? std::string("-")
                 : durationText(book->drawdownMs) + (book->recovered ? "" : " (not regained)"));
    num(out, book->maxOpen);
    num(out, percent(book->timeInMarket));
    num(out, book->days);
    num(out, fixed(book->sharpe));
    num(out, fixed(book->sortino));
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

// Each ranked result against holding the market over its interval's window.
void appendMarketTable(std::string& out, const ReportModel& m) {
  // Every ranking but the gross one compares net figures. This flag picks both the word in the
  // note and the ROI per symbol below, so the two cannot disagree.
  const bool net = m.rank != RankBy::kGross;
  out += fmt::format(
      "<h3>Against holding the market</h3>\n<p class=\"meta\">The result's mean {} ROI per "
      "symbol next to holding its symbols over the interval's window at leverage 5 on the "
      "strategy's side (long: buy at the first candle's open and sell at the last close; short "
      "the other way), in ROI percent of the margin, -100 once a candle's low (high, short) "
      "reaches the price that wipes the margin; no stop and no fees on the hold side. Margin is "
      "the difference.</p>\n",
      net ? "net" : "realized");
  out += "<div class=\"scroll\"><table class=\"market\"><thead><tr>";
  th(out, "#", true);
  th(out, "strategy");
  th(out, "int.");
  th(out, "threshold", true);
  for (std::string_view h : {"ROI / symbol", "hold", "liquidated", "margin"}) th(out, h, true);
  out += "</tr></thead><tbody>\n";
  for (std::size_t rank = 0; rank < m.ranked.size(); ++rank) {
    const ComboFigures& f = m.combos[static_cast<std::size_t>(m.ranked[rank].combo)];
    // The hold figures are kept per interval and side, with 0 for long and 1 for short, so a short
    // strategy is compared with holding short.
    const bool isShort = kStrategies[static_cast<std::size_t>(f.id.strategy)].side == Side::Short;
    const auto& hold = m.marketHold[static_cast<std::size_t>(f.id.interval)][isShort ? 1 : 0];
    const double perSymbol = net ? f.netMeanRoi : f.meanRoi;
    out += "<tr>";
    num(out, static_cast<std::int64_t>(rank + 1));
    resultCells(out, m.ranked[rank]);
    num(out, fixed(perSymbol), perSymbol);
    num(out, hold ? fixed(hold->meanRoi) : std::string("-"), hold ? hold->meanRoi : 0);
    num(out, hold ? fmt::format("{}/{}", hold->liquidated, hold->symbols) : std::string("-"));
    // A result at 12.50 against a hold of -3.25 has a margin of 15.75. Without a hold figure the 0
    // is not printed; it only leaves the dash unmarked.
    const double margin = hold ? round2(perSymbol - hold->meanRoi) : 0;
    num(out, hold ? fixed(margin) : std::string("-"), margin);
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

}  // namespace

// Writes the ranked results first, then those with too few trades, then those that never traded.
// The last two groups are tested on their own, so they appear even when nothing could be ranked.
void appendLeaderboardTable(std::string& out, const ReportModel& m) {
  if (m.ranked.empty()) {
    out += fmt::format("<p>No result with at least {}.</p>\n", counted(m.minTrades, "trade"));
  } else {
    appendResultTable(out, m, m.ranked, "leaderboard");
    if (m.hasTrades) out += kBookNote;
    // One interval with a figure on the long side is enough to show the table; a result whose own
    // interval and side have none gets dashes there.
    if (std::any_of(m.marketHold.begin(), m.marketHold.end(),
                    [](const auto& sides) { return sides[0].has_value(); })) {
      appendMarketTable(out, m);
    }
    // Both tables rest on single trades, so they are left out when only rows were read.
    if (m.hasTrades) {
      out += "<h3>How sure: each ranked result tested for a net mean trade above 0</h3>\n";
      appendUncertaintyTable(out, m);
      out += fmt::format(
          "<h3>Capital view: each ranked result's trades as one book</h3>\n<p class=\"meta\">The "
          "capital is split equally over the result's symbols; each trade's {} ROI is booked at "
          "its exit as a share of the book. Max DD is the largest fall of the book below its "
          "running peak (from the capital itself), in percent of the capital, and DD lasted the "
          "time until that peak was regained. Max open is the most positions open at once; time "
          "in market the share of the window with one open. Sharpe and Sortino are the mean "
          "daily return over its standard (downside) deviation times the square root of 365, "
          "over every UTC day of the window; a few weeks is far too short for them to mean "
          "much.</p>\n",
          m.rank == RankBy::kGross ? "realized" : "net");
      appendCapitalTable(out, m);
    }
  }
  if (!m.tooFew.empty()) {
    // The heading gives the range below the limit: with a minimum of 30 trades it reads "1 to 29".
    out += fmt::format(
        "<h3>Too few trades to rank: 1 to {} over all symbols</h3>\n<p class=\"meta\">These "
        "are never called best; their figures rest on a handful of trades.</p>\n",
        m.minTrades - 1);
    appendResultTable(out, m, m.tooFew, "too-few");
    // The note on the book columns appears once: after the ranked table when there is one,
    // otherwise here after the first table that has those columns.
    if (m.hasTrades && m.ranked.empty()) out += kBookNote;
  }
  if (!m.noTrades.empty()) {
    out += "<h3>Never traded in any symbol</h3>\n<p class=\"meta\">";
    for (std::size_t i = 0; i < m.noTrades.size(); ++i) {
      if (i > 0) out += ", ";
      const ComboId id = comboAt(m.noTrades[i].combo);
      appendHtml(out, fmt::format("{} {} {}", strategyName(id.strategy), intervalLabel(id.interval),
                                  thresholdRangeText(m.noTrades[i])));
    }
    out += "</p>\n";
  }
}

void appendBestPerIntervalTable(std::string& out, const ReportModel& m) {
  // With no result that traded there is nothing to choose a best from, so not even an empty table
  // is written.
  if (m.ranked.empty() && m.tooFew.empty()) return;
  out += "<div class=\"scroll\"><table class=\"best\"><thead><tr>";
  th(out, "interval");
  th(out, "strategy");
  th(out, "threshold", true);
  for (std::string_view h : {"total ROI", "net ROI", "mean ROI", "win rate", "trades", "symbols"})
    th(out, h, true);
  out += "</tr></thead><tbody>\n";
  for (int i = 0; i < kIntervalCount; ++i) {
    out += "<tr>";
    td(out, intervalLabel(i));
    const auto& best = m.bestPerInterval[static_cast<std::size_t>(i)];
    // The interval keeps its row so that the table lists them all. The one wide cell spans the
    // eight columns after the interval name and must follow their number; the row is closed in the
    // same text, before the continue.
    if (!best) {
      out += fmt::format("<td colspan=\"8\">no result with at least {}</td></tr>\n",
                         counted(m.minTrades, "trade"));
      continue;
    }
    const ComboFigures& f = m.combos[static_cast<std::size_t>(best->combo)];
    td(out, strategyName(f.id.strategy), "keep");
    num(out, thresholdRangeText(*best));
    num(out, fixed(f.totalRoi), f.totalRoi);
    num(out, fixed(f.netRoi), f.netRoi);
    num(out, fixed(f.meanRoi), f.meanRoi);
    num(out, percent(f.winRate));
    num(out, f.trades);
    num(out, f.rows);
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

void appendWindowTable(std::string& out, const ReportModel& m) {
  // One interval with a known window is enough for the table. Otherwise a sentence tells whether
  // trade files were read but held nothing usable, or were not given.
  const bool any = std::any_of(m.windows.begin(), m.windows.end(),
                               [](const IntervalWindow& w) { return w.candles || w.trades; });
  if (!any) {
    out += m.hasTrades ? "<p>No trades to tell the window.</p>\n"
                       : "<p>Unknown without trade files (--trades).</p>\n";
    return;
  }
  out += "<div class=\"scroll\"><table class=\"window\"><thead><tr>";
  for (std::string_view h : {"interval", "from (UTC)", "to (UTC)", "length", "from what"})
    th(out, h);
  out += "</tr></thead><tbody>\n";
  for (int i = 0; i < kIntervalCount; ++i) {
    const IntervalWindow& w = m.windows[static_cast<std::size_t>(i)];
    // The candles' span is preferred, with the trades' span as the fallback. The last column must
    // make the same choice, as it tells the reader which one is shown.
    const auto& span = w.candles ? w.candles : w.trades;
    out += "<tr>";
    td(out, intervalLabel(i));
    if (!span) {
      out += "<td colspan=\"4\">no trades</td></tr>\n";
      continue;
    }
    td(out, utcMinuteText(span->firstMs), "keep");
    td(out, utcMinuteText(span->lastMs), "keep");
    td(out, durationText(span->firstMs, span->lastMs), "keep");
    td(out, w.candles ? "first to last candle" : "first entry to last exit");
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

void appendFailureTable(std::string& out, const ReportModel& m) {
  if (m.failures.empty()) {
    out += "<p>No failed downloads.</p>\n";
    return;
  }
  // Gives for example "12 failed downloads with 3 different error texts."; one group reads "with
  // one error text". The first number comes from the overall totals, the second from the groups.
  out += fmt::format("<p>{} with {}.", counted(m.overall.Failed, "failed download"),
                     m.failures.size() == 1
                         ? std::string("one error text")
                         : fmt::format("{} different error texts", m.failures.size()));
  // The explanation is added only when a listed text holds placeholders. It is appended as a plain
  // literal because fmt::format would take {symbol} and {bar} for its own fields.
  if (std::any_of(m.failures.begin(), m.failures.end(),
                  [](const FailureGroup& g) { return hasPlaceholders(g.error); })) {
    out +=
        " {symbol} and {bar} in a text stand for the symbol and bar code of each failed request.";
  }
  out += "</p>\n";
  out += "<div class=\"scroll\"><table class=\"failures\"><thead><tr>";
  th(out, "count", true);
  th(out, "intervals");
  th(out, "error");
  out += "</tr></thead><tbody>\n";
  for (const FailureGroup& g : m.failures) {
    out += "<tr>";
    num(out, g.count);
    td(out, intervalsText(g.intervals));
    out += "<td class=\"err\">";
    // An empty error would leave a blank cell, so a phrase stands in for it. It is appended
    // directly because its tags must reach the page as markup.
    if (g.error.empty()) {
      out += "<i>empty error text</i>";
    } else {
      appendHtml(out, g.error);
    }
    out += "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";
}

void appendTotalsTable(std::string& out, const ReportModel& m) {
  out += "<div class=\"scroll\"><table class=\"totals\"><thead><tr>";
  th(out, "run_at");
  th(out, "host");
  th(out, "first file");
  for (std::string_view h :
       {"symbols", "combos", "failed", "trades", "wins", "losses", "realized ROI"}) {
    th(out, h, true);
  }
  out += "</tr></thead><tbody>\n";
  // Writes one row for a single run or for the sum of them. The run_at text is a separate argument
  // because the sum has no start time of its own and shows "all runs" there.
  auto line = [&](const Summary& t, std::string_view runAt) {
    out += "<tr>";
    td(out, runAt, "keep");
    td(out, t.Host, "keep");
    td(out, t.Output, "path");
    num(out, t.Symbols);
    num(out, t.Combos);
    num(out, t.Failed);
    num(out, t.Trades);
    num(out, t.Wins);
    num(out, t.Losses);
    const double roi = t.RealizedROI;
    num(out, fixed(roi), roi);
    out += "</tr>\n";
  };
  for (const Summary& run : m.runs) line(run, run.RunAt);
  // With exactly one run the sum would only repeat the row above. With none, the sum is the only
  // row.
  if (m.runs.size() != 1) line(m.overall, "all runs");
  out += "</tbody></table></div>\n";
}

void appendTpLevelTable(std::string& out, const ReportModel& m) {
  out += "<div class=\"scroll\"><table class=\"tp-levels\"><thead><tr>";
  th(out, "take-profit levels reached");
  // The headings come from kStrategies and the cells below from m.strategies, so both must list
  // the strategies in the same order.
  for (const StrategyRow& s : kStrategies) th(out, s.name, true);
  out += "</tr></thead><tbody>\n";
  for (int h = 0; h < kTpLevelCount; ++h) {
    out += "<tr>";
    td(out, fmt::format("{}", h));
    for (const StrategyTradeFigures& s : m.strategies) {
      // Each cell holds the count at this level and its share of that strategy's trades, such as
      // "5 (25.0%)" for 5 of 20. A strategy without trades shows a dash for the share.
      const std::int64_t n = s.tpLevels[static_cast<std::size_t>(h)];
      num(out, fmt::format("{} ({})", n, share(n, s.trades)));
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n";
}

void appendHoldSummaryTable(std::string& out, const ReportModel& m) {
  out += "<div class=\"scroll\"><table class=\"hold-summary\"><thead><tr>";
  th(out, "bars held");
  for (const StrategyRow& s : kStrategies) th(out, s.name, true);
  out += "</tr></thead><tbody>\n";
  // The summary is dereferenced only after it was found to exist, so the callbacks can use it
  // freely. A strategy without one gets a dash in every row, the trades row included.
  auto line = [&](std::string_view label, auto value) {
    out += "<tr>";
    td(out, label);
    for (const StrategyTradeFigures& s : m.strategies) {
      num(out, s.hold ? value(s, *s.hold) : std::string("-"));
    }
    out += "</tr>\n";
  };
  using S = const StrategyTradeFigures&;
  using H = const HoldSummary&;
  // This row takes its number from the strategy's figures and not from the summary, which is why
  // each callback receives both.
  line("trades", [](S s, H) { return fmt::format("{}", s.trades); });
  line("mean", [](S, H h) { return fixed(h.mean, 1); });
  line("median", [](S, H h) { return fmt::format("{}", h.median); });
  line("90th percentile", [](S, H h) { return fmt::format("{}", h.p90); });
  line("longest", [](S, H h) { return fmt::format("{}", h.max); });
  out += "</tbody></table></div>\n";
}

void appendBadLineTable(std::string& out, const ReportModel& m) {
  // Without bad lines the section vanishes entirely, with no sentence saying so.
  if (m.badLineCount == 0) return;
  // The count may exceed the list: 120 bad lines with 50 kept adds "The first 50 are listed." When
  // all are listed, that sentence is left out.
  out +=
      fmt::format("<p>{} not valid rows or trades; they are left out of every figure. {}</p>\n",
                  m.badLineCount == 1 ? "1 line was" : fmt::format("{} lines were", m.badLineCount),
                  m.badLineCount > static_cast<std::int64_t>(m.badLines.size())
                      ? fmt::format("The first {} are listed.", m.badLines.size())
                      : std::string());
  out += "<div class=\"scroll\"><table class=\"bad-lines\"><thead><tr>";
  th(out, "file");
  th(out, "line", true);
  th(out, "reason");
  out += "</tr></thead><tbody>\n";
  for (const BadLine& b : m.badLines) {
    out += "<tr>";
    td(out, b.file, "path");
    num(out, b.line);
    out += "<td class=\"err\">";
    appendHtml(out, b.reason);
    out += "</td></tr>\n";
  }
  out += "</tbody></table></div>\n";
}

}  // namespace fennick::report

// Laying out the HTML page: head with the content security policy and styles, warnings, the
// window per interval, the heatmaps, the tables, the per-symbol heatmap and, with trade files,
// the equity curves of the pooled books and the trade charts.
#include "report/render/html_report.hpp"

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "base/rounding.hpp"
#include "report/render/html_tables.hpp"
#include "report/render/number_text.hpp"
#include "report/render/read_warnings.hpp"
#include "report/render/svg_charts.hpp"
#include "report/render/svg_heatmap.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

namespace {

// Nothing may be fetched: the policy forbids every source except the inline styles.
constexpr std::string_view kHead = R"(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta http-equiv="Content-Security-Policy" content="default-src 'none'; style-src 'unsafe-inline'">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>fennick sweep report</title>
<style>
body { font-family: system-ui, sans-serif; margin: 24px; color: #222; background: #fff; }
@media (max-width: 700px) { body { margin: 10px; } }
h1 { font-size: 22px; margin: 0 0 6px; }
h2 { font-size: 17px; margin: 30px 0 10px; padding-bottom: 4px; border-bottom: 1px solid #ddd; }
h3 { font-size: 15px; margin: 18px 0 6px; }
.warn { background: #fff4e0; border-left: 4px solid #e08e0b; padding: 6px 10px; }
p { margin: 6px 0; font-size: 14px; }
.meta { color: #555; font-size: 13px; }
.meta code { overflow-wrap: anywhere; }
.heatmaps { display: flex; flex-wrap: wrap; gap: 18px 28px; }
figure { margin: 0; max-width: 100%; }
.heatmaps > figure { min-width: 0; overflow-x: auto; }
svg.chart, svg.legend { max-width: 100%; height: auto; }
figcaption { font-weight: 600; font-size: 14px; margin: 0 0 2px 48px; }
svg text { font-size: 12px; fill: #333; }
svg text.value { font-size: 12px; fill: #222; }
svg text.value.light { fill: #fff; }
svg text.value.long { font-size: 10px; }
svg text.note { font-size: 11px; fill: #444; }
svg text.count { font-size: 10px; fill: #444; }
svg text.count.light { fill: #eee; }
svg text.none { font-size: 10px; fill: #777; font-style: italic; }
svg text.chosen { font-weight: 700; text-decoration: underline; }
svg .grid.zero { stroke: #888; }
svg .grid { stroke: #e4e4e4; stroke-width: 1; }
table { border-collapse: collapse; font-size: 13px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 7px; border-bottom: 1px solid #eee; text-align: left; vertical-align: top; }
th { vertical-align: bottom; }
th.num { white-space: normal; min-width: 3em; }
table.leaderboard, table.too-few { font-size: 12.5px; }
table.leaderboard td, table.leaderboard th, table.too-few td, table.too-few th { padding: 3px 5px; }
th { background: #f6f6f6; font-weight: 600; }
.num { text-align: right; white-space: nowrap; }
td.neg { color: #b2182b; }
td { white-space: nowrap; }
td.err { word-break: break-word; max-width: 760px; white-space: normal; }
td.path { word-break: break-all; max-width: 420px; white-space: normal; }
td.keep { white-space: nowrap; }
.key span { margin-right: 18px; font-size: 13px; white-space: nowrap; display: inline-block; }
.key svg { vertical-align: -1px; }
.scroll { overflow-x: auto; max-width: 100%; }
@media (max-width: 600px) {
  :is(table.leaderboard, table.too-few) thead { display: none; }
  :is(table.leaderboard, table.too-few), :is(table.leaderboard, table.too-few) tbody {
    display: block; }
  :is(table.leaderboard, table.too-few) tr { display: flex; flex-wrap: wrap; gap: 0 12px;
    padding: 5px 0; border-bottom: 1px solid #ddd; }
  :is(table.leaderboard, table.too-few) td { display: block; border: 0; padding: 0;
    text-align: left; }
  :is(table.leaderboard, table.too-few) td::before { content: attr(data-label) " "; color: #666; }
  :is(table.leaderboard, table.too-few) td:nth-child(-n+4) { order: -2; }
  :is(table.leaderboard, table.too-few) :is(td[data-label="net ROI"], td[data-label^="95%"]) {
    order: -1; font-weight: 600; }
  :is(table.leaderboard, table.too-few) td[data-label="book DD"] { order: -1; }
}
</style>
</head>
<body>
)";

// The opening paragraph names the files read and counts what they held. Paths are escaped because
// they are free text and could contain markup characters; the counts are numbers with fixed words
// and go in as they are.
void appendIntro(std::string& out, const ReportModel& m) {
  out += "<h1>fennick sweep report</h1>\n<p class=\"meta\">";
  // Serves both the main and the trade files. The caller picks singular or plural for the label,
  // and the lambda writes the number in front of it and each file's line count behind its path.
  auto fileList = [&](std::string_view what, const std::vector<FileStats>& files) {
    out += fmt::format("{} {}: ", files.size(), what);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i > 0) out += ", ";
      out += "<code>";
      appendHtml(out, files[i].path);
      out += fmt::format("</code> ({})", counted(files[i].lines, "line"));
    }
  };
  fileList(m.mainFiles.size() == 1 ? "main file" : "main files", m.mainFiles);
  if (m.hasTrades) {
    out += "<br>";
    fileList(m.tradeFiles.size() == 1 ? "trade file" : "trade files", m.tradeFiles);
  }
  out += fmt::format("<br>{}, {}, {}, {}", counted(m.overall.Combos, "combination row"),
                     counted(m.overall.Failed, "failed download"),
                     counted(m.overall.Symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"));
  if (m.hasTrades) out += ", " + counted(m.tradeLines, "trade");
  // The promise of a list at the end holds because renderHtml writes the bad line section under
  // this same condition. Change the two together.
  if (m.badLineCount > 0)
    out += "; " + counted(m.badLineCount, "bad line") + " (listed at the end)";
  out += "</p>\n";
}

// The warning text and its example are escaped separately, so that the code tags around the
// example stay markup. A warning without an example ends after its text.
void appendWarnings(std::string& out, const ReportModel& m) {
  for (const ReadWarning& w : readWarnings(m)) {
    out += "<p class=\"warn\">Warning: ";
    appendHtml(out, w.text);
    if (!w.example.empty()) {
      out += " The first: <code>";
      appendHtml(out, w.example);
      out += "</code>";
    }
    out += "</p>\n";
  }
}

// Writes two figures per strategy, realized and net, each a grid of interval against threshold.
void appendHeatmaps(std::string& out, const ReportModel& m) {
  out += "<section id=\"heatmaps\">\n<h2>Mean ROI per symbol, by interval and threshold</h2>\n";
  out += fmt::format(
      "<p class=\"meta\">Each cell is one combination: the mean of its rows' ROI (percent at "
      "leverage 5), realized on the left and net of fees ({} ROI points per trade) on the right, "
      "with its number of trades. White dashed cells never traded; grey cells have no rows. "
      "Hover a cell for its figures.</p>\n",
      fixed(m.feeRoi));
  // One scale is taken from the whole model and handed to the legend and to each figure, so a
  // colour stands for the same ROI throughout. A scale per figure would make the strategies
  // impossible to compare by eye, and the single legend would be wrong for most of them.
  const DivergingScale scale = heatmapScale(m);
  appendScaleLegend(out, scale);
  out += "<div class=\"heatmaps\">\n";
  for (const StrategyRow& s : kStrategies) {
    // Realized comes first because the paragraph above tells the reader that it is on the left and
    // net on the right.
    for (const bool net : {false, true}) {
      out += "<figure><figcaption>" + html(s.name) + (net ? " · net of fees" : " · realized") +
             "</figcaption>\n";
      appendHeatmap(out, m, strategyIndex(s.id), scale, net);
      out += "</figure>\n";
    }
  }
  out += "</div>\n</section>\n";
}

// Shows one combination's strategy and threshold spread over symbols and intervals: a paragraph
// saying which combination it is and how much its best symbol contributes, then the heatmap.
void appendSymbols(std::string& out, const ReportModel& m) {
  out += "<section id=\"per-symbol\">\n<h2>Per symbol</h2>\n";
  // Without a chosen combination the heading stays and a hint takes the place of the heatmap. This
  // branch closes the section itself, because the return skips the closing tag at the end.
  if (!m.symbols) {
    out += fmt::format(
        "<p>No result with at least {}; name a combination with --combo.</p>\n</section>\n",
        counted(m.minTrades, "trade"));
    return;
  }
  const SymbolTable& t = *m.symbols;
  // Any ranking other than gross counts as net here. The flag picks both the wording and the
  // figures below, so the ROI quoted is the kind the text names.
  const bool net = m.rank != RankBy::kGross;
  out += "<p class=\"meta\">";
  appendHtml(out, fmt::format("{} at threshold {} over every symbol and interval ({}; the "
                              "symbols are ordered by {}). Cells show the {} ROI of each "
                              "symbol's row and its trades.",
                              strategyName(t.combo.strategy), thresholdValue(t.combo.threshold),
                              t.named ? "named with --combo" : "the best result",
                              intervalLabel(t.combo.interval), net ? "net" : "realized"));
  if (t.topShare && !t.lines.empty()) {
    // The first line is taken as the best symbol, which relies on the lines being sorted by ROI at
    // the combination's own interval, the one whose cell is read here. Sorting them otherwise
    // would name the wrong symbol.
    const SymbolCell& best = t.lines.front().cells[static_cast<std::size_t>(t.combo.interval)];
    const ComboFigures& f = m.combos[static_cast<std::size_t>(comboIndex(t.combo))];
    const double alone = net ? best.netRoi : best.roi;
    const double total = net ? f.netRoi : f.totalRoi;
    // A share above 1 means that the other symbols lose money together, and a percentage over 100
    // would be hard to read, so the loss is spelled out instead. With 12 for the best symbol and 8
    // for the total the share is 1.5, and the text says that the others lose 4. The difference is
    // rounded before it is printed, since subtracting two doubles can leave a tiny remainder.
    appendHtml(out, *t.topShare <= 1
                        ? fmt::format(" {} alone makes {} of the combination's total ({}).",
                                      t.lines.front().symbol, fixed(alone), percent(*t.topShare))
                        : fmt::format(" {} alone makes {}, more than the combination's total {}: "
                                      "the other symbols lose {}.",
                                      t.lines.front().symbol, fixed(alone), fixed(total),
                                      fixed(round2(alone - total))));
  }
  // Told only when symbols are left out, so that a reader does not take the heatmap for the full
  // list. Exactly kMaxHeatmapSymbols lines still fit and bring no note.
  if (t.lines.size() > kMaxHeatmapSymbols) {
    appendHtml(out, fmt::format(" The heatmap shows the best {} of the {} symbols.",
                                kMaxHeatmapSymbols, t.lines.size()));
  }
  out += "</p>\n";
  // The wrapper scrolls sideways by itself, so a wide heatmap does not widen the page on a small
  // screen.
  out += "<div class=\"scroll\">";
  appendSymbolHeatmap(out, m);
  out += "</div>\n</section>\n";
}

void appendCurves(std::string& out, const ReportModel& m) {
  // With no curves the section is left out, heading included, so the caller needs no check of its
  // own.
  if (m.curves.empty()) return;
  out += "<section id=\"cumulative\">\n<h2>Equity of the pooled book of the top results</h2>\n";
  out += fmt::format(
      "<p class=\"meta\">Each result as one book whose capital is split equally over its "
      "symbols: every trade's {} ROI is booked at its exit time as a share of the whole book, "
      "in percent of the capital. Steps, because the equity moves only when a trade closes; "
      "open positions are not marked in between.</p>\n",
      m.rank == RankBy::kGross ? "realized" : "net");
  appendCumulativeChart(out, m);
  out += "</section>\n";
}

// The walk-forward: in-sample rank and ROI, out-of-sample ROI and rank, per combination.
void appendWalkForward(std::string& out, const ReportModel& m) {
  // The walk-forward is optional in the model; without one nothing is written, not even the
  // heading.
  if (!m.walk) return;
  const WalkForward& w = *m.walk;
  out += "<section id=\"walk-forward\">\n<h2>Walk-forward</h2>\n<p class=\"meta\">";
  std::string text =
      "Trades entered before the split rank the combinations (in-sample); the "
      "same combinations are scored on the trades entered from it on "
      "(out-of-sample). ";
  // A split is either one instant, the same for all intervals, or a fraction of each interval's
  // span. In the second case the intervals split at different times, so there is no single date to
  // print.
  if (w.split.timeMs) {
    text += fmt::format("Split at {} UTC. ", utcMinuteText(*w.split.timeMs));
  } else {
    text += fmt::format("Split at {} of each interval's span of the trades. ",
                        percent(w.split.fraction));
  }
  const WalkPersistence p = walkPersistence(w, 0);
  // The figures read as a chain, each group taken from the one before: the combinations shown,
  // those of them positive in-sample, and those of these still positive out of sample. The share
  // at the end is the last group over the second, so 3 of 6 positive ones is a half, however many
  // combinations were shown.
  text += fmt::format(
      "It rests on {} in-sample and {} out-of-sample: on 300 candles a half holds a few trades "
      "per combination, so it tells little. Of the {} in-sample, {} positive; of these, {} "
      "positive out of sample ({}).",
      counted(w.inTrades, "trade"), counted(w.outTrades, "trade"),
      counted(static_cast<std::int64_t>(p.shown), "combination"),
      plural(static_cast<std::int64_t>(p.positive), "was", "were"),
      plural(static_cast<std::int64_t>(p.stillPositive), "is", "are"),
      share(static_cast<std::int64_t>(p.stillPositive), static_cast<std::int64_t>(p.positive)));
  // The paragraph is built as plain text and escaped once here, so it must not contain tags; they
  // would show up as text on the page.
  appendHtml(out, text);
  out += "</p>\n<div class=\"scroll\"><table class=\"walk\"><thead><tr>";
  // These seven headings are matched to the cells below by position alone. A column added or moved
  // here has to change in the cells array too.
  for (std::string_view h : {"in-sample rank", "combination", "in-sample ROI", "trades",
                             "out-of-sample ROI", "trades", "out-of-sample rank"}) {
    out += "<th>";
    appendHtml(out, h);
    out += "</th>";
  }
  out += "</tr></thead><tbody>\n";
  for (const WalkLine& l : w.lines) {
    // A combination without a trade after the split gets a dash for its ROI, since 0 would look
    // like a measured result, while its trade count still shows 0. The out-of-sample rank is a
    // dash whenever the model gives none.
    const std::string cells[] = {fmt::format("{}", l.inRank),
                                 comboText(comboAt(l.combo)),
                                 fixed(l.inRoi),
                                 fmt::format("{}", l.inTrades),
                                 l.outTrades > 0 ? fixed(l.outRoi) : std::string("-"),
                                 fmt::format("{}", l.outTrades),
                                 l.outRank ? fmt::format("{}", *l.outRank) : std::string("-")};
    out += "<tr>";
    for (const std::string& c : cells) {
      out += "<td>";
      appendHtml(out, c);
      out += "</td>";
    }
    out += "</tr>\n";
  }
  out += "</tbody></table></div>\n</section>\n";
}

// Writes two sections, exit reasons with the take-profit levels, and holding times. It does not
// check for trades itself; renderHtml calls it only when the model has them.
void appendTradeCharts(std::string& out, const ReportModel& m) {
  out += "<section id=\"exit-reasons\">\n<h2>Exit reasons by strategy</h2>\n";
  out += fmt::format(
      "<p class=\"meta\">{} trades. Bars show trades; labels add the mean realized ROI.</p>\n",
      m.tradeLines);
  appendStrategyKey(out);
  appendExitReasonChart(out, m);
  out += "<h2>Take-profit levels reached</h2>\n";
  appendTpLevelTable(out, m);
  out += "</section>\n<section id=\"hold-times\">\n<h2>Holding time in bars</h2>\n";
  out += "<p class=\"meta\">Share of each strategy's trades per holding time.</p>\n";
  // The strategy key is repeated here because this chart is in a section of its own, and its
  // colours should be readable without scrolling back.
  appendStrategyKey(out);
  appendHoldTimeChart(out, m);
  appendHoldSummaryTable(out, m);
  out += "</section>\n";
}

}  // namespace

// Builds the page from top to bottom in one string. The head opens the html and body tags and the
// last append closes them. The helpers only add to the end, so the order of the calls is the order
// on the page, and each helper has to close the tags that it opens.
std::string renderHtml(const ReportModel& m) {
  std::string out(kHead);
  appendIntro(out, m);
  appendWarnings(out, m);
  out += "<section id=\"window\">\n<h2>Window covered per interval</h2>\n";
  appendWindowTable(out, m);
  out += "</section>\n";
  appendHeatmaps(out, m);

  out += fmt::format(
      "<section id=\"leaderboard\">\n<h2>Leaderboard: results with at least {}, "
      "by {}</h2>\n",
      html(counted(m.minTrades, "trade")), html(rankTitle(m.rank)));
  // The fee in ROI points is the fee per side charged twice and multiplied by the leverage: 0.05 %
  // of the notional per side gives 0.05 x 2 x 5 = 0.5 points per trade. The paragraph is left open
  // here, because the explanation of the trade figures may follow in it.
  out += fmt::format(
      "<p class=\"meta\">A result is a combination, or neighbouring thresholds whose rows are "
      "identical. Net ROI charges every trade {} ROI points: a fee of {} % of the notional per "
      "side, entry and exit, at leverage 5 (an approximation that ignores partial exits).",
      fixed(m.feeRoi), html(fmt::format("{}", m.feePct)));
  // Profit factor, interval and p-value rest on single trades, which only the trade files supply,
  // so their explanation is left out without them. The paragraph is closed after this block in
  // either case.
  if (m.hasTrades) {
    out +=
        " Profit factor is gross gains / gross losses; inf means no losing trade. The 95% CI is "
        "the interval of the mean trade net of fees, clustered by exit day (trades closing on "
        "the same UTC day count as one piece of evidence; Student's t with one degree of freedom "
        "less than the exit days); * marks one that includes 0, or none (fewer than 2 exit days, "
        "or no spread): the result may be luck. End-of-data exits closed only because the data "
        "ended. p is the one-sided p-value of a net mean trade above 0 from the same clustered "
        "t statistic; + marks the results that survive the Benjamini-Hochberg control of false "
        "discoveries at 5 % among the ranked results.";
  }
  out += "</p>\n";
  // With no tested result the sentence would speak of 0 results and 0 tests, so it is dropped.
  if (m.hasTrades && m.testedResults > 0) {
    out += "<p class=\"meta\">";
    appendHtml(
        out,
        fmt::format("Of {} ranked, {} an interval wholly above 0; with no "
                    "edge anywhere about {} would by chance alone ({} tests x 2.5 %). {} the "
                    "false discovery control.",
                    counted(m.testedResults, "result"), plural(m.clearingResults, "has", "have"),
                    fixed(static_cast<double>(m.testedResults) * kChanceShare, 1), m.testedResults,
                    plural(m.discoveries, "survives", "survive")));
    out += "</p>\n";
  }
  appendLeaderboardTable(out, m);
  out += "</section>\n";

  out += "<section id=\"best-per-interval\">\n<h2>Best result per interval</h2>\n";
  appendBestPerIntervalTable(out, m);
  out += "</section>\n";
  appendSymbols(out, m);
  // The curves and the walk-forward each return without output when the model lacks them, so they
  // are called unconditionally, unlike the trade charts further down.
  appendCurves(out, m);
  appendWalkForward(out, m);
  // The failures and the totals keep their headings whatever the model holds; what an empty table
  // looks like is left to the table functions.
  out += "<section id=\"failures\">\n<h2>Failed downloads</h2>\n";
  appendFailureTable(out, m);
  out += "</section>\n<section id=\"totals\">\n<h2>Totals per run</h2>\n";
  appendTotalsTable(out, m);
  out += "</section>\n";

  // Guarded here because appendTradeCharts writes its headings and charts without looking at
  // whether trades were read.
  if (m.hasTrades) appendTradeCharts(out, m);
  // Comes last because the opening paragraph points to the end of the page for these lines, and
  // under the same condition, so the pointer and the section appear together.
  if (m.badLineCount > 0) {
    out += "<section id=\"bad-lines\">\n<h2>Bad lines</h2>\n";
    appendBadLineTable(out, m);
    out += "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace fennick::report

// Laying out the HTML page: head with the content security policy and styles, the heatmaps,
// the tables and, with trade files, the trade charts.
#include "report/html_report.hpp"

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/html_tables.hpp"
#include "report/number_text.hpp"
#include "report/svg_charts.hpp"
#include "report/svg_heatmap.hpp"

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
h1 { font-size: 22px; margin: 0 0 6px; }
h2 { font-size: 17px; margin: 30px 0 10px; padding-bottom: 4px; border-bottom: 1px solid #ddd; }
p { margin: 6px 0; font-size: 14px; }
.meta { color: #555; font-size: 13px; }
.heatmaps { display: flex; flex-wrap: wrap; gap: 18px 28px; }
figure { margin: 0; }
figcaption { font-weight: 600; font-size: 14px; margin: 0 0 2px 48px; }
svg text { font-size: 12px; fill: #333; }
svg text.value { font-size: 12px; fill: #222; }
svg text.value.light { fill: #fff; }
svg text.value.long { font-size: 10px; }
svg text.note { font-size: 11px; fill: #444; }
svg .grid { stroke: #e4e4e4; stroke-width: 1; }
table { border-collapse: collapse; font-size: 13px; font-variant-numeric: tabular-nums; }
th, td { padding: 3px 9px; border-bottom: 1px solid #eee; text-align: left; vertical-align: top; }
th { background: #f6f6f6; font-weight: 600; }
.num { text-align: right; white-space: nowrap; }
td.neg { color: #b2182b; }
td.err { word-break: break-word; max-width: 760px; }
td.path { word-break: break-all; max-width: 420px; }
td.keep { white-space: nowrap; }
.key span { margin-right: 18px; font-size: 13px; }
.key svg { vertical-align: -1px; }
.scroll { overflow-x: auto; }
</style>
</head>
<body>
)";

// Writes the title and one paragraph of input counts. The trade files and the trade count appear
// only when the model has trades, and bad lines only when there are some.
void appendIntro(std::string& out, const ReportModel& m) {
  out += "<h1>fennick sweep report</h1>\n<p class=\"meta\">";
  // Writes the number of files, then each path with its line count. Paths come from outside the
  // program, so they go through appendHtml, while the fixed markup around them is appended as it
  // is.
  auto fileList = [&](std::string_view what, const std::vector<FileStats>& files) {
    out += fmt::format("{} {}: ", files.size(), what);
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (i > 0) out += ", ";
      out += "<code>";
      appendHtml(out, files[i].path);
      out += fmt::format("</code> ({})", counted(files[i].lines, "line"));
    }
  };
  // The caller picks singular or plural from the same list whose size is printed, so an empty list
  // reads "0 main files".
  fileList(m.mainFiles.size() == 1 ? "main file" : "main files", m.mainFiles);
  if (m.hasTrades) {
    out += "<br>";
    fileList(m.tradeFiles.size() == 1 ? "trade file" : "trade files", m.tradeFiles);
  }
  out += fmt::format("<br>{}, {}, {}, {}", counted(m.overall.combos, "combination row"),
                     counted(m.overall.failed, "failed download"),
                     counted(m.overall.symbols, "symbol"),
                     counted(static_cast<std::int64_t>(m.runs.size()), "run"));
  if (m.hasTrades) out += ", " + counted(m.tradeLines, "trade");
  if (m.badLineCount > 0)
    out += "; " + counted(m.badLineCount, "bad line") + " (listed at the end)";
  out += "</p>\n";
}

void appendHeatmaps(std::string& out, const ReportModel& m) {
  out +=
      "<section id=\"heatmaps\">\n<h2>Mean realized ROI per symbol, by interval and "
      "threshold</h2>\n";
  out +=
      "<p class=\"meta\">Each cell is one combination: the mean of its rows' realized ROI "
      "(percent at leverage 5). Hover a cell for its trades and win rate. Grey cells have no "
      "rows.</p>\n";
  // One scale is computed for the whole model and handed to the legend and to every strategy's
  // heatmap. A colour therefore means the same ROI in all of them; a scale per strategy would make
  // the figures impossible to compare and the single legend wrong.
  const DivergingScale scale = heatmapScale(m);
  appendScaleLegend(out, scale);
  out += "<div class=\"heatmaps\">\n";
  for (int s = 0; s < kStrategyCount; ++s) {
    out += "<figure><figcaption>" + html(strategyName(s)) + "</figcaption>\n";
    appendHeatmap(out, m, s, scale);
    out += "</figure>\n";
  }
  out += "</div>\n</section>\n";
}

// Writes two complete sections, so it has to be called between sections and not inside one. The
// take-profit table has its own heading but shares the exit-reasons section. renderHtml calls this
// only when the model has trades.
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
  // The strategy key is repeated because this chart stands in a separate section from the first
  // one.
  appendStrategyKey(out);
  appendHoldTimeChart(out, m);
  appendHoldSummaryTable(out, m);
  out += "</section>\n";
}

}  // namespace

// Builds the page in one string, in reading order. The string starts as a copy of kHead, which
// leaves the body element open until the last append closes it. Each helper only appends, so the
// order of the calls is the order on the page, and a section tag opened here must also be closed
// here around the helper that fills it.
std::string renderHtml(const ReportModel& m) {
  std::string out(kHead);
  appendIntro(out, m);
  appendHeatmaps(out, m);

  out += "<section id=\"leaderboard\">\n<h2>Leaderboard</h2>\n";
  // The note explains net ROI and profit factor, which are computed from trades, so it is left out
  // without trade files. By roundTripFeeRoi, a fee of 0.05 % per side at leverage 5 costs 2 * 0.05
  // * 5 = 0.5 ROI points.
  if (m.hasTrades) {
    out += fmt::format(
        "<p class=\"meta\">Net ROI charges every trade {} ROI points: a fee of {} % of the "
        "notional "
        "per side, entry and exit, at leverage 5 (an approximation that ignores partial exits). "
        "Profit factor is gross gains / gross losses; inf means no losing trade.</p>\n",
        fixed(m.feeRoi), html(fmt::format("{}", m.feePct)));
  }
  appendLeaderboardTable(out, m);
  out += "</section>\n";

  out += "<section id=\"best-per-interval\">\n<h2>Best combination per interval</h2>\n";
  appendBestPerIntervalTable(out, m);
  out += "</section>\n<section id=\"failures\">\n<h2>Failed downloads</h2>\n";
  // Called even when nothing failed, so this section and its heading are part of every page and
  // the empty case is left to the table function.
  appendFailureTable(out, m);
  out += "</section>\n<section id=\"totals\">\n<h2>Totals per run</h2>\n";
  appendTotalsTable(out, m);
  out += "</section>\n";

  // The remaining sections are optional and are left out whole, heading included. Bad lines come
  // last, which is what the intro's "listed at the end" promises, so a new section belongs before
  // them.
  if (m.hasTrades) appendTradeCharts(out, m);
  if (m.badLineCount > 0) {
    out += "<section id=\"bad-lines\">\n<h2>Bad lines</h2>\n";
    appendBadLineTable(out, m);
    out += "</section>\n";
  }
  out += "</body>\n</html>\n";
  return out;
}

}  // namespace fennick::report

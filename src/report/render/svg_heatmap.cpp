// The colour scale, and drawing the heatmaps and their colour legend as inline SVG.
// Every text that reaches the page goes through the HTML escaping.
#include "report/render/svg_heatmap.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/render/number_text.hpp"

namespace fennick::report {

namespace {

// Linear blend of one colour channel, rounded to the nearest integer: from 247 to 178 at 0.5 is
// 212.5, which becomes 213. With `t` between 0 and 1 the result stays between the two ends, as
// cssColour needs.
int mix(int from, int to, double t) {
  return static_cast<int>(std::lround(from + (to - from) * t));
}

constexpr int kLabelWidth = 48;
constexpr int kHeaderHeight = 26;
constexpr int kCellWidth = 66;
constexpr int kCellHeight = 34;

// Builds plain, unescaped text, because appendCell does the escaping. Combinations without rows
// are tested first: they have no trades either, and would otherwise be described as having no
// trades in 0 symbols.
std::string cellTooltip(const ComboFigures& f, bool net) {
  std::string tip =
      fmt::format("{} · {} · threshold {}\n", strategyName(f.id.strategy),
                  intervalLabel(f.id.interval), thresholdText(thresholdValue(f.id.threshold)));
  if (f.rows == 0) return tip + "no rows";
  if (f.trades == 0) return tip + "no trades in " + counted(f.rows, "symbol");
  tip += fmt::format("mean {} ROI {} per symbol\n", net ? "net" : "realized",
                     fixed(net ? f.netMeanRoi : f.meanRoi));
  tip += fmt::format("total {} over {} symbols\n", fixed(net ? f.netRoi : f.totalRoi), f.rows);
  tip += fmt::format("trades {} · win rate {}", f.trades, percent(f.winRate));
  return tip;
}

// One cell: a coloured rectangle with the value and the trade count, a white dashed one that
// says "no trades", or a grey one with a dash for no rows.
void appendCell(std::string& out, const DivergingScale& scale, int x, int y, int width, int height,
                std::string_view attributes, const std::string& tooltip, bool hasRow,
                std::int64_t trades, double value) {
  // The group ties the title to the rectangle and its text, so the tooltip shows over either. The
  // tooltip is escaped here, so callers must hand it over unescaped.
  out += "<g>";
  out += "<title>" + html(tooltip) + "</title>";
  const int cx = x + width / 2;
  // Both kinds of blank cell leave through this branch. `value` is not used in it, so a mean or
  // ROI without trades behind it neither gets a colour nor is printed.
  if (!hasRow || trades == 0) {
    out += fmt::format(
        "<rect class=\"cell{}\" {} x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\"{}/>",
        hasRow ? " no-trades" : " no-rows", attributes, x + 1, y + 1, width - 2, height - 2,
        hasRow ? "#ffffff" : cssColour(kNoDataColour),
        hasRow ? " stroke=\"#9a9a9a\" stroke-dasharray=\"3 2\"" : "");
    out +=
        fmt::format("<text class=\"{}\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                    hasRow ? "none" : "value", cx, y + height / 2 + 4, hasRow ? "no trades" : "–");
    out += "</g>\n";
    return;
  }
  // Drawing one pixel inside the cell on each side leaves two pixels between neighbours.
  // `attributes` is inserted as it is, so the caller has to escape the values in it.
  out += fmt::format(
      "<rect class=\"cell\" {} x=\"{}\" y=\"{}\" width=\"{}\" height=\"{}\" fill=\"{}\"/>",
      attributes, x + 1, y + 1, width - 2, height - 2, cssColour(scale.colour(value)));
  const std::string text = fixed(value);
  // Decided once for the cell, because the value and the count stand on the same background.
  const bool light = scale.needsLightText(value);
  // Long values get a smaller font so they stay inside the cell.
  out += fmt::format("<text class=\"value{}{}\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
                     light ? " light" : "", text.size() > 7 ? " long" : "", cx,
                     y + height / 2 - (height >= 30 ? 1 : -4), text);
  // Tall cells hold two lines: at height 34 the value's baseline is at y + 16 and the count's at y
  // + 29. A cell lower than 30 shows the value alone, 4 pixels below the middle.
  if (height >= 30) {
    out +=
        fmt::format("<text class=\"count{}\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">n={}</text>",
                    light ? " light" : "", cx, y + height / 2 + 12, trades);
  }
  out += "</g>\n";
}

}  // namespace

// NaN would pass through clamp unchanged and reach lround, which has no defined result for it, so
// it is treated as 0. The constructor keeps extent_ above 0, so the division is sound. With an
// extent of 20, -5 gives -0.25 and 50 gives 1.
double DivergingScale::position(double value) const {
  if (std::isnan(value)) return 0;
  return std::clamp(value / extent_, -1.0, 1.0);
}

// Blends from the zero colour towards one end by the magnitude of the position. At -0.5 the
// channels are 213, 136 and 145, which cssColour writes as #d58891. At 0 the choice of end makes
// no difference.
Rgb DivergingScale::colour(double value) const {
  const double t = position(value);
  const Rgb end = t < 0 ? kLossColour : kGainColour;
  const double a = std::fabs(t);
  return {mix(kZeroColour.r, end.r, a), mix(kZeroColour.g, end.g, a), mix(kZeroColour.b, end.b, a)};
}

// Both ends of the scale are dark, so the test uses the magnitude only. With an extent of 20, text
// turns light beyond 11 in either direction.
bool DivergingScale::needsLightText(double value) const {
  return std::fabs(position(value)) > 0.55;
}

// Channels must lie in 0 to 255 to give two digits each. The padding matters for small values, and
// {33, 102, 172} becomes #2166ac.
std::string cssColour(Rgb c) {
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

// Combinations without trades are skipped because their cells show no value. Infinite means are
// left out too: an infinite extent would bring every finite value to position 0 and wash out the
// whole map.
DivergingScale heatmapScale(const ReportModel& m) {
  double extent = 0;
  for (const ComboFigures& f : m.combos) {
    if (f.trades == 0) continue;
    for (double v : {f.meanRoi, f.netMeanRoi}) {
      if (std::isfinite(v)) extent = std::max(extent, std::fabs(v));
    }
  }
  // Without any traded combination the extent is still 0, which the constructor replaces with 1.
  return DivergingScale(extent);
}

// `strategy` must be a valid strategy index, as it goes into comboIndex to find the cells. `net`
// picks the value, the tooltip and the labels together, while the scale comes from the caller so
// that several maps can share it.
void appendHeatmap(std::string& out, const ReportModel& m, int strategy,
                   const DivergingScale& scale, bool net) {
  const int width = kLabelWidth + kThresholdCount * kCellWidth + 2;
  const int height = kHeaderHeight + kIntervalCount * kCellHeight + 2;
  out += fmt::format(
      "<svg class=\"heatmap\" data-strategy=\"{}\" data-kind=\"{}\" width=\"{}\" "
      "height=\"{}\" viewBox=\"0 0 {} {}\" role=\"img\" aria-label=\"mean {} ROI of {}\">\n",
      html(strategyName(strategy)), net ? "net" : "gross", width, height, width, height,
      net ? "net" : "realized", html(strategyName(strategy)));
  for (int t = 0; t < kThresholdCount; ++t) {
    out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n",
                       kLabelWidth + t * kCellWidth + kCellWidth / 2, kHeaderHeight - 9,
                       thresholdText(thresholdValue(t)));
  }
  for (int i = 0; i < kIntervalCount; ++i) {
    const int y = kHeaderHeight + i * kCellHeight;
    out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n",
                       kLabelWidth - 8, y + kCellHeight / 2 + 4, html(intervalLabel(i)));
    for (int t = 0; t < kThresholdCount; ++t) {
      // Cells are found through comboIndex and not by counting along, so the drawing does not
      // depend on how m.combos is laid out.
      const ComboFigures& f = m.combos[static_cast<std::size_t>(comboIndex({strategy, i, t}))];
      const std::string attributes =
          fmt::format("data-interval=\"{}\" data-threshold=\"{}\" data-trades=\"{}\"",
                      html(intervalLabel(i)), thresholdText(thresholdValue(t)), f.trades);
      appendCell(out, scale, kLabelWidth + t * kCellWidth, y, kCellWidth, kCellHeight, attributes,
                 cellTooltip(f, net), f.rows > 0, f.trades, net ? f.netMeanRoi : f.meanRoi);
    }
  }
  out += "</svg>\n";
}

// Two passes over the same leading lines: the first finds the extent, the second draws. Lines
// beyond the limit therefore do not influence the colours of those shown.
void appendSymbolHeatmap(std::string& out, const ReportModel& m) {
  if (!m.symbols) return;
  const SymbolTable& t = *m.symbols;
  const bool net = m.rank != RankBy::kGross;
  constexpr int kSymbolWidth = 150;
  constexpr int kColumn = 78;
  constexpr int kRow = 32;
  // 250 symbols are cut to 100, which makes the image 26 + 100 * 32 + 2 = 3228 pixels high.
  const std::size_t shown = std::min(t.lines.size(), kMaxHeatmapSymbols);
  double extent = 0;
  for (std::size_t l = 0; l < shown; ++l) {
    for (const SymbolCell& c : t.lines[l].cells) {
      // Only cells that will be coloured count, using the same net or gross figure that is drawn
      // below.
      if (c.hasRow && c.trades > 0) extent = std::max(extent, std::fabs(net ? c.netRoi : c.roi));
    }
  }
  const DivergingScale scale(extent);
  const int width = kSymbolWidth + kIntervalCount * kColumn + 2;
  const int height = kHeaderHeight + static_cast<int>(shown) * kRow + 2;
  out += fmt::format(
      "<svg class=\"symbol-heatmap\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
      "role=\"img\" aria-label=\"ROI per symbol and interval\">\n",
      width, height, width, height);
  for (int i = 0; i < kIntervalCount; ++i) {
    // The "chosen" class marks the column of the table's own combination.
    out += fmt::format(
        "<text class=\"axis{}\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n",
        i == t.combo.interval ? " chosen" : "", kSymbolWidth + i * kColumn + kColumn / 2,
        kHeaderHeight - 9, html(intervalLabel(i)));
  }
  for (std::size_t l = 0; l < shown; ++l) {
    const SymbolLine& line = t.lines[l];
    const int y = kHeaderHeight + static_cast<int>(l) * kRow;
    // The symbol is text from the data, so it is escaped before it goes into the markup.
    out += "<text class=\"axis\" x=\"" + fmt::format("{}", kSymbolWidth - 8) + "\" y=\"" +
           fmt::format("{}", y + kRow / 2 + 4) + "\" text-anchor=\"end\">" + html(line.symbol) +
           "</text>\n";
    for (int i = 0; i < kIntervalCount; ++i) {
      const SymbolCell& c = line.cells[static_cast<std::size_t>(i)];
      const double value = net ? c.netRoi : c.roi;
      // Left unescaped on purpose: appendCell escapes the whole tooltip, and doing it twice would
      // show the entities as text.
      std::string tip = line.symbol + " · " + std::string(intervalLabel(i)) + "\n";
      tip += !c.hasRow       ? std::string("no row")
             : c.trades == 0 ? std::string("no trades")
                             : fmt::format("{} ROI {} from {} trades", net ? "net" : "realized",
                                           fixed(value), c.trades);
      // The market's figure does not depend on the strategy having traded, so it is also added for
      // cells without a row or trades.
      if (c.marketRoi)
        tip += fmt::format("\nmarket (hold, liquidated at -100) {}", fixed(*c.marketRoi));
      // The attribute string is inserted raw by appendCell, so the label is escaped here. The row
      // height of 32 is enough for the count line.
      appendCell(out, scale, kSymbolWidth + i * kColumn, y, kColumn, kRow,
                 fmt::format("data-interval=\"{}\"", html(intervalLabel(i))), tip, c.hasRow,
                 c.trades, value);
    }
  }
  out += "</svg>\n";
}

// The gradient runs linearly through the same three colours that DivergingScale blends, with zero
// in the middle, so a place on the bar has the colour of the value it stands for. The margins of
// 60 give the centred end labels room.
void appendScaleLegend(std::string& out, const DivergingScale& scale) {
  constexpr int kBarWidth = 320;
  constexpr int kLeft = 60;
  out += fmt::format(
      "<svg class=\"legend\" width=\"{}\" height=\"44\" viewBox=\"0 0 {} 44\" role=\"img\" "
      "aria-label=\"colour scale\">\n",
      kBarWidth + 2 * kLeft, kBarWidth + 2 * kLeft);
  // The rectangle below refers to this id, and ids are shared by the whole HTML page, so a second
  // legend on one page would need another id.
  out += "<defs><linearGradient id=\"roi-scale\" x1=\"0\" x2=\"1\" y1=\"0\" y2=\"0\">";
  out += fmt::format("<stop offset=\"0\" stop-color=\"{}\"/>", cssColour(kLossColour));
  out += fmt::format("<stop offset=\"0.5\" stop-color=\"{}\"/>", cssColour(kZeroColour));
  out += fmt::format("<stop offset=\"1\" stop-color=\"{}\"/>", cssColour(kGainColour));
  out += "</linearGradient></defs>\n";
  out += fmt::format(
      "<rect x=\"{}\" y=\"4\" width=\"{}\" height=\"14\" fill=\"url(#roi-scale)\" "
      "stroke=\"#999\" stroke-width=\"0.5\"/>\n",
      kLeft, kBarWidth);
  // Values beyond the extent have the colour of the nearest end, so the end labels also stand for
  // anything larger.
  out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"34\" text-anchor=\"middle\">{}</text>\n",
                     kLeft, fixed(-scale.extent()));
  out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"34\" text-anchor=\"middle\">0</text>\n",
                     kLeft + kBarWidth / 2);
  out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"34\" text-anchor=\"middle\">+{}</text>\n",
                     kLeft + kBarWidth, fixed(scale.extent()));
  out += "</svg>\n";
}

}  // namespace fennick::report

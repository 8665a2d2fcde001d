// The colour scale, and drawing the heatmaps and their colour legend as inline SVG.
// Every text that reaches the page goes through the HTML escaping.
#include "report/svg_heatmap.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/number_text.hpp"

namespace fennick::report {

namespace {

// Draws a grid of coloured cells for one strategy, with intervals as rows and thresholds as
// columns, and a legend for the colours. The scale is made first, from the combinations of all
// strategies, and is then handed to the heatmaps and the legend, so that a colour stands for the
// same value wherever that scale is used. A value becomes a position from -1 to 1, and the
// position a blend of two colours. The drawing functions append to the caller's string.
int mix(int from, int to, double t) {
  return static_cast<int>(std::lround(from + (to - from) * t));
}

// Sizes in SVG units. The cell at row i and column t starts at x = 48 + 66 t and y = 26 + 34 i, so
// the cell in row 1, column 2 starts at 180, 60.
constexpr int kLabelWidth = 48;
constexpr int kHeaderHeight = 26;
constexpr int kCellWidth = 66;
constexpr int kCellHeight = 34;

// Returns plain text with line breaks; the caller escapes it as a whole, so escaping parts here
// would do it twice.
std::string cellTooltip(const ComboFigures& f) {
  std::string tip =
      fmt::format("{} · {} · threshold {}\n", strategyName(f.id.strategy),
                  intervalLabel(f.id.interval), thresholdText(thresholdValue(f.id.threshold)));
  if (f.rows == 0) return tip + "no rows";
  tip += fmt::format("mean realized ROI {} per symbol\n", fixed(f.meanRoi));
  tip += fmt::format("total {} over {} symbols\n", fixed(f.totalRoi), f.rows);
  tip += fmt::format("trades {} · win rate {}", f.trades, percent(f.winRate));
  return tip;
}

}  // namespace

double DivergingScale::position(double value) const {
  // Clamping would pass NaN on, and rounding it to a colour component has no defined result. It
  // takes the neutral middle instead.
  if (std::isnan(value)) return 0;
  // With an extent of 20, a value of -5 gives -0.25 and a value of 30 is cut to 1.
  return std::clamp(value / extent_, -1.0, 1.0);
}

Rgb DivergingScale::colour(double value) const {
  const double t = position(value);
  // The sign picks the end colour and the size tells how far to go towards it: -0.25 lies a
  // quarter of the way from the zero colour to the loss colour.
  const Rgb end = t < 0 ? kLossColour : kGainColour;
  const double a = std::fabs(t);
  return {mix(kZeroColour.r, end.r, a), mix(kZeroColour.g, end.g, a), mix(kZeroColour.b, end.b, a)};
}

bool DivergingScale::needsLightText(double value) const {
  // Strong colours on either side get light text: with an extent of 20, a value of 12 (0.6) does
  // and 10 (0.5) does not.
  return std::fabs(position(value)) > 0.55;
}

std::string cssColour(Rgb c) {
  // Two digits per component, with a leading zero: 5 must become "05", or the colour would lack a
  // digit.
  return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

DivergingScale heatmapScale(const ReportModel& m) {
  double extent = 0;
  for (const ComboFigures& f : m.combos) {
    // The scale is symmetric, so means of -12, 4 and 9 give an extent of 12 and zero stays in the
    // middle. An infinite mean is left out because it would press all finite ones to the zero
    // colour.
    if (f.rows > 0 && std::isfinite(f.meanRoi)) extent = std::max(extent, std::fabs(f.meanRoi));
  }
  return DivergingScale(extent);
}

void appendHeatmap(std::string& out, const ReportModel& m, int strategy,
                   const DivergingScale& scale) {
  const int width = kLabelWidth + kThresholdCount * kCellWidth + 2;
  const int height = kHeaderHeight + kIntervalCount * kCellHeight + 2;
  out += fmt::format(
      "<svg class=\"heatmap\" data-strategy=\"{}\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} "
      "{}\" "
      "role=\"img\" aria-label=\"mean realized ROI of {}\">\n",
      html(strategyName(strategy)), width, height, width, height, html(strategyName(strategy)));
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
      const ComboFigures& f = m.combos[static_cast<std::size_t>(comboIndex({strategy, i, t}))];
      const int x = kLabelWidth + t * kCellWidth;
      const bool empty = f.rows == 0;
      // A cell without rows has a colour of its own, so that it does not look like a mean of zero.
      const Rgb fill = empty ? kNoDataColour : scale.colour(f.meanRoi);
      const bool light = !empty && scale.needsLightText(f.meanRoi);
      out += "<g>";
      out += "<title>" + html(cellTooltip(f)) + "</title>";
      // The rectangle is inset by one unit on each side, which leaves a gap of two between
      // neighbours.
      out += fmt::format(
          "<rect class=\"cell\" data-interval=\"{}\" data-threshold=\"{}\" x=\"{}\" y=\"{}\" "
          "width=\"{}\" height=\"{}\" fill=\"{}\"/>",
          html(intervalLabel(i)), thresholdText(thresholdValue(t)), x + 1, y + 1, kCellWidth - 2,
          kCellHeight - 2, cssColour(fill));
      // The size tested below counts bytes: the dash takes three in UTF-8 and keeps the normal
      // font, as does a number of 7 characters, while one of 8 gets the smaller font.
      const std::string value = empty ? std::string("–") : fixed(f.meanRoi);
      // Long values get a smaller font so they stay inside the cell.
      out += fmt::format(
          "<text class=\"value{}{}\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>",
          light ? " light" : "", value.size() > 7 ? " long" : "", x + kCellWidth / 2,
          y + kCellHeight / 2 + 5, value);
      out += "</g>\n";
    }
  }
  out += "</svg>\n";
}

void appendScaleLegend(std::string& out, const DivergingScale& scale) {
  constexpr int kBarWidth = 320;
  // The margin gives the labels room, as they are centred on the ends of the bar: the drawing is
  // 440 wide, with labels at 60, 220 and 380.
  constexpr int kLeft = 60;
  out += fmt::format(
      "<svg class=\"legend\" width=\"{}\" height=\"44\" viewBox=\"0 0 {} 44\" role=\"img\" "
      "aria-label=\"colour scale\">\n",
      kBarWidth + 2 * kLeft, kBarWidth + 2 * kLeft);
  // The rectangle finds the gradient by this id, which has to be unique in the page, so a page
  // should hold one legend.
  out += "<defs><linearGradient id=\"roi-scale\" x1=\"0\" x2=\"1\" y1=\"0\" y2=\"0\">";
  out += fmt::format("<stop offset=\"0\" stop-color=\"{}\"/>", cssColour(kLossColour));
  // The zero colour sits at the middle, so the straight blends on both sides match those the cells
  // get.
  out += fmt::format("<stop offset=\"0.5\" stop-color=\"{}\"/>", cssColour(kZeroColour));
  out += fmt::format("<stop offset=\"1\" stop-color=\"{}\"/>", cssColour(kGainColour));
  out += "</linearGradient></defs>\n";
  out += fmt::format(
      "<rect x=\"{}\" y=\"4\" width=\"{}\" height=\"14\" fill=\"url(#roi-scale)\" "
      "stroke=\"#999\" stroke-width=\"0.5\"/>\n",
      kLeft, kBarWidth);
  out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"34\" text-anchor=\"middle\">{}</text>\n",
                     kLeft, fixed(-scale.extent()));
  out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"34\" text-anchor=\"middle\">0</text>\n",
                     kLeft + kBarWidth / 2);
  out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"34\" text-anchor=\"middle\">+{}</text>\n",
                     kLeft + kBarWidth, fixed(scale.extent()));
  out += "</svg>\n";
}

}  // namespace fennick::report

// Drawing the exit-reason and holding-time bar charts and the strategy colour key.
// Bar sizes are scaled to the largest value in the chart; every bar carries a tooltip.
#include "report/render/svg_charts.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "base/display_text.hpp"
#include "report/render/number_text.hpp"
#include "report/render/time_text.hpp"

namespace fennick::report {

namespace {

// One colour per strategy in table order; room for a few more strategies than the table has.
constexpr std::array<std::string_view, 6> kStrategyColours{"#4e79a7", "#f28e2b", "#59a14f",
                                                           "#e15759", "#76b7b2", "#b07aa1"};
// strategyColour indexes this array without a bounds check, so a strategy table that outgrew the
// colours would read past its end. The assertion turns that into a failed build.
static_assert(kStrategyColours.size() >= kStrategies.size());

// `s` must be a strategy index from 0 to kStrategyCount - 1. The bars and the key both take their
// fill from here, which keeps a strategy's colour the same in each.
std::string_view strategyColour(int s) {
  return kStrategyColours[static_cast<std::size_t>(s)];
}

}  // namespace

// Each swatch is a small SVG of its own inside an HTML paragraph, so the key can stand apart from
// any chart. The colour goes through strategyIndex, the numbering by which the charts index
// m.strategies.
void appendStrategyKey(std::string& out) {
  out += "<p class=\"key\">";
  for (const StrategyRow& s : kStrategies) {
    out += fmt::format(
        "<span><svg width=\"12\" height=\"12\"><rect width=\"12\" height=\"12\" "
        "fill=\"{}\"/></svg> {}</span>",
        strategyColour(strategyIndex(s.id)), html(s.name));
  }
  out += "</p>\n";
}

// Works in two passes: the first finds the largest trade count of any strategy and reason, the
// second draws each bar relative to it. Bars therefore compare across the whole chart and not just
// within one group.
void appendExitReasonChart(std::string& out, const ReportModel& m) {
  constexpr int kLabelWidth = 130;
  constexpr int kBarArea = 430;
  constexpr int kTextRoom = 190;
  constexpr int kBarHeight = 14;
  constexpr int kGroupGap = 12;
  // A group is one bar per strategy plus the gap, so the chart's height follows the strategy
  // table. Three strategies would give 3 * 14 + 12 = 54 pixels per reason.
  constexpr int kGroupHeight = kStrategyCount * kBarHeight + kGroupGap;
  const int width = kLabelWidth + kBarArea + kTextRoom;
  const int height = kExitReasonCount * kGroupHeight + 4;

  std::int64_t most = 0;
  for (const StrategyTradeFigures& s : m.strategies) {
    for (const ReasonFigures& r : s.reasons) most = std::max(most, r.trades);
  }
  out += fmt::format(
      "<svg class=\"chart exit-reasons\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
      "role=\"img\" aria-label=\"exit reasons by strategy\">\n",
      width, height, width, height);
  for (int r = 0; r < kExitReasonCount; ++r) {
    const int top = r * kGroupHeight;
    // The label sits at the middle of the group's bars, leaving out the gap below them. The extra
    // 4 pixels lower the baseline, because SVG places text by its baseline and not by its centre.
    out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"{}\" text-anchor=\"end\">{}</text>\n",
                       kLabelWidth - 8, top + kStrategyCount * kBarHeight / 2 + 4,
                       html(kExitReasons[static_cast<std::size_t>(r)]));
    for (int s = 0; s < kStrategyCount; ++s) {
      const StrategyTradeFigures& sf = m.strategies[static_cast<std::size_t>(s)];
      const ReasonFigures& f = sf.reasons[static_cast<std::size_t>(r)];
      // With `most` at 200, a reason with 50 trades gets 50 / 200 * 430 = 107.5 pixels. When
      // nothing was traded `most` is 0, and the test avoids dividing by it.
      const double length =
          most > 0 ? static_cast<double>(f.trades) / static_cast<double>(most) * kBarArea : 0;
      const int y = top + s * kBarHeight;
      out += "<g>";
      // An SVG title is the tooltip of its parent element, so placing it in the group makes it
      // answer for both the bar and the text beside it. Escaping is applied to the finished text,
      // which covers the names in it as well.
      out += "<title>" +
             html(fmt::format("{} · {}\n{} trades ({} of the strategy's)\nmean realized ROI {}",
                              strategyName(s), kExitReasons[static_cast<std::size_t>(r)], f.trades,
                              share(f.trades, sf.trades), fixed(f.meanRoi))) +
             "</title>";
      out += fmt::format(
          "<rect class=\"bar\" x=\"{}\" y=\"{}\" width=\"{:.1f}\" height=\"{}\" fill=\"{}\"/>",
          kLabelWidth, y + 1, length, kBarHeight - 2, strategyColour(s));
      // The text follows the end of its bar. The longest bar ends at kLabelWidth + kBarArea, and
      // kTextRoom is the space kept to the right for its text.
      out += fmt::format("<text class=\"note\" x=\"{:.1f}\" y=\"{}\">{} · mean {}</text>",
                         kLabelWidth + length + 5, y + kBarHeight - 3, f.trades, fixed(f.meanRoi));
      out += "</g>\n";
    }
  }
  out += "</svg>\n";
}

void appendHoldTimeChart(std::string& out, const ReportModel& m) {
  constexpr int kAxisWidth = 44;
  constexpr int kPlotHeight = 180;
  constexpr int kTop = 10;
  // Bars start 6 pixels into a bucket and take 15 each, so three end at 6 + 45 = 51, inside the
  // 58. A further bar per bucket needs a wider value here.
  constexpr int kBucketWidth = 58;
  constexpr int kBarWidth = 15;
  constexpr int kBottom = 34;
  const int buckets = static_cast<int>(kHoldBuckets.size());
  const int width = kAxisWidth + buckets * kBucketWidth + 6;
  const int height = kTop + kPlotHeight + kBottom;

  // The axis has to hold the largest share of any strategy in any bucket. Strategies without
  // trades are passed over, since their share would be 0 / 0.
  double most = 0;
  for (const StrategyTradeFigures& s : m.strategies) {
    for (std::int64_t n : s.holdBuckets) {
      if (s.trades > 0)
        most = std::max(most, static_cast<double>(n) / static_cast<double>(s.trades));
    }
  }
  // Ticks every 5, 10 or 20 %, the axis ending at the first tick at or above the largest share.
  const double step = most <= 0.25 ? 0.05 : most <= 0.5 ? 0.1 : 0.2;
  // A largest share of 0.23 uses steps of 0.05: 4.6 steps round up to 5, and the axis ends at 25
  // %. The small subtraction keeps a quotient that floating point puts just above a whole number
  // from adding an empty tick. At least one tick is kept so that axisTop, a divisor below, is not
  // 0 when there are no trades.
  const int ticks = std::max(1, static_cast<int>(std::ceil(most / step - 1e-9)));
  const double axisTop = ticks * step;
  out += fmt::format(
      "<svg class=\"chart hold-times\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
      "role=\"img\" aria-label=\"holding time in bars by strategy\">\n",
      width, height, width, height);
  // The loop includes both ends: tick 0 is the baseline and the last one is the top of the plot.
  for (int tick = 0; tick <= ticks; ++tick) {
    const double value = tick * step;
    // SVG's y grows downwards, so heights are subtracted from the baseline at 10 + 180 = 190. The
    // top tick lands at 10.
    const double y = kTop + kPlotHeight - value / axisTop * kPlotHeight;
    out += fmt::format("<line class=\"grid\" x1=\"{}\" x2=\"{}\" y1=\"{:.1f}\" y2=\"{:.1f}\"/>",
                       kAxisWidth, width - 4, y, y);
    out += fmt::format(
        "<text class=\"axis\" x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{:.0f}%</text>\n",
        kAxisWidth - 4, y + 4, value * 100);
  }
  for (int b = 0; b < buckets; ++b) {
    const int left = kAxisWidth + b * kBucketWidth;
    for (int s = 0; s < kStrategyCount; ++s) {
      const StrategyTradeFigures& sf = m.strategies[static_cast<std::size_t>(s)];
      const std::int64_t n = sf.holdBuckets[static_cast<std::size_t>(b)];
      const double fraction =
          sf.trades > 0 ? static_cast<double>(n) / static_cast<double>(sf.trades) : 0;
      // On an axis ending at 0.25, a share of 0.1 is 0.1 / 0.25 * 180 = 72 pixels high. Since
      // axisTop is at least the largest share, no bar rises above the plot.
      const double h = fraction / axisTop * kPlotHeight;
      out += "<g>";
      out += "<title>" +
             html(fmt::format("{} · held {} bars\n{} trades ({})", strategyName(s),
                              kHoldBuckets[static_cast<std::size_t>(b)].label, n,
                              share(n, sf.trades))) +
             "</title>";
      out += fmt::format(
          "<rect class=\"bar\" x=\"{}\" y=\"{:.1f}\" width=\"{}\" height=\"{:.1f}\" fill=\"{}\"/>",
          left + 6 + s * kBarWidth, kTop + kPlotHeight - h, kBarWidth - 1, h, strategyColour(s));
      out += "</g>\n";
    }
    // Centred under the bars themselves, hence the same 6 pixel offset as theirs, and not under
    // the full bucket width.
    out += fmt::format("<text class=\"axis\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">{}</text>\n",
                       left + 6 + kStrategyCount * kBarWidth / 2, kTop + kPlotHeight + 16,
                       html(kHoldBuckets[static_cast<std::size_t>(b)].label));
  }
  out += fmt::format(
      "<text class=\"axis\" x=\"{}\" y=\"{}\" text-anchor=\"middle\">bars held</text>\n",
      kAxisWidth + buckets * kBucketWidth / 2, height - 2);
  out += "</svg>\n";
}

// Every curve must hold at least one point, because front() and back() are called on the points
// without a test. The ranges of time and equity are taken over all curves first, so that they
// share one pair of axes.
void appendCumulativeChart(std::string& out, const ReportModel& m) {
  if (m.curves.empty()) return;
  // Indexed by a curve's position, for the line and again for the key, so the model may hold at
  // most kCurveCount curves.
  constexpr std::array<std::string_view, kCurveCount> kColours{"#1b6ca8", "#d1495b", "#2e933c",
                                                               "#8f5fbf", "#e08e0b"};
  constexpr int kLeft = 64;
  constexpr int kRight = 16;
  constexpr int kTop = 12;
  constexpr int kPlotWidth = 680;
  constexpr int kPlotHeight = 220;
  constexpr int kBottom = 30;
  const int width = kLeft + kPlotWidth + kRight;
  const int height = kTop + kPlotHeight + kBottom;
  // Seeded from a real point. Starting from 0 would make 0 the earliest time and squeeze the
  // curves against the right edge.
  std::int64_t first = m.curves.front().points.front().timeMs;
  std::int64_t last = first;
  // Both start at 0, so the range always includes the zero line and the level each curve starts
  // from.
  double low = 0;
  double high = 0;
  for (const CumulativeCurve& c : m.curves) {
    for (const CurvePoint& p : c.points) {
      first = std::min(first, p.timeMs);
      last = std::max(last, p.timeMs);
      low = std::min(low, p.roi);
      high = std::max(high, p.roi);
    }
  }
  // If every point is at 0 the range is empty, and yOf would divide by zero. Widening it by 1 puts
  // the zero line at the bottom of the plot.
  if (high - low <= 0) high = low + 1;
  // When all exits share one moment, a span of 1 avoids a division by zero and xOf returns the
  // left edge.
  const double span = last > first ? static_cast<double>(last - first) : 1;
  auto xOf = [&](std::int64_t t) {
    return kLeft + static_cast<double>(t - first) / span * kPlotWidth;
  };
  // For a range of -10 to 30, a value of 10 gives 12 + 20 / 40 * 220 = 122, and 0 gives 177.
  auto yOf = [&](double v) { return kTop + (high - v) / (high - low) * kPlotHeight; };
  out += fmt::format(
      "<svg class=\"chart cumulative\" width=\"{}\" height=\"{}\" viewBox=\"0 0 {} {}\" "
      "role=\"img\" aria-label=\"equity of the pooled book by exit time\">\n",
      width, height, width, height);
  for (double v : {low, 0.0, high}) {
    out += fmt::format(
        "<line class=\"grid{}\" x1=\"{}\" x2=\"{}\" y1=\"{:.1f}\" y2=\"{:.1f}\"/>"
        "<text class=\"axis\" x=\"{}\" y=\"{:.1f}\" text-anchor=\"end\">{}</text>\n",
        v == 0 ? " zero" : "", kLeft, kLeft + kPlotWidth, yOf(v), yOf(v), kLeft - 6, yOf(v) + 4,
        fixed(v));
  }
  out += fmt::format(
      "<text class=\"axis\" x=\"{}\" y=\"{}\">{}</text><text class=\"axis\" x=\"{}\" "
      "y=\"{}\" text-anchor=\"end\">{} UTC</text>\n",
      kLeft, height - 8, utcMinuteText(first), kLeft + kPlotWidth, height - 8, utcMinuteText(last));
  for (std::size_t i = 0; i < m.curves.size(); ++i) {
    const CumulativeCurve& c = m.curves[i];
    // Steps: the equity changes only when a trade closes.
    std::string points = fmt::format("{:.1f},{:.1f}", xOf(first), yOf(0));
    // The level before the next trade closes. It starts at 0, matching the first vertex written
    // above.
    double before = 0;
    for (const CurvePoint& p : c.points) {
      // Two vertices per point: one at the exit time on the old level, then one at the same time
      // on the new level. Joining them gives a flat run and a vertical step instead of a slope.
      points += fmt::format(" {:.1f},{:.1f} {:.1f},{:.1f}", xOf(p.timeMs), yOf(before),
                            xOf(p.timeMs), yOf(p.roi));
      before = p.roi;
    }
    const ComboId id = comboAt(c.result.combo);
    out += "<g><title>" +
           html(fmt::format("{} {} {}\n{} trades, book {} %", strategyName(id.strategy),
                            intervalLabel(id.interval), thresholdRangeText(c.result), c.trades,
                            fixed(c.points.back().roi))) +
           "</title>";
    // A polyline is filled by default, so without fill="none" the area under the steps would be
    // painted.
    out += fmt::format(
        "<polyline class=\"curve\" fill=\"none\" stroke=\"{}\" stroke-width=\"2\" "
        "points=\"{}\"/></g>\n",
        kColours[i], points);
  }
  out += "</svg>\n<p class=\"key\">";
  // Walks the curves in drawing order, so the number and the colour of an entry belong to the line
  // drawn with the same index.
  for (std::size_t i = 0; i < m.curves.size(); ++i) {
    const CumulativeCurve& c = m.curves[i];
    const ComboId id = comboAt(c.result.combo);
    out += fmt::format(
        "<span><svg width=\"14\" height=\"4\"><rect width=\"14\" height=\"4\" "
        "fill=\"{}\"/></svg> {}. {} {} {} ({} trades, {} %)</span> ",
        kColours[i], i + 1, html(strategyName(id.strategy)), html(intervalLabel(id.interval)),
        thresholdRangeText(c.result), c.trades, fixed(c.points.back().roi));
  }
  out += "</p>\n";
}

}  // namespace fennick::report

// The heatmaps of the HTML page as inline SVG: two per strategy (gross and net of fees), interval
// rows by threshold columns, each cell coloured by its mean ROI on a diverging scale, showing its
// trade count and carrying its figures as a tooltip; and the per-symbol heatmap.
#pragma once

#include <cstddef>
#include <string>

#include "report/model/report_model.hpp"

namespace fennick::report {

// The diverging colour scale of the heatmaps: red for losses, near-white at 0, blue for gains,
// symmetric around 0 so equal gains and losses look equally strong.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

inline constexpr Rgb kLossColour{178, 24, 43};
inline constexpr Rgb kZeroColour{247, 247, 247};
inline constexpr Rgb kGainColour{33, 102, 172};
inline constexpr Rgb kNoDataColour{224, 224, 224};

class DivergingScale {
 public:
  // `extent` is the largest magnitude shown at full strength; 0 or less is taken as 1.
  explicit DivergingScale(double extent) : extent_(extent > 0 ? extent : 1) {}

  double extent() const { return extent_; }
  // -1 (a loss of `extent` or more) to +1 (a gain of `extent` or more).
  double position(double value) const;
  Rgb colour(double value) const;
  // Whether text on colour(value) should be light to stay readable.
  bool needsLightText(double value) const;

 private:
  double extent_;
};

std::string cssColour(Rgb c);

// One scale for the gross and the net heatmaps, so colours compare across strategies and fees:
// full strength at the largest magnitude of any traded combination's mean ROI, gross or net.
DivergingScale heatmapScale(const ReportModel& model);

// An <svg class="heatmap"> with one <rect class="cell"> per interval and threshold (56), coloured
// by the mean realized ROI per symbol, or net of fees when `net`, and showing the value and the
// trade count. A combination that never traded is white and dashed, one without rows grey.
void appendHeatmap(std::string& out, const ReportModel& model, int strategy,
                   const DivergingScale& scale, bool net);

// The most symbols the per-symbol heatmap shows: a row takes about 1.8 KB of the page, so a
// universe of a million symbols would make a page of gigabytes that no browser opens.
inline constexpr std::size_t kMaxHeatmapSymbols = 100;

// The per-symbol table as an <svg class="symbol-heatmap">: a row per symbol (the first
// kMaxHeatmapSymbols, best first), a column per interval, coloured by ROI (net of fees unless
// ranked gross) on a scale of its own.
void appendSymbolHeatmap(std::string& out, const ReportModel& model);

// A colour bar from the largest loss to the largest gain.
void appendScaleLegend(std::string& out, const DivergingScale& scale);

}  // namespace fennick::report

// The heatmaps of the HTML page as inline SVG: one per strategy, interval rows by threshold
// columns, each cell coloured by its mean realized ROI and carrying its figures as a tooltip.
#pragma once

#include <string>

#include "colour_scale.hpp"
#include "report_model.hpp"

namespace fennick::report {

// One scale for all heatmaps, so colours compare across strategies: full strength at the
// largest magnitude of any combination's mean ROI.
DivergingScale heatmapScale(const ReportModel& model);

// An <svg class="heatmap"> with one <rect class="cell"> per interval and threshold (56), also
// for combinations without rows, which are grey.
void appendHeatmap(std::string& out, const ReportModel& model, int strategy,
                   const DivergingScale& scale);

// A colour bar from the largest loss to the largest gain.
void appendScaleLegend(std::string& out, const DivergingScale& scale);

}  // namespace fennick::report

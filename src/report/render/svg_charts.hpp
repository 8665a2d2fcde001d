// The trade charts of the HTML page as inline SVG: exit reasons per strategy (trades, with the
// mean realized ROI in the labels), the holding-time distribution per strategy, and the
// equity of the pooled books of the top results.
#pragma once

#include <string>

#include "report/model/report_model.hpp"

namespace fennick::report {

// Horizontal bars, one group per exit reason with one bar per strategy.
void appendExitReasonChart(std::string& out, const ReportModel& model);

// Vertical bars, one group per holding-time bucket with one bar per strategy, as the share of
// that strategy's trades so strategies with different trade counts compare.
void appendHoldTimeChart(std::string& out, const ReportModel& model);

// The equity of the top results' pooled books as steps at exit times, one line each, with a
// key; nothing
// without curves.
void appendCumulativeChart(std::string& out, const ReportModel& model);

// Colour swatches naming the strategies.
void appendStrategyKey(std::string& out);

}  // namespace fennick::report

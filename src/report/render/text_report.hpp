// The terminal report: warnings, leaderboard and the results listed apart, best result per
// interval, the window each interval covered, the per-symbol table, failed downloads, totals,
// the trade sections when trade files were read, and the bad lines. Fits 100 columns.
#pragma once

#include <cstddef>
#include <string>

#include "report/model/report_model.hpp"

namespace fennick::report {

inline constexpr std::size_t kTerminalWidth = 100;

// `top` is the number of rows to show in each table; 0 shows them all.
std::string renderText(const ReportModel& model, std::size_t top);

}  // namespace fennick::report

// The terminal report: leaderboard, best combination per interval, failed downloads, totals,
// the trade sections when trade files were read, and the bad lines. Fits 100 columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "report/report_model.hpp"

namespace fennick::report {

inline constexpr std::size_t kTerminalWidth = 100;

// `top` is the number of leaderboard rows to show; 0 shows them all.
std::string renderText(const ReportModel& model, std::size_t top);

// The trade sections, for the leaderboard rows `shown` (combination indices, best first).
void appendTradeSections(std::string& out, const ReportModel& model, const std::vector<int>& shown);

}  // namespace fennick::report

// The trade sections of the terminal report: per shown result its profit factor, expectancy,
// mean trade net of fees with its interval and holding time, then exit reasons, take-profit
// levels and holding times per strategy.
#pragma once

#include <string>
#include <vector>

#include "report/model/report_model.hpp"

namespace fennick::report {

// The trade sections, for the shown leaderboard results and the shown results with too few
// trades, each best first; `top` lines of the walk-forward (0: all).
void appendTradeSections(std::string& out, const ReportModel& model,
                         const std::vector<ResultLine>& ranked,
                         const std::vector<ResultLine>& tooFew, std::size_t top);

}  // namespace fennick::report

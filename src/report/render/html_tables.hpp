// The tables of the HTML page: leaderboard and the results listed apart (with trade figures when
// trade files were read), best per interval, the window per interval, failed downloads, totals,
// take-profit levels, holding times and bad lines.
#pragma once

#include <string>

#include "report/model/report_model.hpp"

namespace fennick::report {

void appendLeaderboardTable(std::string& out, const ReportModel& model);
void appendBestPerIntervalTable(std::string& out, const ReportModel& model);
void appendWindowTable(std::string& out, const ReportModel& model);
void appendFailureTable(std::string& out, const ReportModel& model);
void appendTotalsTable(std::string& out, const ReportModel& model);
void appendTpLevelTable(std::string& out, const ReportModel& model);
void appendHoldSummaryTable(std::string& out, const ReportModel& model);
void appendBadLineTable(std::string& out, const ReportModel& model);

}  // namespace fennick::report

// The terminal text of a comparison of two runs, OLD and NEW, within 100 columns.
#pragma once

#include <string>

#include "report/model/compare.hpp"

namespace fennick::report {

// The terminal text of a comparison, within 100 columns.
std::string renderComparison(const Comparison& c, const ReportModel& older,
                             const ReportModel& newer);

}  // namespace fennick::report

// The HTML page of the report: one self-contained document with inline styles and inline SVG,
// no scripts and nothing loaded from anywhere, so it works offline.
#pragma once

#include <string>

#include "report/model/report_model.hpp"

namespace fennick::report {

std::string renderHtml(const ReportModel& model);

}  // namespace fennick::report

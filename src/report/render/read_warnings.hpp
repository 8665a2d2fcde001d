// The warnings about what was read, worded once for the terminal and the page.
#pragma once

#include <string>
#include <vector>

#include "report/model/report_model.hpp"

namespace fennick::report {

// A warning about what was read, in one sentence, with the first case it names (may be empty).
struct ReadWarning {
  std::string text;
  std::string example;
};

// The warnings of `model`: repeated rows, rows of older runs, trades left out.
std::vector<ReadWarning> readWarnings(const ReportModel& model);

}  // namespace fennick::report

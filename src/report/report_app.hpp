// The whole run of fennick-report behind main(): command line, reading, the terminal report and
// the HTML page. Output comes back as texts so tests can run it in process.
#pragma once

#include <span>
#include <string>

namespace fennick::report {

struct ReportOutcome {
  int exitCode = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// Runs the report with the arguments after the program name. Exit code 0 on success (bad lines
// and empty files included), 2 for a bad command line or a file that cannot be opened, read or
// written; the HTML page, when asked for, is written before returning.
ReportOutcome runReport(std::span<const std::string> args);

}  // namespace fennick::report

// Entry point of fennick-report: runs the report and hands its texts to standard output and
// standard error.
#include <string>
#include <vector>

#include "fd_text.hpp"
#include "report/report_app.hpp"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const fennick::report::ReportOutcome outcome = fennick::report::runReport(args);
  const bool outWritten = fennick::writeText(STDOUT_FILENO, outcome.out);
  (void)fennick::writeText(STDERR_FILENO, outcome.err);
  if (outcome.exitCode == 0 && !outWritten) return 1;
  return outcome.exitCode;
}

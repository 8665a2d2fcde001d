// Entry point of fennick-report: runs the report and hands its texts to standard output and
// standard error.
#include <unistd.h>

#include <string>
#include <vector>

#include "base/file.hpp"
#include "base/process.hpp"
#include "report/report_app.hpp"

int main(int argc, char** argv) {
  fennick::prepareProcess();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const fennick::report::ReportOutcome outcome = fennick::report::runReport(args);
  const bool outWritten =
      fennick::writeWhole(STDOUT_FILENO, outcome.out, "standard output").has_value();
  (void)fennick::writeWhole(STDERR_FILENO, outcome.err, "standard error");
  if (outcome.exitCode == 0 && !outWritten) return 1;
  return outcome.exitCode;
}

// Entry point of fennick-report: runs the report and hands its texts to standard output and
// standard error. Error texts can quote files from elsewhere (a shared snapshot's manifest): a
// terminal sees them with their control and invisible characters escaped.
#include <unistd.h>

#include <string>
#include <vector>

#include "base/display_text.hpp"
#include "base/file.hpp"
#include "base/process.hpp"
#include "report/report_app.hpp"

int main(int argc, char** argv) {
  fennick::prepareProcess();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const fennick::report::ReportOutcome outcome = fennick::report::runReport(args);
  const auto outWritten = fennick::writeWhole(STDOUT_FILENO, outcome.out, "standard output");
  const bool terminal = ::isatty(STDERR_FILENO) == 1;
  (void)fennick::writeWhole(STDERR_FILENO,
                            terminal ? fennick::terminalSafeLines(outcome.err) : outcome.err,
                            "standard error");
  if (!outWritten) {
    (void)fennick::writeWhole(STDERR_FILENO, "fennick-report: " + outWritten.error().message + "\n",
                              "standard error");
  }
  if (outcome.exitCode == 0 && !outWritten) return 1;
  return outcome.exitCode;
}

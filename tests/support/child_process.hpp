// Runs a program as a child process with extra environment variables and captures its output.
// Used by the tests that check the built executables from the outside.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace fennick::testing {

struct ChildResult {
  int exitCode = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
};

// `stderrFd`, when not -1, is handed to the child as its standard error instead of a capture
// (for example the slave side of a pseudo-terminal); `err` then stays empty.
ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnv = {}, int stderrFd = -1);

}  // namespace fennick::testing

// The whole run of fennick behind main(): setup, the sweep, the summary and the exit status.
// Everything that touches the outside world comes in through RunEnv so tests can replace it.
#pragma once

#include <unistd.h>
#include <chrono>
#include <functional>
#include <span>
#include <string>

#include "pause.hpp"
#include "sweep.hpp"

namespace fennick {

struct RunEnv {
  std::string restBase;  // the exchange's REST base address, fixed at build time
  Sleeper sleep = sleepFor;
  std::function<std::chrono::system_clock::time_point()> clock = [] {
    return std::chrono::system_clock::now();
  };
  int stdoutFd = STDOUT_FILENO;
  int stderrFd = STDERR_FILENO;
  SweepObserver* observer = nullptr;
};

// Runs fennick with the arguments after the program name; returns the process exit status.
int runFennick(std::span<const std::string> args, const RunEnv& env);

}  // namespace fennick

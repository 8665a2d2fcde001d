// Entry point of fennick: hands the command line and the build-time exchange address to the run.
// Exit status 0 after a completed sweep, 2 for a bad command line or a failed setup.
#include <string>
#include <vector>

#include "app.hpp"
#include "pause.hpp"

#ifndef FENNICK_REST_BASE
#error "FENNICK_REST_BASE must be defined by the build"
#endif

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  fennick::preferPunctualWakeups();
  fennick::RunEnv env;
  env.restBase = FENNICK_REST_BASE;
  return fennick::runFennick(args, env);
}

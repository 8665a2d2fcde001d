// Entry point of fennick: hands the command line, the system environment and the build-time
// exchange address to the run.
#include <string>
#include <vector>

#include "base/process.hpp"
#include "sweep/app.hpp"
#include "sweep/system_env.hpp"

#ifndef FENNICK_REST_BASE
#error "FENNICK_REST_BASE must be defined by the build"
#endif

int main(int argc, char** argv) {
  fennick::prepareProcess();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  fennick::SystemEnv env;
  return fennick::runFennick(args, env, FENNICK_REST_BASE);
}

// fennick as the process-level tests run it: the shipped run, pointed at a local fake exchange.
// The base address and the pause scale come from the environment of this test binary only.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app.hpp"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  fennick::RunEnv env;
  const char* base = std::getenv("FENNICK_TEST_REST_BASE");
  env.restBase = base ? base : "http://127.0.0.1:1";
  const char* scale = std::getenv("FENNICK_TEST_PAUSE_SCALE");
  const double factor = scale ? std::atof(scale) : 1.0;
  env.sleep = [factor](std::chrono::milliseconds d) {
    if (factor > 0) std::this_thread::sleep_for(d * factor);
  };
  return fennick::runFennick(args, env);
}

// fennick as the process-level tests run it: the shipped run, pointed at a local fake exchange.
// The base address, the pause scale and the rate limit's state file come from the environment
// of this test binary only.
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/process.hpp"
#include "sweep/app.hpp"
#include "sweep/system_env.hpp"

namespace {

// The system environment with every pause scaled (0: no pauses at all).
class ScaledPauses : public fennick::SystemEnv {
 public:
  explicit ScaledPauses(double factor) : factor_(factor) {}
  void sleep(std::chrono::milliseconds d) override {
    if (factor_ > 0) std::this_thread::sleep_for(d * factor_);
  }
  // The host-wide rate limit only where a test asks for it, in a file of its own.
  std::string rateLimitFile() override {
    const char* file = std::getenv("FENNICK_TEST_RATE_LIMITS");
    return file ? file : "";
  }

 private:
  double factor_;
};

}  // namespace

int main(int argc, char** argv) {
  fennick::prepareProcess();
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const char* base = std::getenv("FENNICK_TEST_REST_BASE");
  const char* scale = std::getenv("FENNICK_TEST_PAUSE_SCALE");
  ScaledPauses env(scale ? std::atof(scale) : 1.0);
  return fennick::runFennick(args, env, base ? base : "http://127.0.0.1:1");
}

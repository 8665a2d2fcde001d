// The real environment of a fennick run: the system clocks and local time zone, sleeping, the host
// name, terminals and the live exchange over libcurl.
#include "sweep/system_env.hpp"

#include "base/host_rate_limit.hpp"

#include <sys/prctl.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <ctime>
#include <thread>

namespace fennick {

SystemEnv::SystemEnv() {
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

std::chrono::system_clock::time_point SystemEnv::now() {
  return std::chrono::system_clock::now();
}

std::chrono::seconds SystemEnv::utcOffset(std::chrono::system_clock::time_point t) {
  const auto tt = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count());
  tzset();  // pick up the current TZ setting, as localtime would
  std::tm local{};
  if (localtime_r(&tt, &local) == nullptr) return std::chrono::seconds{0};
  return std::chrono::seconds{local.tm_gmtoff};
}

std::chrono::steady_clock::time_point SystemEnv::steadyNow() {
  return std::chrono::steady_clock::now();
}

void SystemEnv::sleep(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}

std::string SystemEnv::hostName() {
  std::array<char, HOST_NAME_MAX + 1> buf{};
  if (::gethostname(buf.data(), buf.size() - 1) != 0) return {};
  buf.back() = '\0';  // a truncated name is not guaranteed to be terminated
  return std::string(buf.data());
}

bool SystemEnv::isTerminal(int fd) {
  return ::isatty(fd) == 1;
}

std::string SystemEnv::rateLimitFile() {
  return hostRateLimitPath();
}

}  // namespace fennick

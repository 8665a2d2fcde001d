// The real environment of a fennick run: the system clocks and local time zone, sleeping, the host
// name, terminals and the live exchange over libcurl.
#pragma once

#include "base/env.hpp"
#include "market/http_client.hpp"

namespace fennick {

class SystemEnv : public Env {
 public:
  // Asks the kernel to end this thread's sleeps on time instead of letting them run up to its
  // default 50 us late to batch wake-ups: a sweep sleeps once per download, and every
  // microsecond late adds to the run. Best effort; a refusal changes nothing else.
  SystemEnv();

  std::chrono::system_clock::time_point now() override;
  // The process's local zone (TZ or the system's), UTC where its tables end.
  std::chrono::seconds utcOffset(std::chrono::system_clock::time_point t) override;
  std::chrono::steady_clock::time_point steadyNow() override;
  void sleep(std::chrono::milliseconds d) override;
  std::string hostName() override;
  bool isTerminal(int fd) override;
  Transport& exchange() override { return exchange_; }
  // This user's state file (hostRateLimitPath).
  std::string rateLimitFile() override;

 private:
  market::LiveExchange exchange_;
};

}  // namespace fennick

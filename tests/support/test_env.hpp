// An environment for tests: a fixed wall clock in a fixed zone (UTC unless a test sets another), a
// steady clock that moves only when told to, pauses recorded instead of slept, a fixed host name,
// no terminal unless told, standard output and error captured, and the exchange over the live
// client (pointed at a fake exchange) or a transport the test supplies.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/env.hpp"
#include "market/http_client.hpp"

namespace fennick::testing {

class TestEnv : public Env {
 public:
  // `exchange` stays owned by the caller; null uses a live client of the test env's own.
  explicit TestEnv(Transport* exchange = nullptr);
  ~TestEnv() override;
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  std::chrono::system_clock::time_point now() override { return wallClock; }
  std::chrono::seconds utcOffset(std::chrono::system_clock::time_point) override { return offset; }
  std::chrono::steady_clock::time_point steadyNow() override { return steadyClock; }
  void sleep(std::chrono::milliseconds d) override { pauses_.push_back(d); }
  std::string hostName() override { return host; }
  bool isTerminal(int) override { return terminal; }
  Transport& exchange() override { return exchange_ ? *exchange_ : live_; }
  int stdoutFd() override;
  int stderrFd() override;

  // The pauses asked for so far, in whole milliseconds.
  std::vector<std::int64_t> pauses() const;
  void clearPauses() { pauses_.clear(); }
  // Everything written to standard output and standard error so far.
  std::string out() const;
  std::string err() const;

  std::chrono::system_clock::time_point wallClock{};  // 1970-01-01T00:00:00Z
  std::chrono::seconds offset{0};                     // the local zone: UTC
  std::chrono::steady_clock::time_point steadyClock{};
  std::string host = "test-host";
  bool terminal = false;  // whether every descriptor reads as a terminal

 private:
  Transport* exchange_;
  market::LiveExchange live_;
  std::vector<std::chrono::milliseconds> pauses_;
  std::FILE* out_;
  std::FILE* err_;
};

}  // namespace fennick::testing

// The outside world as fennick sees it: clocks and the local time zone, waiting, the host name,
// terminals, standard output and error, and the exchange, reached through one transport. Built once
// at start-up and passed down; tests and offline replays put their own in its place.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

#include "base/error.hpp"

namespace fennick {

struct HttpResponse {
  long status = 0;
  std::string body;
};

// Bodies beyond this size are refused unless a request sets its own limit.
inline constexpr std::size_t kDefaultMaxBodyBytes = std::size_t{64} << 20;

struct GetOptions {
  // Bounds this request alone (connecting, redirects, waiting and reading the whole body). A
  // request with a deadline is a request of its own; one without shares the connection of the
  // other such requests, bounded by that connection's own time-out.
  std::chrono::milliseconds deadline{0};
  // For a status outside 200..299: keep at most this many body bytes and stop reading after
  // them. A transfer that breaks off while such a body is read keeps the bytes read so far.
  std::optional<std::size_t> errorBodyLimit;
  // A larger body (after decompression) fails the request.
  std::size_t maxBodyBytes = kDefaultMaxBodyBytes;
};

// "GET this address": a response whatever its status, or the error `GET "<url>": <reason>`
// when none arrives. The live client, a recorder around it and a snapshot reader answer alike.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual Result<HttpResponse> get(const std::string& url, const GetOptions& options) = 0;
};

class Env {
 public:
  virtual ~Env() = default;

  // The wall clock, read once per run for its timestamp.
  virtual std::chrono::system_clock::time_point now() = 0;
  // The local time zone's offset east of UTC at `t`, which the run timestamp is written in.
  virtual std::chrono::seconds utcOffset(std::chrono::system_clock::time_point t) = 0;
  // A clock that never goes back, for elapsed times.
  virtual std::chrono::steady_clock::time_point steadyNow() = 0;
  // Every pause of a run goes through here.
  virtual void sleep(std::chrono::milliseconds d) = 0;
  // The machine's host name; empty when it cannot be determined.
  virtual std::string hostName() = 0;
  virtual bool isTerminal(int fd) = 0;
  // The exchange's REST API.
  virtual Transport& exchange() = 0;
  // The state file of the host-wide rate limit that live requests keep (host_rate_limit.hpp);
  // empty: no limit is kept.
  virtual std::string rateLimitFile() { return {}; }

  virtual int stdoutFd() { return STDOUT_FILENO; }
  virtual int stderrFd() { return STDERR_FILENO; }
};

// An Env that hands everything to another one; derive from it to replace a part.
class EnvWrapper : public Env {
 public:
  explicit EnvWrapper(Env& target) : target_(target) {}

  std::chrono::system_clock::time_point now() override { return target_.now(); }
  std::chrono::seconds utcOffset(std::chrono::system_clock::time_point t) override {
    return target_.utcOffset(t);
  }
  std::chrono::steady_clock::time_point steadyNow() override { return target_.steadyNow(); }
  void sleep(std::chrono::milliseconds d) override { target_.sleep(d); }
  std::string hostName() override { return target_.hostName(); }
  bool isTerminal(int fd) override { return target_.isTerminal(fd); }
  Transport& exchange() override { return target_.exchange(); }
  std::string rateLimitFile() override { return target_.rateLimitFile(); }
  int stdoutFd() override { return target_.stdoutFd(); }
  int stderrFd() override { return target_.stderrFd(); }

 protected:
  Env& target() { return target_; }

 private:
  Env& target_;
};

}  // namespace fennick

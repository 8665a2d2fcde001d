// A rate limit shared by every process on the host, with no daemon: a small state file that
// each process locks (flock) for the moment it takes a slot. Per lane it keeps the times of the
// last requests allowed; a request may go when the oldest of them left the window. Times are
// read from the monotonic clock, which every process on the host shares.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "base/error.hpp"
#include "base/file.hpp"

namespace fennick {

inline constexpr int kRateLanes = 4;
inline constexpr int kMaxPerWindow = 64;

class HostRateLimit {
 public:
  // Opens (or makes, mode 0600) the state file. A file of the wrong size or form is started
  // afresh: it holds nothing worth keeping.
  static Result<HostRateLimit> open(const std::string& path);

  // Takes a slot of `lane` (0 to kRateLanes - 1) if fewer than `count` (at most kMaxPerWindow)
  // were taken within `window` before `now`, returning 0; otherwise takes nothing and returns
  // how long to wait before asking again.
  Result<std::chrono::milliseconds> tryTake(int lane, int count, std::chrono::milliseconds window,
                                            std::chrono::steady_clock::time_point now);

 private:
  explicit HostRateLimit(File file) : file_(std::move(file)) {}
  File file_;
};

// The state file for this user: $XDG_RUNTIME_DIR/fennick-rate-limits, or, without that
// directory, /tmp/fennick-<uid>/rate-limits (the folder made 0700 and refused unless it is this
// user's own). Empty when neither can be had.
std::string hostRateLimitPath();

}  // namespace fennick

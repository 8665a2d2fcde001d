// The pause after a failed attempt of a request: through the caller's Sleeper, or a real
// sleep when the caller passed none, so an empty Sleeper never throws.
#pragma once

#include <chrono>

#include "pause.hpp"

namespace fennick::market {

inline void pauseFor(const Sleeper& sleep, std::chrono::milliseconds d) {
  if (sleep) {
    sleep(d);
  } else {
    sleepFor(d);
  }
}

}  // namespace fennick::market

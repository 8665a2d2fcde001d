// The one way fennick waits: every pause goes through a Sleeper passed down by the caller,
// so tests can record pauses instead of sleeping.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace fennick {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

inline void sleepFor(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}

}  // namespace fennick

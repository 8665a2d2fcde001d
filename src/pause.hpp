// The one way fennick waits: every pause goes through a Sleeper passed down by the caller,
// so tests can record pauses instead of sleeping.
#pragma once

#include <sys/prctl.h>

#include <chrono>
#include <functional>
#include <thread>

namespace fennick {

using Sleeper = std::function<void(std::chrono::milliseconds)>;

inline void sleepFor(std::chrono::milliseconds d) {
  std::this_thread::sleep_for(d);
}

// Asks the kernel to end the calling thread's sleeps on time instead of letting them run up to
// its default 50 us late to batch wake-ups: a sweep sleeps once per download, and every
// microsecond late adds to the run. Best effort; a refusal changes nothing else.
inline void preferPunctualWakeups() {
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace fennick

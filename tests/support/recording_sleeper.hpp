// A Sleeper for tests: it records every pause it is asked for and never sleeps.
// Hand out sleeper() to the code under test and read pauses afterwards.
#pragma once

#include <chrono>
#include <cstdint>
#include <vector>

#include "pause.hpp"

namespace fennick::testing {

class RecordingSleeper {
 public:
  // The Sleeper refers to this object, which must outlive every use of it.
  Sleeper sleeper() {
    return [this](std::chrono::milliseconds d) { pauses_.push_back(d); };
  }

  const std::vector<std::chrono::milliseconds>& pauses() const { return pauses_; }

  // The pauses in whole milliseconds, handy for comparing with a list of numbers.
  std::vector<std::int64_t> millis() const {
    std::vector<std::int64_t> out;
    for (auto d : pauses_) out.push_back(d.count());
    return out;
  }

  void clear() { pauses_.clear(); }

 private:
  std::vector<std::chrono::milliseconds> pauses_;
};

}  // namespace fennick::testing

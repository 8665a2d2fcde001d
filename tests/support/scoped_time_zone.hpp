// A time zone for the length of a test: run timestamps are local time, so tests that compare
// them with written-down texts fix the zone first.
#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace fennick::testing {

// Sets TZ for the life of the object and puts the previous setting back afterwards.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz) {
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};

}  // namespace fennick::testing

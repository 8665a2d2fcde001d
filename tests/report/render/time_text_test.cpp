// Times and periods as the report writes them, the period exact between any two times.
#include "report/render/time_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace fennick::report {
namespace {

TEST(TimeText, PeriodsBetweenAnyTwoTimesAreExact) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::int64_t first, last;
    const char* text;
  };
  const Case cases[] = {
      {0, 45 * 60000, "45 min"},
      {1000, 1000 + 181 * 60000, "3 h 1 min"},
      {1700000000000, 1700000000000 + (18 * 24 + 20) * 3600000LL + 59999, "18 d 20 h"},
      {5, 5, "0 min"},
      {10, 5, "0 min"},
      // 2^64 - 1 milliseconds, which no 64-bit signed difference holds.
      {kMin, kMax, "213503982334 d 14 h"},
      {kMax, kMin, "0 min"},
      {-1, kMax, "106751991167 d 7 h"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(durationText(c.first, c.last), c.text);
  }
  EXPECT_EQ(durationText(45 * 60000), "45 min");
  EXPECT_EQ(durationText(-5), "0 min");
}

}  // namespace
}  // namespace fennick::report

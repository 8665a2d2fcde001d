// The run timestamp: written at any offset, read back as the instant it names, and compared by
// instants across zones.
#include "format/run_at.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace fennick {
namespace {

using namespace std::chrono_literals;
using std::chrono::seconds;
using std::chrono::sys_days;

// Milliseconds convert exactly into the clock's finer ticks, so the tables below can state
// instants as plain integers. Negative counts name instants before the epoch. Where the clock
// counts nanoseconds in 64 bits, a value past about ±9223372036854 ms would overflow here.
std::chrono::system_clock::time_point epochMs(std::int64_t ms) {
  return std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
}

// The local time shown is the instant plus the offset, and the suffix states that offset. For
// example 09:30 UTC at -(3h + 30min) gives 06:00:00-03:30.
TEST(RunAt, WrittenAtEveryOffset) {
  struct Case {
    std::int64_t ms;  // the instant, epoch milliseconds
    // Held in seconds rather than minutes so that offsets with a seconds part can be tested too.
    seconds offset;
    const char* want;
  };
  // Rounding is downward, not toward zero: -500 ms belongs to second -1, hence 23:59:59. At -30min
  // the hour part is 00, so the sign has to come from the whole offset. An offset of 90s moves the
  // clock time by all 90 seconds while the suffix says +00:01, so that text does not name the
  // original instant.
  const std::vector<Case> cases = {
      {0, 0s, "1970-01-01T00:00:00Z"},
      {1714555800999, 0s, "2024-05-01T09:30:00Z"},  // a fraction: the earlier second
      {-500, 0s, "1969-12-31T23:59:59Z"},           // before the epoch as well
      {1714555800000, 8h, "2024-05-01T17:30:00+08:00"},
      {0, 5h + 30min, "1970-01-01T05:30:00+05:30"},
      {1714555800000, -3h, "2024-05-01T06:30:00-03:00"},
      {1714555800000, -(3h + 30min), "2024-05-01T06:00:00-03:30"},
      {1704067199000, 5h + 45min, "2024-01-01T05:44:59+05:45"},
      {1704067199000, 14h, "2024-01-01T13:59:59+14:00"},
      {1704067199000, -12h, "2023-12-31T11:59:59-12:00"},
      {1704067199000, -30min, "2023-12-31T23:29:59-00:30"},
      {1704067199000, 30min, "2024-01-01T00:29:59+00:30"},
      {0, 90s, "1970-01-01T00:01:30+00:01"},  // seconds of the offset dropped
      {0, 59s, "1970-01-01T00:00:59+00:00"},  // not zero: no Z
      {951782400000, 0s, "2000-02-29T00:00:00Z"},
      // The clock's nanoseconds reach from 1677 to 2262.
      {-9214560000000, 0s, "1678-01-01T00:00:00Z"},
      {9214646399000, 14h, "2262-01-01T13:59:59+14:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatRunAt(epochMs(c.ms), c.offset), c.want) << c.ms;
  }
}

// Year 0 exists in this count: one second before 0001-01-01 is the last second of December in year
// 0, and earlier years are negative.
TEST(RunAt, CivilTimeOfAnyCount) {
  struct Case {
    std::int64_t seconds;
    const char* want;  // year-month-day hour:minute:second
  };
  const Case cases[] = {
      {0, "1970-1-1 0:0:0"},
      {-1, "1969-12-31 23:59:59"},
      {951868799, "2000-2-29 23:59:59"},
      {-30610224000, "1000-1-1 0:0:0"},
      {-62135596801, "0-12-31 23:59:59"},
      {253402300799, "9999-12-31 23:59:59"},
      {1099511627776, "36812-2-20 0:36:16"},  // beyond <chrono>'s years
      {-1099511627776, "-32873-11-12 23:23:44"},
  };
  for (const Case& c : cases) {
    const CivilTime t = civilTime(c.seconds);
    // The fields are joined without padding, so a single comparison covers all six and a failure
    // shows the whole date at once.
    EXPECT_EQ(std::to_string(t.year) + "-" + std::to_string(t.month) + "-" + std::to_string(t.day) +
                  " " + std::to_string(t.hour) + ":" + std::to_string(t.minute) + ":" +
                  std::to_string(t.second),
              c.want)
        << c.seconds;
  }
}

// The offset is subtracted to reach UTC: 19:00:00 at -05:00 is midnight of the next day. A
// fraction is accepted but dropped, and a lower-case t or z is as good as a capital.
TEST(RunAt, ReadAsTheInstantItNames) {
  struct Case {
    const char* text;
    // Empty when the text must be refused.
    std::optional<std::int64_t> epochSeconds;
  };
  const std::vector<Case> cases = {
      {"1970-01-01T00:00:00Z", 0},
      {"2000-01-01T00:00:00Z", 946684800},
      {"2000-01-01T01:00:00+01:00", 946684800},
      {"1999-12-31T19:00:00.123-05:00", 946684800},
      {"2026-12-15T04:41:31Z", 1797309691},
      {"2026-12-15T05:41:31.5+01:00", 1797309691},
      {"2026-12-15t12:41:31.123456789+08:00", 1797309691},
      {"2026-12-14T23:11:31-05:30", 1797309691},
      {"2026-12-15T04:41:31z", 1797309691},
      {"2024-02-29T00:00:00Z", 1709164800},
      {"2024-05-01T09:30:00", std::nullopt},  // no offset
      {"2024-05-01 09:30:00Z", std::nullopt},
      {"2023-02-29T00:00:00Z", std::nullopt},  // no such day
      {"2024-04-31T00:00:00Z", std::nullopt},
      {"2024-13-01T00:00:00Z", std::nullopt},
      {"2024-05-01T24:00:00Z", std::nullopt},
      {"2024-05-01T09:30:00.Z", std::nullopt},
      {"2024-05-01T09:30:00+8:00", std::nullopt},
      {"2024-05-01T09:30:00+08:00 ", std::nullopt},
      {"2000-01-01T00:00:00Zx", std::nullopt},
      {"yesterday", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = parseRunAt(c.text);
    // Presence is asserted first, so both optionals hold a value when they are dereferenced below.
    ASSERT_EQ(got.has_value(), c.epochSeconds.has_value()) << c.text;
    if (got) {
      EXPECT_EQ(got->time_since_epoch().count(), *c.epochSeconds) << c.text;
    }
  }
}

// The round trip is exact only because every instant here is a whole second and every offset a
// whole number of minutes; writing drops anything finer.
TEST(RunAt, WrittenTextsReadBackAsTheirInstant) {
  for (const std::int64_t ms : {0LL, 1714555800000LL, -86400000LL, 7258118399000LL}) {
    // A braced list needs one element type, so the hour and minute values are converted to
    // seconds.
    for (const seconds offset : {0s, seconds{8h}, -seconds{3h + 30min}, seconds{14h}}) {
      const std::string text = formatRunAt(epochMs(ms), offset);
      const auto back = parseRunAt(text);
      ASSERT_TRUE(back) << text;
      EXPECT_EQ(back->time_since_epoch().count() * 1000, ms) << text;
    }
  }
}

// Texts that name an instant are ordered by it and come before texts that name none; the latter
// are ordered among themselves as plain strings.
TEST(RunAt, EarlierComparesInstantsNotTexts) {
  // 02:00 UTC written in +08:00 starts before 02:01 UTC, though its text sorts after.
  EXPECT_TRUE(earlierRunAt("2026-01-02T10:00:00+08:00", "2026-01-02T02:01:00Z"));
  EXPECT_FALSE(earlierRunAt("2026-01-02T02:01:00Z", "2026-01-02T10:00:00+08:00"));
  // Both sides are 02:00 UTC, and the comparison is strict, so neither is earlier.
  EXPECT_FALSE(earlierRunAt("2026-01-02T10:00:00+08:00", "2026-01-02T02:00:00Z"));  // equal
  EXPECT_TRUE(earlierRunAt("2026-01-02T02:00:00Z", "not a time"));
  // The reverse of the case above: an unreadable text is not earlier than a readable one.
  EXPECT_FALSE(earlierRunAt("not a time", "2026-01-02T02:00:00Z"));
  EXPECT_TRUE(earlierRunAt("a", "b"));  // neither names an instant: as texts
  EXPECT_FALSE(earlierRunAt("b", "a"));
}

}  // namespace
}  // namespace fennick

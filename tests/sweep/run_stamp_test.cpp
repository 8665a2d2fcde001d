// Tests of the run timestamp: RFC 3339 formatting at any offset and the local run timestamp
// under chosen time zones.
#include "sweep/run_stamp.hpp"

#include "support/scoped_time_zone.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace fennick {
namespace {

// Checks run timestamps at two levels. formatRFC3339 gets calendar fields and an offset directly,
// so its cases do not depend on the process's time zone. formatRunAt gets only an instant, so its
// fixed-text cases set a zone first and then compare the whole string. Where the current time is
// used, only the shape or the ending can be checked.
std::tm makeTm(int year, int month, int day, int hour, int minute, int second) {
  std::tm t{};
  // std::tm counts years from 1900 and months from 0, so May 2024 is stored as 124 and 4.
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  return t;
}

TEST(FormatRFC3339, OffsetsAndPadding) {
  struct Case {
    std::tm local;
    // Seconds east of UTC. It labels the local fields and does not shift them: 09:30 with 28800
    // stays 09:30 and gains +08:00.
    long offset;
    const char* want;
  };
  // The half-hour negatives pin down the sign handling: -1800 has zero whole hours, so the minus
  // must come from the whole offset to give -00:30.
  const std::vector<Case> cases = {
      {makeTm(2024, 5, 1, 9, 30, 0), 8 * 3600, "2024-05-01T09:30:00+08:00"},
      {makeTm(2024, 5, 1, 9, 30, 0), 0, "2024-05-01T09:30:00Z"},
      {makeTm(2023, 12, 31, 23, 59, 59), 5 * 3600 + 30 * 60, "2023-12-31T23:59:59+05:30"},
      {makeTm(2023, 1, 2, 3, 4, 5), -3 * 3600, "2023-01-02T03:04:05-03:00"},
      {makeTm(2023, 1, 2, 3, 4, 5), -(3 * 3600 + 30 * 60), "2023-01-02T03:04:05-03:30"},
      {makeTm(2023, 1, 2, 3, 4, 5), -(9 * 3600 + 30 * 60), "2023-01-02T03:04:05-09:30"},
      {makeTm(2023, 1, 2, 3, 4, 5), 5 * 3600 + 45 * 60, "2023-01-02T03:04:05+05:45"},
      {makeTm(2023, 1, 2, 3, 4, 5), 14 * 3600, "2023-01-02T03:04:05+14:00"},
      {makeTm(2023, 1, 2, 3, 4, 5), -12 * 3600, "2023-01-02T03:04:05-12:00"},
      {makeTm(2023, 1, 2, 3, 4, 5), -30 * 60, "2023-01-02T03:04:05-00:30"},
      {makeTm(2023, 1, 2, 3, 4, 5), 30 * 60, "2023-01-02T03:04:05+00:30"},
      {makeTm(2023, 1, 2, 3, 4, 5), 90, "2023-01-02T03:04:05+00:01"},  // seconds dropped
      {makeTm(2023, 1, 2, 3, 4, 5), 59, "2023-01-02T03:04:05+00:00"},  // not zero: no Z
      {makeTm(999, 1, 1, 0, 0, 0), 0, "0999-01-01T00:00:00Z"},
      {makeTm(1970, 1, 1, 0, 0, 0), 3600, "1970-01-01T00:00:00+01:00"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatRFC3339(c.local, c.offset), c.want);
  }
}

std::chrono::system_clock::time_point at(std::chrono::milliseconds sinceEpoch) {
  // The cast is needed because the clock's tick is implementation-defined, and a coarser one would
  // not convert implicitly from milliseconds.
  return std::chrono::system_clock::time_point(
      std::chrono::duration_cast<std::chrono::system_clock::duration>(sinceEpoch));
}

TEST(FormatRunAt, NowHasTheRFC3339Shape) {
  const std::regex shape(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(Z|[+-]\d\d:\d\d)$)");
  const std::string now = formatRunAt(std::chrono::system_clock::now());
  EXPECT_TRUE(std::regex_match(now, shape)) << now;
}

TEST(FormatRunAt, LocalTimeInChosenZones) {
  using std::chrono::milliseconds;
  struct Case {
    const char* tz;
    // Milliseconds, so that a case can carry a fraction: 1714555800999 still prints second 00.
    milliseconds t;
    const char* want;
  };
  // POSIX zone strings need no zone database; their offsets are west of UTC.
  const std::vector<Case> cases = {
      {"UTC0", milliseconds(0), "1970-01-01T00:00:00Z"},
      {"UTC0", milliseconds(1714555800999), "2024-05-01T09:30:00Z"},
      {"UTC0", milliseconds(-500), "1969-12-31T23:59:59Z"},  // fraction goes to earlier second
      {"XST-8", milliseconds(1714555800000), "2024-05-01T17:30:00+08:00"},
      {"IST-5:30", milliseconds(0), "1970-01-01T05:30:00+05:30"},
      {"BRT3", milliseconds(1714555800000), "2024-05-01T06:30:00-03:00"},
      {"NST3:30", milliseconds(1714555800000), "2024-05-01T06:00:00-03:30"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tz);
    // Must be constructed before formatRunAt runs, as the zone is not an argument. XST-8 turns
    // 09:30 UTC into 17:30+08:00.
    const testing::ScopedTimeZone zone(c.tz);
    EXPECT_EQ(formatRunAt(at(c.t)), c.want);
  }
}

TEST(FormatRunAt, UtcZoneNowEndsInZ) {
  const testing::ScopedTimeZone zone("UTC");
  const std::string now = formatRunAt(std::chrono::system_clock::now());
  // Stops the test here on an empty string, for which back() would be undefined.
  ASSERT_FALSE(now.empty());
  EXPECT_EQ(now.back(), 'Z') << now;
}

}  // namespace
}  // namespace fennick

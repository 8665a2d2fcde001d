// Writing and reading run timestamps on the civil calendar of <chrono>.
#include "format/run_at.hpp"

#include <fmt/format.h>

#include <cstdint>

namespace fennick {

namespace {

using std::chrono::days;
using std::chrono::seconds;

// Whole years of the proleptic Gregorian calendar repeat every 146097 days (400 years), so a
// day count far outside <chrono>'s years is shifted by whole cycles and the years added back.
constexpr std::int64_t kCycleDays = 146097;

// Rounds towards negative infinity where C++ division truncates towards zero, so floorDiv(-1,
// 86400) is -1 and not 0. `b` must not be zero; the calls here pass positive constants.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// Reads exactly `count` ASCII digits, with no sign or space. The length is tested before any
// character is read, and `value` may hold a partial number after a failure.
bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

CivilTime civilTime(std::int64_t epochSeconds) {
  // Flooring keeps the time of day non-negative before the epoch: second -1 is day -1 with 86399
  // seconds into it, which is 1969-12-31T23:59:59.
  const std::int64_t dayCount = floorDiv(epochSeconds, 86400);
  const auto inDay = static_cast<unsigned>(epochSeconds - dayCount * 86400);
  // The day left after removing whole cycles lies in 0 to 146096, so <chrono> only sees years 1970
  // to 2369.
  const std::int64_t cycles = floorDiv(dayCount, kCycleDays);
  const std::chrono::year_month_day ymd{
      std::chrono::sys_days{days{dayCount - cycles * kCycleDays}}};
  return {static_cast<int>(ymd.year()) + cycles * 400,
          static_cast<unsigned>(ymd.month()),
          static_cast<unsigned>(ymd.day()),
          inDay / 3600,
          inDay / 60 % 60,
          inDay % 60};
}

std::string formatRunAt(std::chrono::system_clock::time_point t, seconds utcOffset) {
  // The offset is added before the split, so the UTC fields of the shifted count are the local
  // wall-clock fields.
  const CivilTime c =
      civilTime(std::chrono::floor<seconds>(t).time_since_epoch().count() + utcOffset.count());
  std::string text = fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month, c.day,
                                 c.hour, c.minute, c.second);
  if (utcOffset == seconds{0}) return text + "Z";
  std::int64_t minutes = utcOffset.count() / 60;
  // The sign is taken before the minutes are made positive: -19800 seconds is -330 minutes,
  // written "-05:30".
  const char sign = minutes < 0 ? '-' : '+';
  if (minutes < 0) minutes = -minutes;
  return text + fmt::format("{}{:02}:{:02}", sign, minutes / 60, minutes % 60);
}

std::optional<RunInstant> parseRunAt(std::string_view t) {
  int year, month, day, hour, minute, second;
  // The size test must come before the separators are indexed; 20 is the 19 characters of date and
  // time plus at least one for the zone.
  if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) ||
      t[7] != '-' || !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
      !digits(t, 11, 2, hour) || t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' ||
      !digits(t, 17, 2, second)) {
    return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year{year},
                                         std::chrono::month{static_cast<unsigned>(month)},
                                         std::chrono::day{static_cast<unsigned>(day)}};
  // Second 60 is let through for leap seconds and, by plain addition below, becomes the first
  // second of the next minute.
  if (!date.ok() || hour > 23 || minute > 59 || second > 60) return std::nullopt;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    ++at;
    const std::size_t from = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == from) return std::nullopt;
  }
  seconds offset{0};
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int oh, om;
    if (!digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' ||
        !digits(t, at + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    // Positive means east of UTC, hence the subtraction below: 05:41:31+01:00 becomes 04:41:31
    // UTC.
    offset = seconds{(t[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60)};
    at += 6;
  } else {
    return std::nullopt;
  }
  // Text after the zone makes the whole timestamp invalid.
  if (at != t.size()) return std::nullopt;
  return std::chrono::sys_days{date} + std::chrono::hours{hour} + std::chrono::minutes{minute} +
         seconds{second} - offset;
}

std::optional<std::int64_t> runAtSeconds(std::string_view text) {
  const auto at = parseRunAt(text);
  if (!at) return std::nullopt;
  return at->time_since_epoch().count();
}

bool earlierRunAt(std::string_view a, std::string_view b) {
  const auto at = parseRunAt(a);
  const auto bt = parseRunAt(b);
  if (at && bt) return *at < *bt;
  if (!at && !bt) return a < b;
  // Exactly one side parsed here, and that one sorts first.
  return at.has_value();
}

}  // namespace fennick

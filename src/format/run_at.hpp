// The run timestamp every record carries ("run_at"): written as local wall-clock time in
// RFC 3339 form at whole seconds with the local offset, and read back as an instant so that runs
// stamped in different zones compare by when they started, never by their texts. The calendar
// is <chrono>'s; the report writes its UTC times with it too.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fennick {

using RunInstant = std::chrono::sys_seconds;

// The UTC calendar date (proleptic Gregorian) and time of day of a count of seconds since the
// epoch; any 64-bit count has one.
struct CivilTime {
  std::int64_t year = 1970;
  unsigned month = 1;
  unsigned day = 1;
  unsigned hour = 0;
  unsigned minute = 0;
  unsigned second = 0;
};
CivilTime civilTime(std::int64_t epochSeconds);

// `t` (the earlier second for a fraction) at `utcOffset` east of UTC: "2024-05-01T09:30:00+08:00",
// or "...Z" when the offset is exactly zero. The offset is written as a sign and hh:mm, seconds
// of it dropped.
std::string formatRunAt(std::chrono::system_clock::time_point t, std::chrono::seconds utcOffset);

// An RFC 3339 timestamp ("2026-12-15T04:41:31Z", "2026-12-15T05:41:31.5+01:00", "t" and "z"
// in either case) as the instant it names, fractions dropped; none for any other text or a
// date that does not exist.
std::optional<RunInstant> parseRunAt(std::string_view text);

// parseRunAt's instant as seconds since the epoch.
std::optional<std::int64_t> runAtSeconds(std::string_view text);

// Which of two run timestamps names the earlier instant; a text that names none comes after
// every text that does, and two such compare as texts.
bool earlierRunAt(std::string_view a, std::string_view b);

}  // namespace fennick

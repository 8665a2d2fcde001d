// How the report writes times: epoch milliseconds as a UTC date and time to the minute, and
// the length of a period in days, hours and minutes.
#pragma once

#include <cstdint>
#include <string>

namespace fennick::report {

// "2022-03-01 14:05" (UTC), minutes rounded down.
std::string utcMinuteText(std::int64_t epochMs);

// "45 min", "3 h 1 min", "18 d 20 h" (minutes left out from a day on), rounded down.
std::string durationText(std::int64_t ms);
// The period from `firstMs` to `lastMs` (none when `lastMs` is not later), exact whatever the
// two times hold.
std::string durationText(std::int64_t firstMs, std::int64_t lastMs);

}  // namespace fennick::report

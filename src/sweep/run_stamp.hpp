// The run timestamp carried by every record: local wall-clock time in RFC 3339 form at whole
// seconds, with the local offset.
#pragma once

#include <chrono>
#include <ctime>
#include <string>

namespace fennick {

// t in local time, whole seconds (earlier second for a fraction), with the local offset:
// "2024-05-01T09:30:00+08:00", or "...Z" when the offset is zero.
std::string formatRunAt(std::chrono::system_clock::time_point t);

// Formats a broken-down local time with its offset east of UTC in seconds. The offset is written
// as Z when it is exactly zero, otherwise as a sign and hh:mm (seconds of the offset dropped).
std::string formatRFC3339(const std::tm& local, long utcOffsetSeconds);

}  // namespace fennick

// Run timestamp formatting for the identity fields of every record. The clock is read by the
// caller; formatting is split out so any offset can be tested.
#include "sweep/run_stamp.hpp"

#include <unistd.h>

#include <array>
#include <cstdio>

namespace fennick {

std::string formatRFC3339(const std::tm& local, long utcOffsetSeconds) {
  std::array<char, 64> buf{};
  int n =
      std::snprintf(buf.data(), buf.size(), "%04d-%02d-%02dT%02d:%02d:%02d", local.tm_year + 1900,
                    local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string text(buf.data(), static_cast<std::size_t>(n));
  if (utcOffsetSeconds == 0) return text + "Z";
  long minutes = utcOffsetSeconds / 60;
  char sign = '+';
  if (minutes < 0) {
    sign = '-';
    minutes = -minutes;
  }
  n = std::snprintf(buf.data(), buf.size(), "%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
  return text + std::string(buf.data(), static_cast<std::size_t>(n));
}

std::string formatRunAt(std::chrono::system_clock::time_point t) {
  const auto secs = std::chrono::floor<std::chrono::seconds>(t).time_since_epoch().count();
  const auto tt = static_cast<std::time_t>(secs);
  tzset();  // pick up the current TZ setting, as localtime would
  std::tm local{};
  if (localtime_r(&tt, &local) == nullptr) {
    gmtime_r(&tt, &local);  // beyond the local time tables: fall back to UTC
    return formatRFC3339(local, 0);
  }
  return formatRFC3339(local, local.tm_gmtoff);
}

}  // namespace fennick

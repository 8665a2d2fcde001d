// Writing epoch milliseconds as civil UTC time (the calendar of format/run_at.hpp) and periods as
// days, hours and minutes.
#include "report/render/time_text.hpp"

#include <fmt/format.h>

#include "format/run_at.hpp"

namespace fennick::report {

std::string utcMinuteText(std::int64_t epochMs) {
  // Minutes first, so that a time before the epoch goes to its earlier minute.
  const std::int64_t minutes = epochMs / 60000 - (epochMs % 60000 < 0);
  const CivilTime c = civilTime(minutes * 60);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", c.year, c.month, c.day, c.hour, c.minute);
}

std::string durationText(std::int64_t ms) {
  return durationText(0, ms);
}

std::string durationText(std::int64_t firstMs, std::int64_t lastMs) {
  // The difference of two 64-bit times needs 65 bits: it is taken in an unsigned 64-bit type,
  // where it is exact whenever `lastMs` is the later one.
  const std::uint64_t ms =
      lastMs > firstMs ? static_cast<std::uint64_t>(lastMs) - static_cast<std::uint64_t>(firstMs)
                       : 0;
  const std::uint64_t minutes = ms / 60000;
  const std::uint64_t days = minutes / 1440;
  const std::uint64_t hours = minutes / 60 % 24;
  if (days > 0) return fmt::format("{} d {} h", days, hours);
  if (hours > 0) return fmt::format("{} h {} min", hours, minutes % 60);
  return fmt::format("{} min", minutes);
}

}  // namespace fennick::report

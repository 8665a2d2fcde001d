// Writing epoch milliseconds as civil UTC time and periods as days, hours and minutes.
#include "report/render/time_text.hpp"

#include <fmt/format.h>

namespace fennick::report {

namespace {

// The civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

std::string utcMinuteText(std::int64_t epochMs) {
  const std::int64_t minutes = floorDiv(epochMs, 60000);
  const std::int64_t days = floorDiv(minutes, 1440);
  const std::int64_t inDay = minutes - days * 1440;
  std::int64_t y = 0;
  unsigned m = 0;
  unsigned d = 0;
  civilFromDays(days, y, m, d);
  return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}", y, m, d, inDay / 60, inDay % 60);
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

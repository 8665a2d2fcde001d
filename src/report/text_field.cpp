// Quoting of line texts for the reasons of bad lines.
// The texts are cut short so one reason never floods the report.
#include "text_field.hpp"

#include <fmt/format.h>

namespace fennick::report {

std::string shortQuote(std::string_view text) {
  constexpr std::size_t kMax = 40;
  if (text.size() <= kMax) return fmt::format("\"{}\"", text);
  return fmt::format("\"{}...\"", text.substr(0, kMax));
}

}  // namespace fennick::report

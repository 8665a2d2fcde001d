// Turning a failed download's error text into the text it is grouped under.
// Only the row's own symbol and bar code are replaced; nothing else of the text changes.
#include "failure_text.hpp"

namespace fennick::report {

namespace {

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string failureGroupText(std::string_view error, std::string_view instId,
                             std::string_view bar) {
  std::string text(error);
  replaceAll(text, instId, "{symbol}");
  if (!bar.empty()) {
    const std::string query = "bar=" + std::string(bar);
    for (std::size_t at = text.find(query); at != std::string::npos;
         at = text.find(query, at + 1)) {
      // Only a whole query value: "bar=1m" but not the start of "bar=1mo".
      const std::size_t end = at + query.size();
      const bool whole = end == text.size() || text[end] == '&' || text[end] == '"' ||
                         text[end] == ' ' || text[end] == '\'';
      if (whole) text.replace(at, query.size(), "bar={bar}");
    }
  }
  return text;
}

}  // namespace fennick::report

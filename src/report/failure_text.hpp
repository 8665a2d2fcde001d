// The text a failed download is grouped under: its error text with the request's own symbol and
// bar code written as {symbol} and {bar}, so one transport error over many requests is one group.
#pragma once

#include <string>
#include <string_view>

namespace fennick::report {

// `error` with each occurrence of `instId` replaced by "{symbol}" and each "bar=" query value
// equal to `bar` replaced by "bar={bar}". Texts that quote neither come back unchanged.
std::string failureGroupText(std::string_view error, std::string_view instId, std::string_view bar);

// Whether a group text holds {symbol} or {bar}, which the report then explains.
inline bool hasPlaceholders(std::string_view groupText) {
  return groupText.find("{symbol}") != std::string_view::npos ||
         groupText.find("{bar}") != std::string_view::npos;
}

}  // namespace fennick::report

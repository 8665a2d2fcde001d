// Quoting the exchange's texts in error messages, cut to a bounded length with the cut marked.
#include "market/exchange_error.hpp"

#include <fmt/format.h>

#include "base/utf8.hpp"

namespace fennick::market {

std::string quotedExchangeText(std::string_view text) {
  if (text.size() <= kMaxQuotedBytes) return std::string(text);
  std::size_t keep = 0;
  while (keep < text.size()) {
    const std::size_t next = keep + decodeAt(text, keep).length;
    if (next > kMaxQuotedBytes) break;
    keep = next;
  }
  return fmt::format("{}...(cut from {} bytes)", text.substr(0, keep), text.size());
}

std::string okxCodeError(std::string_view code, std::string_view msg) {
  return fmt::format("okx code={} msg={}", quotedExchangeText(code), quotedExchangeText(msg));
}

}  // namespace fennick::market

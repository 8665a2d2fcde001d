// Building and reading candle download addresses.
#include "market/candle_address.hpp"

#include <fmt/format.h>

#include "base/hex.hpp"

namespace fennick::market {

namespace {

// Writes the query of a candle download and reads instId and bar back from one, with both
// directions sharing the two parameter names below. candlesUrl escapes each value through
// queryEscape; readCandleQuery splits the raw text first and decodes afterwards, so an escaped '&'
// or '=' inside a value is not mistaken for a separator.
constexpr std::string_view kInstParam = "instId";
constexpr std::string_view kBarParam = "bar";

// %XX sequences decoded; nullopt for a '%' not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text: for "%4", i + 2 equals the size 2, so it is refused
    // before anything past the '%' is read.
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hexValue(s[i + 1]);
    const int lo = hexValue(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>((hi << 4) | lo);
    i += 2;
  }
  return out;
}

}  // namespace

std::string queryEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Bytes are taken as unsigned so that one above 0x7F shifts to a table index of at most 15; 0xE2
  // becomes "%E2".
  for (unsigned char c : s) {
    const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-' || c == '.' || c == '_' || c == '~';
    if (keep) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHexUpper[c >> 4]);
      out.push_back(kHexUpper[c & 0x0F]);
    }
  }
  return out;
}

std::string candlesUrl(std::string_view base, std::string_view inst, std::string_view bar,
                       int limit) {
  return fmt::format("{}{}?{}={}&{}={}&limit={}", base, kCandlesPath, kInstParam, queryEscape(inst),
                     kBarParam, queryEscape(bar), queryEscape(std::to_string(limit)));
}

std::optional<CandleQuery> readCandleQuery(std::string_view query) {
  std::optional<std::string> instId;
  std::optional<std::string> bar;
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    // Without a further '&' the rest becomes empty and ends the loop; amp + 1 would wrap npos to 0
    // and read the same pair again.
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = pair.substr(0, eq);
    std::optional<std::string>* slot = key == kInstParam  ? &instId
                                       : key == kBarParam ? &bar
                                                          : nullptr;
    if (slot == nullptr) continue;
    if (slot->has_value()) return std::nullopt;  // a parameter given twice is not read either way
    *slot = percentDecode(pair.substr(eq + 1));
    if (!slot->has_value()) return std::nullopt;
  }
  if (!instId || !bar) return std::nullopt;
  return CandleQuery{std::move(*instId), std::move(*bar)};
}

}  // namespace fennick::market

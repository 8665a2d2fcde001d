// Classification of request addresses: the two endpoints' paths after the base address and the
// candle download's percent-encoded instId and bar parameters.
#include "snapshot/request_address.hpp"

#include <optional>

#include "market/endpoints.hpp"

namespace fennick::snapshot {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// %XX sequences decoded; nullopt for a '%' not followed by two hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    if (i + 2 >= s.size()) return std::nullopt;
    const int hi = hexDigit(s[i + 1]);
    const int lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out += static_cast<char>((hi << 4) | lo);
    i += 2;
  }
  return out;
}

}  // namespace

RequestAddress classifyAddress(std::string_view url, std::string_view base) {
  RequestAddress other;
  if (!url.starts_with(base)) return other;
  const std::string_view rest = url.substr(base.size());
  if (rest == market::kInstrumentsPath) return {RequestKind::Instruments, {}, {}};
  const std::string_view candles = market::kCandlesPath;
  if (!rest.starts_with(candles) || rest.size() == candles.size() || rest[candles.size()] != '?') {
    return other;
  }
  std::optional<std::string> instId;
  std::optional<std::string> bar;
  std::string_view query = rest.substr(candles.size() + 1);
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = pair.substr(0, eq);
    std::optional<std::string>* slot = key == "instId" ? &instId : key == "bar" ? &bar : nullptr;
    if (slot == nullptr) continue;
    if (slot->has_value()) return other;  // a parameter given twice is not read either way
    *slot = percentDecode(pair.substr(eq + 1));
    if (!slot->has_value()) return other;
  }
  if (!instId || !bar) return other;
  return {RequestKind::Candles, std::move(*instId), std::move(*bar)};
}

std::string_view kindName(RequestKind kind) {
  switch (kind) {
    case RequestKind::Instruments:
      return "instruments";
    case RequestKind::Candles:
      return "candles";
    case RequestKind::Other:
      break;
  }
  return "other";
}

}  // namespace fennick::snapshot

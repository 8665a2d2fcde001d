// SHA-256 digests through libcrypto's one-shot call, and their hexadecimal text.
#include "snapshot/sha256.hpp"

#include <openssl/sha.h>

#include "base/hex.hpp"

namespace fennick::snapshot {

Digest sha256(std::string_view data) {
  Digest d{};
  ::SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), d.data());
  return d;
}

std::string digestHex(const Digest& d) {
  std::string out;
  out.reserve(d.size() * 2);
  for (std::uint8_t b : d) {
    out += kHexLower[b >> 4];
    out += kHexLower[b & 0x0F];
  }
  return out;
}

std::optional<Digest> digestFromHex(std::string_view hex) {
  if (hex.size() != 64) return std::nullopt;
  // Digests are written in lower case only.
  auto nibble = [](char c) { return c >= 'A' && c <= 'F' ? -1 : hexValue(c); };
  Digest d{};
  for (std::size_t i = 0; i < d.size(); ++i) {
    const int hi = nibble(hex[2 * i]);
    const int lo = nibble(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    d[i] = static_cast<std::uint8_t>((hi << 4) | lo);
  }
  return d;
}

}  // namespace fennick::snapshot

// SHA-256 digests through libcrypto's SHA-256 functions, and their hexadecimal text.
//
// The functions are the low-level ones, which OpenSSL 3 marks deprecated: its one-shot SHA256()
// and the EVP calls first set up the provider machinery and read openssl.cnf, 2-4 ms of CPU at
// every start, while these call the same SHA-extension code directly and pull no more than it
// out of the static archive.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "snapshot/sha256.hpp"

#include <openssl/sha.h>

#include "base/hex.hpp"

namespace fennick::snapshot {

Digest sha256(std::string_view data) {
  Digest d{};
  SHA256_CTX ctx;
  SHA256_Init(&ctx);
  SHA256_Update(&ctx, data.data(), data.size());
  SHA256_Final(d.data(), &ctx);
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

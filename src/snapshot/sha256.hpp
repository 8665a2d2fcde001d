// SHA-256 digests of snapshot bodies and their hexadecimal text, as a manifest records them.
// The digest comes from libcrypto, which uses the processor's SHA extensions where present.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fennick::snapshot {

using Digest = std::array<std::uint8_t, 32>;

Digest sha256(std::string_view data);

// 64 lower-case hexadecimal digits.
std::string digestHex(const Digest& d);

// The digest written as 64 hexadecimal digits (lower case only); nullopt for any other text.
std::optional<Digest> digestFromHex(std::string_view hex);

}  // namespace fennick::snapshot

// A plainly written SHA-256 (FIPS 180-4), kept only to measure it against libcrypto's, which
// the snapshot library uses (bench/sha256_bench.cpp).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace fennick::bench {

std::array<std::uint8_t, 32> plainSha256(std::string_view data);

}  // namespace fennick::bench

// Fuzz target: reading a stored body back. The reader's one-call decoder must give exactly what
// zlib's inflate gives for the same member and recorded size: the same body, or the same error
// text. One leniency is allowed: libdeflate takes a few malformed streams that zlib refuses (it
// does not check every code zlib checks); what it gives then still matches the member's CRC-32
// and length, and is exactly the recorded size (fuzz/corpus/fuzz_gunzip/lenient-code holds one).
// The first input byte chooses the recorded size: 0 takes the size the member's own trailer states
// (so that whole members are read through), anything else the next two bytes. Whatever the member
// holds, a read keeps no more memory than the recorded size allows: a body that would inflate
// beyond it is cut off, not held.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "snapshot/gzip_body.hpp"
#include "support/check.hpp"
#include "support/heap_use.hpp"

namespace {

constexpr std::size_t kMaxBytes = 1 << 20;  // a recorded size beyond the input's reach is no use

std::size_t recordedSize(std::string_view input, std::string_view& gz) {
  if (input.empty()) return 0;
  const auto byte = [&input](std::size_t i) {
    return static_cast<std::size_t>(static_cast<unsigned char>(input[i]));
  };
  if (input[0] == 0) {
    gz = input.substr(1);
    if (gz.size() < 4) return 0;
    const std::size_t n = gz.size();
    const std::size_t trailer = byte(n - 3) | byte(n - 2) << 8 | byte(n - 1) << 16 | byte(n) << 24;
    return trailer % kMaxBytes;
  }
  if (input.size() < 3) return 0;
  gz = input.substr(3);
  return byte(1) | byte(2) << 8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view gz;
  const std::size_t bytes = recordedSize(input, gz);

  // One reader of each kind across inputs, as a replay keeps one for all its bodies.
  static snapshot::GunzipReader reader;
  static snapshot::GunzipReader zlibOnly;
  const fuzz::HeapUse heap;
  const auto got = reader.read(gz, bytes);
  // The body, and the reader's own state on its first use (zlib's window and tables).
  constexpr std::size_t kReaderState = std::size_t{1} << 16;
  fuzz::check(heap.grown() <= bytes + kReaderState, "a read holds no more than the recorded size",
              std::to_string(heap.grown()));
  const auto want = zlibOnly.readWithZlib(gz, bytes);
  fuzz::check(got.has_value() || !want.has_value(), "the quick read takes what zlib takes",
              got ? "taken" : got.error().message);
  if (got && !want) {
    fuzz::check(got->size() == bytes, "a body only libdeflate takes is the recorded size");
  } else if (got) {
    fuzz::check(got->size() == bytes, "a body read is exactly the recorded size");
    fuzz::check(*got == *want, "the quick read gives zlib's body");
  } else {
    fuzz::check(got.error().message == want.error().message, "the same error text",
                got.error().message + " | " + want.error().message);
  }
  return 0;
}

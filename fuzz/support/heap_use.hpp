// Heap bytes held by what a step of a fuzz target leaves behind, from the sanitizer allocator's
// own count (from the C library's when a corpus is replayed in an ordinary build), so that a
// target can bound the memory a decoded record takes per body byte.
#pragma once

#ifdef FENNICK_FUZZ_REPLAY
#include <malloc.h>
#else
#include <sanitizer/allocator_interface.h>
#endif

#include <cstddef>
#include <string>
#include <string_view>

#include "support/check.hpp"

namespace fennick::fuzz {

class HeapUse {
 public:
  HeapUse() : before_(allocated()) {}

  // Bytes allocated since construction and not yet freed (0 when more was freed).
  std::size_t grown() const {
    const std::size_t now = allocated();
    return now > before_ ? now - before_ : 0;
  }

 private:
  static std::size_t allocated() {
#ifdef FENNICK_FUZZ_REPLAY
    return ::mallinfo2().uordblks;
#else
    return __sanitizer_get_current_allocated_bytes();
#endif
  }

  std::size_t before_;
};

// Decodes `body` into a fresh Record and checks that what it holds stays within `perByte` heap
// bytes per body byte plus a small slack. A body the decoder refuses is not measured.
template <typename Record, typename Decode>
void checkHeapUse(std::string_view body, Decode decode, std::size_t perByte) {
  constexpr std::size_t kSlack = 1024;
  const HeapUse heap;
  Record fresh;
  if (!decode(body, fresh)) return;
  const std::size_t held = heap.grown();
  check(held <= perByte * body.size() + kSlack,
        "a decoded body holds a bounded multiple of its size in memory",
        std::to_string(held) + " bytes held for a body of " + std::to_string(body.size()));
}

}  // namespace fennick::fuzz

// Heap bytes held by what a step of a fuzz target leaves behind, from the sanitizer allocator's
// own count, so that a target can bound the memory a decoded record takes per body byte.
#pragma once

#include <sanitizer/allocator_interface.h>

#include <cstddef>

namespace fennick::fuzz {

class HeapUse {
 public:
  HeapUse() : before_(__sanitizer_get_current_allocated_bytes()) {}

  // Bytes allocated since construction and not yet freed (0 when more was freed).
  std::size_t grown() const {
    const std::size_t now = __sanitizer_get_current_allocated_bytes();
    return now > before_ ? now - before_ : 0;
  }

 private:
  std::size_t before_;
};

}  // namespace fennick::fuzz

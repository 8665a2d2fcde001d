// Pieces the report benchmarks share: a small deterministic random source and writing
// generated lines to a file.
#pragma once

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

namespace fennick::bench {

class Random {
 public:
  std::uint64_t next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  double uniform(double lo, double hi) {
    return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
  }
  // A value rounded to `decimals` places, as the simulator rounds its outputs.
  double rounded(double lo, double hi, int decimals) {
    const double scale = decimals == 2 ? 1e2 : decimals == 4 ? 1e4 : decimals == 6 ? 1e6 : 1e8;
    return static_cast<double>(static_cast<std::int64_t>(uniform(lo, hi) * scale)) / scale;
  }
  template <class Array>
  auto pick(const Array& a) {
    return a[next() % a.size()];
  }

 private:
  std::uint64_t state_ = 0x2545F4914F6CDD1DULL;
};

constexpr std::array<std::string_view, 5> kReasons{"tp_full", "stop_loss", "break_even_lock",
                                                   "time_stop", "end_of_window"};

// Writes the lines `next` makes, each ended by a newline, to `path` in 1 MiB chunks until at least
// `bytes` bytes have gone out.
template <class NextLine>
void writeLines(const std::string& path, std::size_t bytes, NextLine next) {
  std::ofstream out(path, std::ios::binary);
  std::string chunk;
  std::size_t written = 0;
  while (written < bytes) {
    chunk += next();
    chunk += '\n';
    if (chunk.size() > (1u << 20)) {
      out << chunk;
      written += chunk.size();
      chunk.clear();
    }
  }
  out << chunk;
}

}  // namespace fennick::bench

// The lines that were not valid rows or trades: all are counted, the first few are kept with
// their file, line number and reason so the report can show where to look.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fennick::report {

struct BadLine {
  std::string file;
  std::int64_t line = 0;
  std::string reason;
};

class BadLineLog {
 public:
  static constexpr std::size_t kKept = 20;

  void add(std::string_view file, std::int64_t line, std::string reason);

  std::int64_t count() const { return count_; }
  // The first kKept bad lines, in reading order.
  const std::vector<BadLine>& kept() const { return kept_; }

 private:
  std::int64_t count_ = 0;
  std::vector<BadLine> kept_;
};

}  // namespace fennick::report

// The trades of one series' runs on their way to the trade file: each run's trades in closing
// order, a few in memory and the rest in a temporary file of the run's own, until the run's row
// is written and its trades follow it. The runs of a long series close many trades while the
// series is still being read, and their rows can only be written at its end.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "base/error.hpp"
#include "format/records.hpp"

namespace fennick {

class TradeSpool {
 public:
  explicit TradeSpool(std::size_t runs);

  // Appends the run's trades (identity fields empty), in closing order.
  Result<void> add(std::size_t run, std::vector<Trade> trades);
  // Hands every trade of the run to `write`, in closing order, and forgets them.
  Result<void> drain(std::size_t run, const std::function<void(Trade&)>& write);

 private:
  struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
  };
  struct Run {
    std::vector<Trade> held;
    std::unique_ptr<std::FILE, Closer> file;  // the trades beyond those held, oldest first
    std::size_t inFile = 0;
  };
  Result<void> spill(Run& run);

  std::vector<Run> runs_;
};

}  // namespace fennick

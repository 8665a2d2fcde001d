// The status line a sweep keeps on a terminal: symbols done, current download, failures, rows,
// elapsed time and an estimate of the time left, redrawn in place a few times a second.
#pragma once

#include <chrono>
#include <string>

#include "base/env.hpp"
#include "sweep/sweep.hpp"

namespace fennick {

class ProgressLine : public SweepObserver {
 public:
  // Draws on `fd`, timing with the environment's steady clock; the caller decides that `fd` is
  // a terminal.
  ProgressLine(Env& env, int fd);

  void sweepStarting(std::size_t symbols) override;
  void downloadStarting(std::size_t symbolIndex, std::string_view symbol,
                        const IntervalBar& interval) override;
  void downloadDone(const Error* error, std::int64_t rowsWritten) override;
  void symbolDone(std::size_t symbolsDone) override;
  void sweepFinished() override;

  // The text of the status line as it would be drawn now (without the terminal controls).
  std::string text() const;

 private:
  void draw(bool force);

  Env& env_;
  int fd_;
  std::chrono::steady_clock::time_point start_{};
  std::chrono::steady_clock::time_point lastDraw_{};
  bool drawn_ = false;
  std::size_t symbols_ = 0;
  std::size_t symbolsDone_ = 0;
  std::size_t downloadsDone_ = 0;
  std::string symbol_;
  std::string interval_;
  std::int64_t failed_ = 0;
  std::int64_t rows_ = 0;
};

}  // namespace fennick

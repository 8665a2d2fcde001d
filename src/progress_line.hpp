// The status line a sweep keeps on a terminal: symbols done, current download, failures, rows,
// elapsed time and an estimate of the time left, redrawn in place a few times a second.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "sweep.hpp"

namespace fennick {

class ProgressLine : public SweepObserver {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // Draws on `fd`; the caller decides that `fd` is a terminal.
  explicit ProgressLine(
      int fd, Clock clock = [] { return std::chrono::steady_clock::now(); });

  void sweepStarting(std::size_t symbols) override;
  void downloadStarting(std::size_t symbolIndex, const std::string& symbol,
                        std::string_view interval) override;
  void downloadDone(bool failed, std::int64_t rowsWritten) override;
  void symbolDone(std::size_t symbolsDone) override;
  void sweepFinished() override;

  // The text of the status line as it would be drawn now (without the terminal controls).
  std::string text() const;

 private:
  void draw(bool force);

  int fd_;
  Clock clock_;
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

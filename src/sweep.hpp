// The sweep loop: every symbol and interval is downloaded once, simulated 24 times and written
// at once; the run totals are kept in the Summary.
#pragma once

#include <span>
#include <string>

#include "jsonl_writer.hpp"
#include "pause.hpp"
#include "records.hpp"

namespace fennick {

// What the sweep reports while it runs; the progress line listens here. All hooks are optional.
class SweepObserver {
 public:
  virtual ~SweepObserver() = default;
  virtual void sweepStarting(std::size_t /*symbols*/) {}
  virtual void downloadStarting(std::size_t /*symbolIndex*/, const std::string& /*symbol*/,
                                std::string_view /*interval*/) {}
  virtual void downloadDone(bool /*failed*/, std::int64_t /*rowsWritten*/) {}
  virtual void symbolDone(std::size_t /*symbolsDone*/) {}
  virtual void sweepFinished() {}
};

struct SweepInputs {
  std::string runAt;
  std::string host;
  std::span<const std::string> symbols;
  std::string restBase;
};

struct SweepOutputs {
  JsonlWriter& rows;
  JsonlWriter* trades = nullptr;  // null when no trade file was asked for
};

// Runs the whole sweep and completes `sum` (counters and the rounded RealizedROI).
void runSweep(const SweepInputs& in, SweepOutputs out, Summary& sum, const Sleeper& sleep,
              SweepObserver* observer = nullptr);

}  // namespace fennick

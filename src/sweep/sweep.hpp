// The sweep loop: every symbol and interval is downloaded once, simulated 24 times and written
// at once; the run totals are kept in the Summary.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/env.hpp"
#include "format/grid.hpp"
#include "format/record_output.hpp"
#include "format/records.hpp"
#include "sweep/series_source.hpp"

namespace fennick {

// What the sweep reports while it runs: the progress line listens here. Every hook does
// nothing unless overridden.
class SweepObserver {
 public:
  virtual ~SweepObserver() = default;
  virtual void sweepStarting(std::size_t /*symbols*/) {}
  virtual void downloadStarting(std::size_t /*symbolIndex*/, std::string_view /*symbol*/,
                                const IntervalBar& /*interval*/) {}
  // `error` is the failed download's text, null after a successful one.
  virtual void downloadDone(const Error* /*error*/, std::int64_t /*rowsWritten*/) {}
  virtual void symbolDone(std::size_t /*symbolsDone*/) {}
  virtual void sweepFinished() {}
};

// An observer that listens to nothing.
SweepObserver& quietObserver();

struct SweepInputs {
  std::string runAt;
  std::string host;
  std::span<const std::string> symbols;
  std::string restBase;
  // Looked at after every download: once it holds an error, the sweep stops before writing that
  // download's rows (a replay whose snapshot turned out damaged). Null: the sweep never stops.
  const std::optional<Error>* stop = nullptr;
  // Where the series come from; null: the latest 300 candles of each, from `restBase`. The sweep
  // also stops once the source reports a fault.
  SeriesSource* series = nullptr;
};

struct SweepOutputs {
  JsonlWriter& rows;
  JsonlWriter* trades = nullptr;  // null when no trade file was asked for
};

// Runs the whole sweep through `env` (downloads and pauses) and completes `sum` (counters and
// the rounded RealizedROI), unless `in.stop` ends it early.
void runSweep(Env& env, const SweepInputs& in, SweepOutputs out, Summary& sum,
              SweepObserver& observer = quietObserver());

}  // namespace fennick

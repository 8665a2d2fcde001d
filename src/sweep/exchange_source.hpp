// Where a run's exchange answers come from, chosen once from the flags: the live exchange; the
// live exchange with every answer also recorded into a snapshot (-snapshot-out); or a snapshot
// replayed with no network and no pauses (-snapshot-in); or no exchange and no pauses (-offline,
// where the candle store answers). Downloads, retries and decoding above it are the same for all.
#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/env.hpp"
#include "base/file_identity.hpp"
#include "sweep/flags.hpp"
#include "sweep/sweep.hpp"

namespace fennick {

class ExchangeSource {
 public:
  // For -snapshot-out makes the recording directory (refusing one that is not empty); for
  // -snapshot-in opens the snapshot and checks its manifest. Both flags at once are refused.
  // `args` is the command line, which a recording keeps.
  static Result<std::unique_ptr<ExchangeSource>> choose(const Options& opt,
                                                        std::span<const std::string> args, Env& env,
                                                        std::string_view restBase);
  virtual ~ExchangeSource() = default;

  // The environment the run uses: `env` itself, or `env` with the recorder or the snapshot as
  // its exchange (and, for a replay, pauses that return at once).
  virtual Env& env() = 0;
  // The exchange's base address: the build's, or the one the snapshot was recorded against.
  virtual const std::string& restBase() const = 0;

  // The observer the sweep reports to: `inner`, which a recording also listens through for the
  // error texts of failed downloads.
  virtual SweepObserver& observer(SweepObserver& inner) { return inner; }
  // A recording keeps the instrument list's final error text.
  virtual void instrumentsFailed(const Error& /*error*/) {}
  // A replay checks that the recorded bodies of these symbols' downloads are all there; the
  // value is a notice for standard error (a line, or empty), naming the bar sizes of the grid
  // the snapshot holds no answer at.
  virtual Result<std::string> checkPresent(std::span<const std::string> /*symbols*/) {
    return std::string();
  }
  // Whether `id` is a file the run reads (a replay's manifest or recorded bodies).
  virtual bool readsFile(const FileId& /*id*/) { return false; }
  // A replay's first missing or damaged body, after which the sweep stops; else empty.
  virtual const std::optional<Error>& fault() const;
  // A recording writes its manifest (run stamp and host as the run used them). Call once, when
  // the run reaches its end, whatever the exchange answered; never for a run stopped before its
  // end by a fault of its own (an output file it could not make).
  virtual Result<void> finish(const std::string& /*runAt*/, const std::string& /*host*/) {
    return {};
  }
};

}  // namespace fennick

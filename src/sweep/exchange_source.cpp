// The ways a run reaches the exchange: live, recording, replaying and not at all (-offline).
// All but the live one put their transport into the run's environment through an EnvWrapper.
#include "sweep/exchange_source.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string_view>
#include <utility>
#include <vector>

#include "base/host_rate_limit.hpp"
#include "format/grid.hpp"
#include "market/candles.hpp"
#include "market/rate_limited.hpp"
#include "snapshot/recorder.hpp"
#include "snapshot/replay_exchange.hpp"
#include "version.hpp"

namespace fennick {
namespace {

// Chooses where a run's exchange answers come from and hands back the Env through which the run
// reaches them. The kinds of source differ mainly in the Transport they place behind ExchangeEnv
// and in whether pauses are real, so the code above works against env() and restBase() without
// knowing which it has. choose() checks the flags and reports a snapshot that cannot be created or
// opened before a source exists. The wrappers keep plain references to members of the source that
// owns them, so the order of those members matters.
const std::optional<Error> kNoFault;

// The run's environment with another exchange and, optionally, no pauses.
class ExchangeEnv : public EnvWrapper {
 public:
  ExchangeEnv(Env& target, Transport& exchange, bool pauses)
      : EnvWrapper(target), exchange_(exchange), pauses_(pauses) {}
  Transport& exchange() override { return exchange_; }
  // With pauses_ false a wait asked for through this environment returns at once, so a replay or
  // offline run spends no time on it.
  void sleep(std::chrono::milliseconds d) override {
    if (pauses_) EnvWrapper::sleep(d);
  }

 private:
  Transport& exchange_;
  bool pauses_;
};

// `env`'s exchange behind the host-wide rate limit, when the environment keeps one and its
// state file opens; else null (the requests go out unlimited, as before).
std::unique_ptr<market::RateLimitedExchange> limited(Env& env, std::string_view restBase) {
  const std::string file = env.rateLimitFile();
  if (file.empty()) return nullptr;
  auto limit = HostRateLimit::open(file);
  if (!limit) return nullptr;
  return std::make_unique<market::RateLimitedExchange>(env, std::move(*limit),
                                                       std::string(restBase));
}

// Serves the caller's own environment untouched when there is no rate limit, and otherwise an
// ExchangeEnv that sends requests through the limiter it owns.
class Live : public ExchangeSource {
 public:
  Live(Env& env, std::string_view restBase) : limited_(limited(env, restBase)), base_(restBase) {
    if (limited_) wrapped_.emplace(env, *limited_, true);
    // env_ may point into this object's own wrapped_, so a Live must stay where it was built;
    // choose() constructs it in place on the heap.
    env_ = wrapped_ ? static_cast<Env*>(&*wrapped_) : &env;
  }
  Env& env() override { return *env_; }
  const std::string& restBase() const override { return base_; }

 private:
  std::unique_ptr<market::RateLimitedExchange> limited_;
  // Empty when there is no limiter. Declared after limited_, so it is destroyed before the
  // transport it refers to.
  std::optional<ExchangeEnv> wrapped_;
  Env* env_;
  std::string base_;
};

// Passes every event on to the run's own observer and tells the recorder the error text of
// each failed download.
class FailureListener : public SweepObserver {
 public:
  FailureListener(SweepObserver& inner, snapshot::Recorder& recorder, const std::string& base)
      : inner_(inner), recorder_(recorder), base_(base) {}

  void sweepStarting(std::size_t symbols) override { inner_.sweepStarting(symbols); }
  void downloadStarting(std::size_t symbolIndex, std::string_view symbol,
                        const IntervalBar& interval) override {
    // downloadDone() is told neither symbol nor interval, so both are kept here, as owned copies,
    // to rebuild the download's address if it fails.
    symbol_ = symbol;
    bar_ = interval.bar;
    inner_.downloadStarting(symbolIndex, symbol, interval);
  }
  void downloadDone(const Error* error, std::int64_t rowsWritten) override {
    if (error != nullptr) {
      // Uses the same candlesUrl() call and limit as Replay::checkPresent(), so a recording and a
      // replay name a download alike.
      recorder_.noteFailure(market::candlesUrl(base_, symbol_, bar_, kCandleLimit), error->message);
    }
    inner_.downloadDone(error, rowsWritten);
  }
  void symbolDone(std::size_t symbolsDone) override { inner_.symbolDone(symbolsDone); }
  void sweepFinished() override { inner_.sweepFinished(); }

 private:
  SweepObserver& inner_;
  snapshot::Recorder& recorder_;
  // Refers to the base_ of the Recording that holds this listener, so the listener must not
  // outlive it.
  const std::string& base_;
  std::string symbol_;
  std::string bar_;
};

// Makes the recorder the run's Transport and adds what the recorder cannot see in the traffic:
// failure texts through observer() and instrumentsFailed(), and the run's version, time, host and
// arguments through finish().
class Recording : public ExchangeSource {
 public:
  Recording(Env& env, std::unique_ptr<market::RateLimitedExchange> limit,
            std::unique_ptr<snapshot::Recorder> recorder, std::string_view restBase,
            std::span<const std::string> args)
      : limit_(std::move(limit)),
        recorder_(std::move(recorder)),
        env_(env, *recorder_, true),
        base_(restBase),
        args_(args.begin(), args.end()) {}

  Env& env() override { return env_; }
  const std::string& restBase() const override { return base_; }
  SweepObserver& observer(SweepObserver& inner) override {
    // A second call destroys the listener that the first one returned, so references to the
    // earlier one become invalid.
    listener_.emplace(inner, *recorder_, base_);
    return *listener_;
  }
  void instrumentsFailed(const Error& error) override {
    // FailureListener hears only of candle downloads, so the instrument list's failure takes this
    // separate route, filed under that request's own address.
    recorder_->noteFailure(base_ + market::kInstrumentsPath, error.message);
  }
  Result<void> finish(const std::string& runAt, const std::string& host) override {
    return recorder_->finish(snapshot::RunInfo{std::string(kVersionText), runAt, host, args_});
  }

 private:
  std::unique_ptr<market::RateLimitedExchange> limit_;  // under the recorder, when kept
  // Must stay above env_, which is constructed from *recorder_, and below limit_, so that
  // destruction in reverse order removes the recorder before the limiter under it.
  std::unique_ptr<snapshot::Recorder> recorder_;
  ExchangeEnv env_;
  std::string base_;
  std::vector<std::string> args_;
  std::optional<FailureListener> listener_;
};

// Answers requests from a snapshot it owns. snapshot_, replay_ and env_ are each built over the
// one before, so their declaration order must not change.
class Replay : public ExchangeSource {
 public:
  Replay(Env& env, snapshot::Snapshot snapshot)
      : snapshot_(std::move(snapshot)), replay_(snapshot_), env_(env, replay_, false) {}

  Env& env() override { return env_; }
  // Comes from the manifest, not from the address given to choose(), so that URLs built on it
  // match those of the recording run.
  const std::string& restBase() const override { return snapshot_.manifest().restBase; }
  Result<std::string> checkPresent(std::span<const std::string> symbols) override {
    for (const std::string& symbol : symbols) {
      for (const IntervalBar& iv : kIntervals) {
        auto present =
            replay_.checkPresent(market::candlesUrl(restBase(), symbol, iv.bar, kCandleLimit));
        if (!present) return std::unexpected(std::move(present.error()));
      }
    }
    // A bar size the grid has but the recording run had not: its rows are error rows, as for
    // any answer the snapshot lacks, and the run says so once.
    std::vector<std::string_view> lacking;
    for (const IntervalBar& iv : kIntervals) {
      const auto entries = snapshot_.entries();
      // Looks at entries of every symbol, not just those passed in: a bar size recorded for a
      // single symbol counts as held and draws no notice.
      const bool held = std::any_of(entries.begin(), entries.end(), [&](const snapshot::Entry& e) {
        return e.address.kind == snapshot::RequestKind::Candles && e.address.bar == iv.bar;
      });
      if (!held) lacking.push_back(iv.label);
    }
    // Without symbols there are no rows to warn about, so a lacking bar size goes unmentioned.
    if (lacking.empty() || symbols.empty()) return std::string();
    return fmt::format("the snapshot holds no answer at bar size{} {}: {} rows are error rows\n",
                       lacking.size() == 1 ? "" : "s", fmt::join(lacking, ", "),
                       lacking.size() == 1 ? "its" : "their");
  }
  bool readsFile(const FileId& id) override { return snapshot_.holdsFile(id); }
  const std::optional<Error>& fault() const override { return replay_.fatal(); }

 private:
  snapshot::Snapshot snapshot_;
  snapshot::ReplayExchange replay_;
  ExchangeEnv env_;
};

// No exchange at all: every request fails at once, and nothing waits.
class NoNetwork : public Transport {
 public:
  Result<HttpResponse> get(const std::string& url, const GetOptions& /*options*/) override {
    return fail("GET \"" + url + "\": -offline asks the exchange nothing");
  }
};

// Gives the run NoNetwork as its exchange with pauses off. none_ comes before env_ because env_
// keeps a reference to it.
class Offline : public ExchangeSource {
 public:
  Offline(Env& env, std::string_view restBase) : env_(env, none_, false), base_(restBase) {}
  Env& env() override { return env_; }
  const std::string& restBase() const override { return base_; }

 private:
  NoNetwork none_;
  ExchangeEnv env_;
  std::string base_;
};

}  // namespace

// The result is a reference, so the empty value has to outlive the call; kNoFault at namespace
// scope does, where a local would dangle.
const std::optional<Error>& ExchangeSource::fault() const {
  return kNoFault;
}

// The order of the tests is the precedence: -offline, then recording, then replay, and live when
// none is set. The refusal has to come first, or a run given both snapshot flags would quietly
// record and ignore -snapshot-in.
Result<std::unique_ptr<ExchangeSource>> ExchangeSource::choose(const Options& opt,
                                                               std::span<const std::string> args,
                                                               Env& env,
                                                               std::string_view restBase) {
  if (!opt.snapshotIn.empty() && !opt.snapshotOut.empty()) {
    return fail("-snapshot-in and -snapshot-out cannot be given together");
  }
  if (opt.offline) return std::make_unique<Offline>(env, restBase);
  if (!opt.snapshotOut.empty()) {
    auto limit = limited(env, restBase);
    auto recorder = snapshot::Recorder::create(
        opt.snapshotOut, limit ? static_cast<Transport&>(*limit) : env.exchange(),
        std::string(restBase));
    if (!recorder) return std::unexpected(recorder.error());
    // Moving limit hands over ownership but leaves the limiter at the same heap address, so the
    // reference already given to the recorder stays valid.
    return std::make_unique<Recording>(env, std::move(limit), std::move(*recorder), restBase, args);
  }
  if (!opt.snapshotIn.empty()) {
    auto snap = snapshot::Snapshot::open(opt.snapshotIn);
    if (!snap) return std::unexpected(snap.error());
    return std::make_unique<Replay>(env, std::move(*snap));
  }
  return std::make_unique<Live>(env, restBase);
}

}  // namespace fennick

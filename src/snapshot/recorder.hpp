// The recording transport: every request goes on to the live exchange unchanged, and every
// answer it brings back (response or transport error, in order) is also kept in a snapshot
// directory, the body compressed. The manifest is written last, so a recording that never
// finishes leaves no manifest and reads as incomplete.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/env.hpp"
#include "snapshot/manifest.hpp"
#include "snapshot/snapshot_dir.hpp"

namespace fennick::snapshot {

// The recording run's identity, as the manifest keeps it.
struct RunInfo {
  std::string fennickVersion;
  std::string runAt;
  std::string host;
  std::vector<std::string> flags;
};

class Recorder : public Transport {
 public:
  // Records into `dir`, made for it or found empty (SnapshotDir::createEmpty). Requests go to
  // `inner`, which must outlive the recorder; addresses are read against `restBase`.
  static Result<std::unique_ptr<Recorder>> create(const std::string& dir, Transport& inner,
                                                  std::string restBase);

  // The inner transport's answer, unchanged; recorded on the way unless recording has failed.
  Result<HttpResponse> get(const std::string& url, const GetOptions& options) override;

  // The final error text of a download to `url` that failed after its attempts.
  void noteFailure(const std::string& url, const std::string& error);

  // Writes the manifest (SnapshotDir::publish): the snapshot is complete from then on. After a
  // failed recording it writes nothing and returns that failure.
  Result<void> finish(const RunInfo& info);

  // The first failure to store an answer; later answers are passed on without being recorded.
  const std::optional<Error>& failure() const { return failure_; }
  const std::string& dir() const { return dir_.path(); }

 private:
  Recorder(SnapshotDir dir, Transport& inner, std::string restBase);
  Result<void> record(const std::string& url, const Result<HttpResponse>& got);

  SnapshotDir dir_;
  Transport& inner_;
  std::string restBase_;
  std::vector<Entry> entries_;
  std::vector<Failure> failures_;
  std::unordered_map<std::string, std::int64_t> attempts_;
  std::optional<Error> failure_;
};

}  // namespace fennick::snapshot

// The recording transport: the answer is passed on as it came, and kept as a manifest entry and,
// for a response, a gzip file named after the request's address and attempt.
#include "snapshot/recorder.hpp"

#include <utility>

#include "snapshot/entry_name.hpp"
#include "snapshot/gzip_body.hpp"
#include "snapshot/sha256.hpp"

namespace fennick::snapshot {

Recorder::Recorder(SnapshotDir dir, Transport& inner, std::string restBase)
    : dir_(std::move(dir)), inner_(inner), restBase_(std::move(restBase)) {}

Result<std::unique_ptr<Recorder>> Recorder::create(const std::string& dir, Transport& inner,
                                                   std::string restBase) {
  auto made = SnapshotDir::createEmpty(dir);
  if (!made) return std::unexpected(made.error());
  return std::unique_ptr<Recorder>(new Recorder(std::move(*made), inner, std::move(restBase)));
}

Result<HttpResponse> Recorder::get(const std::string& url, const GetOptions& options) {
  Result<HttpResponse> got = inner_.get(url, options);
  if (!failure_) {
    if (auto kept = record(url, got); !kept) failure_ = kept.error();
  }
  return got;
}

Result<void> Recorder::record(const std::string& url, const Result<HttpResponse>& got) {
  Entry e;
  e.url = url;
  e.attempt = ++attempts_[url];
  e.address = classifyAddress(url, restBase_);
  if (!got) {
    e.error = got.error().message;
    entries_.push_back(std::move(e));
    return {};
  }
  e.status = got->status;
  e.bytes = got->body.size();
  e.sha256 = sha256(got->body);
  e.file = entryFileName(e.address, static_cast<int>(e.attempt), entries_.size() + 1);
  if (!isSafeEntryName(e.file)) {
    // An address whose parts do not make a usable name is kept under its sequence number.
    e.file = entryFileName(RequestAddress{}, static_cast<int>(e.attempt), entries_.size() + 1);
  }
  auto gz = gzipBody(got->body);
  if (!gz) return fail("snapshot " + dir_.path() + ": " + gz.error().message);
  if (auto written = dir_.writeNew(e.file, *gz); !written) {
    return fail("snapshot " + dir_.path() + ": " + written.error().message);
  }
  entries_.push_back(std::move(e));
  return {};
}

void Recorder::noteFailure(const std::string& url, const std::string& error) {
  failures_.push_back(Failure{url, error, classifyAddress(url, restBase_)});
}

Result<void> Recorder::finish(const RunInfo& info) {
  if (failure_) return std::unexpected(*failure_);
  Manifest m;
  m.fennickVersion = info.fennickVersion;
  m.runAt = info.runAt;
  m.host = info.host;
  m.restBase = restBase_;
  m.flags = info.flags;
  m.entries = std::move(entries_);
  m.failures = std::move(failures_);
  // A manifest its own replay would refuse (too large, too many items) is not published: the
  // recording fails instead of leaving a snapshot that only looks complete.
  const std::string text = encodeManifest(m);
  if (text.size() > kMaxManifestBytes) {
    return fail("snapshot " + dir_.path() + ": the manifest would take " +
                std::to_string(text.size()) + " bytes, more than the " +
                std::to_string(kMaxManifestBytes) + " a replay reads; it is not written");
  }
  if (auto readable = parseManifest(text); !readable) {
    return fail("snapshot " + dir_.path() + ": the manifest would not read back (" +
                readable.error().message + "); it is not written");
  }
  auto published = dir_.publish(kManifestName, text);
  if (!published) return fail("snapshot " + dir_.path() + ": " + published.error().message);
  return {};
}

}  // namespace fennick::snapshot

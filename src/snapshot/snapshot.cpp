// Reading a snapshot: the manifest checked once at opening, bodies read, inflated and checked
// one at a time, and the look-ups of the instrument list and of a download's final answer.
#include "snapshot/snapshot.hpp"

#include <utility>

namespace fennick::snapshot {

namespace {

// One text for an instrument id and a bar code, the id's length first so that no two pairs meet.
std::string candlesKey(std::string_view instId, std::string_view bar) {
  // The id "A1" with bar "H" gives "2:A1H" and the id "A" with bar "1H" gives "1:A1H"; without the
  // length both would be "A1H".
  std::string key = std::to_string(instId.size());
  key += ':';
  key += instId;
  key += bar;
  return key;
}

bool isGoodResponse(const Entry* e) {
  return e != nullptr && e->isResponse() && e->status >= 200 && e->status <= 299;
}

}  // namespace

// found_ is sized from the member manifest_, since the parameter has been moved from by then; this
// needs manifest_ to stay declared before found_ in the class.
Snapshot::Snapshot(SnapshotDir dir, Manifest manifest)
    : dir_(std::move(dir)), manifest_(std::move(manifest)), found_(manifest_.entries.size()) {
  for (std::size_t i = 0; i < manifest_.entries.size(); ++i) {
    const Entry& e = manifest_.entries[i];
    // Indexes are appended in manifest order, which is the order in which a replay hands the
    // answers out.
    byUrl_[e.url].push_back(i);
    if (e.address.kind == RequestKind::Instruments) lastInstruments_ = i;
    if (e.address.kind == RequestKind::Candles) {
      // A later entry replaces an earlier one: with entries 3 and 7 for the same id and bar, 7 is
      // kept.
      lastCandles_.insert_or_assign(candlesKey(e.address.instId, e.address.bar), i);
    }
  }
  for (const Failure& f : manifest_.failures) failedUrls_.insert(f.url);
}

Error Snapshot::problem(const Error& e) const {
  return Error{"snapshot " + dir_.path() + ": " + e.message};
}

Result<Snapshot> Snapshot::open(const std::string& dir) {
  auto opened = SnapshotDir::open(dir);
  if (!opened) return fail("snapshot " + dir + ": " + opened.error().message);
  // Only a name that does not exist counts as an unfinished recording. A manifest that is a link
  // or cannot be read goes on to read() and gets that error.
  if (opened->missing(kManifestName)) {
    return fail("snapshot " + dir + " is incomplete: it has no " + std::string(kManifestName) +
                " (the recording did not finish)");
  }
  auto text = opened->read(kManifestName, kMaxManifestBytes);
  if (!text) return fail("snapshot " + dir + ": " + text.error().message);
  auto manifest = parseManifest(*text);
  if (!manifest) {
    return fail("snapshot " + dir + ": " + std::string(kManifestName) + ": " +
                manifest.error().message);
  }
  return Snapshot(std::move(*opened), std::move(*manifest));
}

std::span<const std::size_t> Snapshot::answersFor(const std::string& url) const {
  const auto it = byUrl_.find(url);
  // An unknown address is no error but an empty span. Otherwise the span looks into byUrl_, which
  // is filled at construction and not changed afterwards.
  if (it == byUrl_.end()) return {};
  return it->second;
}

Result<std::string> Snapshot::readBody(const Entry& e) {
  if (!e.isResponse()) return std::unexpected(problem(Error{e.url + ": no body was recorded"}));
  // The limit comes from the recorded body size, so a file too large for it is refused before it
  // is loaded.
  auto gz = dir_.read(e.file, gzipBound(e.bytes));
  if (!gz) return std::unexpected(problem(gz.error()));
  auto body = gunzip_.read(*gz, e.bytes);
  if (!body) return std::unexpected(problem(Error{e.file + ": " + body.error().message}));
  const Digest got = sha256(*body);
  // A matching size is not enough: bytes changed in place keep the length and show only in the
  // digest.
  if (got != e.sha256) {
    return std::unexpected(problem(Error{e.file + ": checksum mismatch: SHA-256 " + digestHex(got) +
                                         " where " + digestHex(e.sha256) + " was recorded"}));
  }
  return body;
}

const Result<FileId>& Snapshot::lookAt(std::size_t i, bool again) {
  std::optional<Result<FileId>>& found = found_[i];
  // A file once found is remembered, but a failure is not final, because the file may have
  // appeared since.
  if (again || !found || !*found) found = dir_.regularFile(manifest_.entries[i].file);
  return *found;
}

Result<void> Snapshot::checkPresent(const Entry& e) {
  if (!e.isResponse()) return {};
  // The index is worked out from the address of `e`, so it must be a reference into
  // manifest_.entries; a copy of an entry would give a meaningless index.
  const auto i = static_cast<std::size_t>(&e - manifest_.entries.data());
  if (const Result<FileId>& present = lookAt(i, true); !present) {
    return std::unexpected(problem(present.error()));
  }
  return {};
}

bool Snapshot::holdsFile(const FileId& id) {
  // A manifest that is gone gives an empty optional, which equals no id, and the search goes on to
  // the bodies.
  if (dir_.fileId(kManifestName) == id) return true;
  for (std::size_t i = 0; i < manifest_.entries.size(); ++i) {
    if (!manifest_.entries[i].isResponse()) continue;
    const Result<FileId>& found = lookAt(i, false);
    if (found && *found == id) return true;
  }
  return false;
}

const Entry* Snapshot::instrumentList() const {
  if (!lastInstruments_) return nullptr;
  const Entry* last = &manifest_.entries[*lastInstruments_];
  // Only the last answer counts: a 200 followed by a 500 gives null, not the earlier 200.
  return isGoodResponse(last) ? last : nullptr;
}

Result<std::string> Snapshot::instrumentListBody() {
  const Entry* e = instrumentList();
  if (e == nullptr) {
    return std::unexpected(problem(Error{"it holds no good answer for the instrument list"}));
  }
  return readBody(*e);
}

const Entry* Snapshot::finalCandles(std::string_view instId, std::string_view bar) const {
  const auto found = lastCandles_.find(candlesKey(instId, bar));
  if (found == lastCandles_.end()) return nullptr;
  const Entry* last = &manifest_.entries[found->second];
  // A 2xx answer is not enough: the address must also be absent from the manifest's failures.
  if (!isGoodResponse(last) || failedUrls_.contains(last->url)) return nullptr;
  return last;
}

Result<std::string> Snapshot::finalCandleBody(std::string_view instId, std::string_view bar) {
  const Entry* e = finalCandles(instId, bar);
  if (e == nullptr) {
    return std::unexpected(problem(Error{"it holds no good candle answer for " +
                                         std::string(instId) + " at bar " + std::string(bar)}));
  }
  return readBody(*e);
}

}  // namespace fennick::snapshot

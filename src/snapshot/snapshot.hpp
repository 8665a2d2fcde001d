// Reading a snapshot: the directory a recording run left (docs/snapshot.md), opened, checked
// complete, its entries listed and each body read back with its size and SHA-256 checked.
// Needs no network library; fennick's replay and offline tools read snapshots through here.
//
//   auto snap = snapshot::Snapshot::open("data/snapshot-2022");   // refused unless complete
//   if (!snap) { ... snap.error().message ... }
//   for (const snapshot::Entry& e : snap->entries()) { ... }      // every request, in order
//   auto list = snap->instrumentListBody();                       // the instrument list
//   auto body = snap->finalCandleBody("BTC-USDT-SWAP", "1H");     // a download's good answer
//
// Every error names the snapshot and the entry: "snapshot data/x: open data/x/candles/A.1H.gz:
// No such file or directory". Reads are not thread-safe: one Snapshot per thread.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.hpp"
#include "snapshot/gzip_body.hpp"
#include "snapshot/manifest.hpp"
#include "snapshot/snapshot_dir.hpp"

namespace fennick::snapshot {

class Snapshot {
 public:
  // Opens the directory and reads its manifest (at most kMaxManifestBytes), which must pass
  // parseManifest's checks. A directory without manifest.json is an incomplete recording and is
  // refused: "snapshot DIR is incomplete: it has no manifest.json (the recording did not
  // finish)". Bodies are not read here.
  static Result<Snapshot> open(const std::string& dir);

  const std::string& dir() const { return dir_.path(); }
  const Manifest& manifest() const { return manifest_; }
  std::span<const Entry> entries() const { return manifest_.entries; }

  // The entries recorded for `url`, in attempt order (indexes into entries()).
  std::span<const std::size_t> answersFor(const std::string& url) const;

  // The body of a response entry: its file must be a regular file inside the snapshot (no
  // symbolic link), one gzip member that inflates to exactly the recorded byte count and whose
  // SHA-256 is the recorded one. An error entry has no body and is an error here.
  Result<std::string> readBody(const Entry& e);
  // Whether a response entry's file is there as a regular file, without reading it. `e` is one
  // of entries().
  Result<void> checkPresent(const Entry& e);
  // Whether `id` is one of the snapshot's own files (its manifest or a recorded body), under
  // whatever other name it is reached: a file a run must not write into. A body file that
  // checkPresent or an earlier call found is not looked at again; one that was not there is.
  bool holdsFile(const FileId& id);

  // The last answer recorded for the instrument list, when it was a 2xx response; else null.
  const Entry* instrumentList() const;
  Result<std::string> instrumentListBody();

  // The last answer recorded for the candle download of `instId` at the exchange's bar code
  // `bar` ("1H", not the label "1h"), when that download did not fail and the answer is a 2xx
  // response; else null. Ids are compared byte for byte.
  const Entry* finalCandles(std::string_view instId, std::string_view bar) const;
  Result<std::string> finalCandleBody(std::string_view instId, std::string_view bar);

 private:
  Snapshot(SnapshotDir dir, Manifest manifest);
  Error problem(const Error& e) const;
  // Entry i's file as a regular file: looked at `again`, or when it was not found before.
  const Result<FileId>& lookAt(std::size_t i, bool again);

  SnapshotDir dir_;
  Manifest manifest_;
  std::unordered_map<std::string, std::vector<std::size_t>> byUrl_;
  // Look-ups made once at opening, so that finding a download's answer does not walk the list.
  std::unordered_map<std::string, std::size_t> lastCandles_;  // by candlesKey(): last entry
  // Views of the failures' own texts, which stay in place when the snapshot is moved.
  std::unordered_set<std::string_view> failedUrls_;
  std::optional<std::size_t> lastInstruments_;  // the instrument list's last entry
  // What was found at each entry's file name, by the index of the entry; unset until looked at.
  std::vector<std::optional<Result<FileId>>> found_;
  GunzipReader gunzip_;
};

}  // namespace fennick::snapshot

// The members of a snapshot's manifest, stated once: the writer writes them by these names in
// this order, and the reader knows them by the same names, a member's position being its bit in
// the reader's record of what it has seen. Also the most items a real sweep's manifest holds.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace fennick::snapshot::manifest_schema {

// The manifest object.
enum Top : unsigned {
  kFormat,
  kVersion,
  kFennick,
  kRunAt,
  kHost,
  kBase,
  kFlags,
  kEntries,
  kFailures
};
inline constexpr std::array<std::string_view, 9> kTopKeys = {
    "format",    "format_version", "fennick_version", "run_at",  "host",
    "rest_base", "flags",          "entries",         "failures"};

// One entry: a request and its answer (a response's four members, or an error).
enum EntryKey : unsigned {
  kUrl,
  kAttempt,
  kKind,
  kInstId,
  kBar,
  kStatus,
  kFile,
  kBytes,
  kSha,
  kError
};
inline constexpr std::array<std::string_view, 10> kEntryKeys = {
    "url", "attempt", "kind", "inst_id", "bar", "status", "file", "bytes", "sha256", "error"};

// One failure: a download that failed after its attempts. Its members are named as an entry's.
enum FailureKey : unsigned {
  kFailureUrl,
  kFailureKind,
  kFailureInstId,
  kFailureBar,
  kFailureError
};
inline constexpr std::array<std::string_view, 5> kFailureKeys = {"url", "kind", "inst_id", "bar",
                                                                 "error"};

constexpr unsigned bit(unsigned position) {
  return 1u << position;
}

// The position of `key` among `keys`, or -1.
template <std::size_t N>
constexpr int positionOf(const std::array<std::string_view, N>& keys, std::string_view key) {
  for (std::size_t i = 0; i < N; ++i) {
    if (keys[i] == key) return static_cast<int>(i);
  }
  return -1;
}

// A sweep makes at most three attempts per address: the instrument list and seven downloads for
// each of a few hundred symbols take a few thousand entries. The caps leave ample room for a
// far larger universe while keeping what a manifest can make the reader hold small: a manifest
// that holds more is refused as soon as its item beyond the cap is read.
inline constexpr std::size_t kMaxEntries = 40000;
inline constexpr std::size_t kMaxFailures = kMaxEntries;  // one per download at most
inline constexpr std::size_t kMaxFlags = 256;

}  // namespace fennick::snapshot::manifest_schema

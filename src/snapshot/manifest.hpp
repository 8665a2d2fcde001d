// A snapshot's manifest: the recording run's identity and, in request order, every answer it
// got from the exchange, with the file, size and SHA-256 of each body, and the final error text
// of every download that failed. Its JSON text, and the checks a manifest read back must pass.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "snapshot/request_address.hpp"
#include "snapshot/sha256.hpp"

namespace fennick::snapshot {

inline constexpr std::string_view kManifestName = "manifest.json";
inline constexpr std::string_view kFormatName = "fennick-snapshot";
inline constexpr std::int64_t kFormatVersion = 1;
// A whole-universe recording needs about 1 MB; a larger manifest is refused unread, which also
// bounds the memory its entries take.
inline constexpr std::size_t kMaxManifestBytes = std::size_t{8} << 20;

// One request and what it got: a response (status and body) or a transport error.
struct Entry {
  std::string url;
  std::int64_t attempt = 1;  // the n-th request to this address in the run, from 1
  std::int64_t status = 0;   // the response's HTTP status; 0 when none came
  std::string error;         // status 0: the transport's error, `GET "<url>": <reason>`
  std::string file;          // status set: the gzip file of the body, relative to the directory
  std::uint64_t bytes = 0;   // status set: the body's length
  Digest sha256{};           // status set: the body's SHA-256
  RequestAddress address;    // read from `url` and the manifest's rest_base, not stored

  bool isResponse() const { return status != 0; }
};

// A download that failed after its attempts: the error text its row (or the instrument list's
// message) carries.
struct Failure {
  std::string url;
  std::string error;
  RequestAddress address;  // read from `url`, not stored
};

struct Manifest {
  std::string fennickVersion;      // "fennick 1.1.0"
  std::string runAt;               // the recording run's stamp
  std::string host;                // the recording machine
  std::string restBase;            // the exchange's base address the run used
  std::vector<std::string> flags;  // the recording run's command line after the program name
  std::vector<Entry> entries;      // in request order
  std::vector<Failure> failures;   // in sweep order
};

// The manifest as JSON: one object, one line per entry and per failure. Texts are JSON strings:
// a byte that belongs to no valid UTF-8 sequence is written as U+FFFD.
std::string encodeManifest(const Manifest& m);

// Reads a manifest and checks it: its format and version, every member's kind, every file name
// (entry_name.hpp: relative, inside the directory, no control bytes, bounded), no file named
// twice, attempts counting 1, 2, ... per address in order, and no body larger than its
// endpoint allows (market/endpoints.hpp; kDefaultMaxBodyBytes for other addresses). The error
// names the first problem: "entry 12: file \"../x.gz\" is not a plain name inside the snapshot".
Result<Manifest> parseManifest(std::string_view text);

// The largest body a recorded answer to an address of this kind may hold.
std::size_t maxBodyBytes(RequestKind kind);

}  // namespace fennick::snapshot

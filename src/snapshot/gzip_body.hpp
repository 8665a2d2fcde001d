// Bodies as a snapshot stores them: one gzip member each, so that `zcat` shows them, made with
// zlib and read with libdeflate (zlib for the texts of errors). Reading never lets a body grow
// past the size the manifest recorded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace fennick::snapshot {

// `body` as one gzip member at zlib's default level. The header holds no name and no time, so
// one body always gives the same bytes.
Result<std::string> gzipBody(std::string_view body);

// The largest gzip member a body of `bytes` bytes can need (zlib's stored blocks included):
// a stored file beyond it cannot hold that body.
std::size_t gzipBound(std::size_t bytes);

// Reads gzip members; one reader serves any number of bodies, one after the other.
class GunzipReader {
 public:
  GunzipReader();
  ~GunzipReader();
  GunzipReader(GunzipReader&&) noexcept;
  GunzipReader& operator=(GunzipReader&&) noexcept;
  GunzipReader(const GunzipReader&) = delete;
  GunzipReader& operator=(const GunzipReader&) = delete;

  // The body in `gz`, which must be exactly one gzip member inflating to exactly `bytes` bytes:
  // a member that would grow beyond them is stopped there, and a shorter one, a damaged one
  // (its CRC-32 included) or bytes after the member are errors.
  Result<std::string> read(std::string_view gz, std::size_t bytes);

  // The same read by zlib's inflate alone, which read() falls back to for every member that its
  // quicker one-call decoder does not take whole: read() gives exactly what this gives.
  Result<std::string> readWithZlib(std::string_view gz, std::size_t bytes);

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace fennick::snapshot

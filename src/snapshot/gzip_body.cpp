// gzip members of snapshot bodies through zlib: one deflate per stored body, and one inflate
// stream reset for every body read. Each zlib stream is released by its owner's destructor.
#include "snapshot/gzip_body.hpp"

#include <zlib.h>

#include <limits>

namespace fennick::snapshot {
namespace {

constexpr int kGzipWindow = 15 + 16;  // 32 KB window, gzip wrapper
constexpr int kMemLevel = 8;

std::string zlibText(const z_stream& zs, int rc) {
  if (zs.msg != nullptr) return zs.msg;
  return "zlib error " + std::to_string(rc);
}

}  // namespace

std::size_t gzipBound(std::size_t bytes) {
  // deflateBound's stored-block bound: 5 bytes per 16 KB block, the zlib and gzip wrappers.
  return bytes + (bytes >> 12) * 5 + 64;
}

Result<std::string> gzipBody(std::string_view body) {
  if (body.size() > std::numeric_limits<uInt>::max() / 2) return fail("body too large to store");
  z_stream zs{};
  if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindow, kMemLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return fail("cannot start a gzip stream");
  }
  std::string out(deflateBound(&zs, static_cast<uLong>(body.size())), '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(body.data()));
  zs.avail_in = static_cast<uInt>(body.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zs, Z_FINISH);
  const std::string why = rc == Z_STREAM_END ? std::string() : zlibText(zs, rc);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (!why.empty()) return fail("gzip: " + why);
  return out;
}

struct GunzipReader::Stream {
  z_stream zs{};
  bool ready = false;

  Stream() { ready = inflateInit2(&zs, kGzipWindow) == Z_OK; }
  ~Stream() {
    if (ready) inflateEnd(&zs);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};

GunzipReader::GunzipReader() : stream_(std::make_unique<Stream>()) {}
GunzipReader::~GunzipReader() = default;
GunzipReader::GunzipReader(GunzipReader&&) noexcept = default;
GunzipReader& GunzipReader::operator=(GunzipReader&&) noexcept = default;

Result<std::string> GunzipReader::read(std::string_view gz, std::size_t bytes) {
  if (!stream_ || !stream_->ready) return fail("cannot start a gzip reader");
  if (gz.size() > std::numeric_limits<uInt>::max() || bytes >= std::numeric_limits<uInt>::max()) {
    return fail("gzip member too large");
  }
  z_stream& zs = stream_->zs;
  if (inflateReset(&zs) != Z_OK) return fail("cannot reset the gzip reader");
  // One byte of room beyond the recorded size tells a longer body from one of exactly that size.
  std::string body(bytes + 1, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  zs.avail_in = static_cast<uInt>(gz.size());
  zs.next_out = reinterpret_cast<Bytef*>(body.data());
  zs.avail_out = static_cast<uInt>(body.size());
  const int rc = inflate(&zs, Z_FINISH);
  if (rc == Z_STREAM_END) {
    if (zs.total_out > bytes) {
      return fail("inflates beyond the " + std::to_string(bytes) + " bytes recorded");
    }
    if (zs.total_out != bytes) {
      return fail("inflates to " + std::to_string(zs.total_out) + " bytes, not the " +
                  std::to_string(bytes) + " recorded");
    }
    if (zs.avail_in != 0) return fail("bytes after the gzip member");
    body.resize(bytes);
    return body;
  }
  if (zs.avail_out == 0)
    return fail("inflates beyond the " + std::to_string(bytes) + " bytes recorded");
  if (rc == Z_BUF_ERROR) return fail("gzip member cut short");
  return fail("damaged gzip member: " + zlibText(zs, rc));
}

}  // namespace fennick::snapshot

// gzip members of snapshot bodies: one zlib deflate per stored body. A body is read back by
// libdeflate in one call straight into its final buffer; a member it does not take whole and
// exactly (any failure, another size, bytes after it, a header with optional fields) is read
// again by zlib's inflate, which gives every error its text. Each decoder is released by its
// owner's destructor.
#include "snapshot/gzip_body.hpp"

#include <libdeflate.h>
#include <zlib.h>

#include <limits>
#include <optional>
#include <utility>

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
  libdeflate_decompressor* quick = nullptr;

  Stream() : quick(libdeflate_alloc_decompressor()) {
    ready = inflateInit2(&zs, kGzipWindow) == Z_OK;
  }
  ~Stream() {
    if (ready) inflateEnd(&zs);
    libdeflate_free_decompressor(quick);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;
};

namespace {

constexpr std::size_t kPlainHeaderFlagsAt = 3;  // FLG: 0 for a member without optional fields

// The body when libdeflate inflates `gz` to exactly `bytes` bytes, its CRC-32 and length checked,
// with nothing after the member; else nullopt. Only members without optional header fields are
// tried (zlib checks a header CRC that libdeflate skips).
std::optional<std::string> quickRead(libdeflate_decompressor* d, std::string_view gz,
                                     std::size_t bytes) {
  if (d == nullptr || gz.size() <= kPlainHeaderFlagsAt || gz[kPlainHeaderFlagsAt] != 0) {
    return std::nullopt;
  }
  std::string body;
  bool good = false;
  body.resize_and_overwrite(bytes, [&](char* out, std::size_t room) {
    std::size_t in = 0;
    std::size_t got = 0;
    good = libdeflate_gzip_decompress_ex(d, gz.data(), gz.size(), out, room, &in, &got) ==
               LIBDEFLATE_SUCCESS &&
           got == room && in == gz.size();
    return good ? room : 0;
  });
  if (!good) return std::nullopt;
  return body;
}

}  // namespace

GunzipReader::GunzipReader() : stream_(std::make_unique<Stream>()) {}
GunzipReader::~GunzipReader() = default;
GunzipReader::GunzipReader(GunzipReader&&) noexcept = default;
GunzipReader& GunzipReader::operator=(GunzipReader&&) noexcept = default;

Result<std::string> GunzipReader::read(std::string_view gz, std::size_t bytes) {
  if (!stream_ || !stream_->ready) return fail("cannot start a gzip reader");
  if (gz.size() > std::numeric_limits<uInt>::max() || bytes >= std::numeric_limits<uInt>::max()) {
    return fail("gzip member too large");
  }
  if (auto body = quickRead(stream_->quick, gz, bytes)) return std::move(*body);
  return readWithZlib(gz, bytes);
}

Result<std::string> GunzipReader::readWithZlib(std::string_view gz, std::size_t bytes) {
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

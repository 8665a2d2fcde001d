// gzip compression of a response body, for the exchanges that tests and benchmarks run
// fennick against when they serve compressed bodies.
#include "support/gzip_text.hpp"
#include "base/error.hpp"

#include <httplib.h>

namespace fennick::testing {

Result<std::string> gzipText(const std::string& body) {
  httplib::detail::gzip_compressor gz;
  std::string out;
  const bool ok =
      gz.compress(body.data(), body.size(), /*last=*/true, [&out](const char* data, std::size_t n) {
        out.append(data, n);
        return true;
      });
  if (!ok) return fail(std::string("gzip compression failed"));
  return out;
}

}  // namespace fennick::testing

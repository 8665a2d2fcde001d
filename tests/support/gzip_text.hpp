// gzip compression of a response body, for the exchanges that tests and benchmarks run
// fennick against when they serve compressed bodies.
#pragma once

#include <expected>
#include <string>
#include "base/error.hpp"

namespace fennick::testing {

// `body` as one gzip member; an error text if the compressor fails.
Result<std::string> gzipText(const std::string& body);

}  // namespace fennick::testing

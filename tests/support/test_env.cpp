// An environment for tests: fixed clocks, recorded pauses, captured output and a chosen exchange.
#include "support/test_env.hpp"

namespace fennick::testing {
namespace {

// Flushes first so that buffered text is in the file, then reads it from the start. The position
// is saved before the rewind and put back afterwards, so a test can look at the output midway and
// later writes still go after what is there.
std::string contents(std::FILE* f) {
  std::fflush(f);
  std::string text;
  const long at = std::ftell(f);
  std::rewind(f);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fseek(f, at, SEEK_SET);
  return text;
}

}  // namespace

// A tmpfile() stream has no name to clean up: closing it in the destructor deletes the file.
TestEnv::TestEnv(Transport* exchange)
    : exchange_(exchange), out_(std::tmpfile()), err_(std::tmpfile()) {}

TestEnv::~TestEnv() {
  std::fclose(out_);
  std::fclose(err_);
}

int TestEnv::stdoutFd() {
  return fileno(out_);
}

int TestEnv::stderrFd() {
  return fileno(err_);
}

std::vector<std::int64_t> TestEnv::pauses() const {
  std::vector<std::int64_t> out;
  for (auto d : pauses_) out.push_back(d.count());
  return out;
}

std::string TestEnv::out() const {
  return contents(out_);
}

std::string TestEnv::err() const {
  return contents(err_);
}

}  // namespace fennick::testing

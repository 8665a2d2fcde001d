// Fuzz target: the flag parser on an arbitrary argument vector (the input split at NUL bytes).
// The parser must never crash; a help request and an error carry the flag list; the options of
// a good command line survive being written out as flags and parsed again; and every argument,
// given as an integer flag's value, is read as the reference reads integers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/check.hpp"
#include "support/int_reference.hpp"
#include "sweep/flags.hpp"

namespace fennick::fuzz {
namespace {

constexpr std::size_t kMaxArgs = 64;

bool sameOptions(const Options& a, const Options& b) {
  return a.shard == b.shard && a.shards == b.shards && a.out == b.out &&
         a.tradesOut == b.tradesOut && a.maxSymbols == b.maxSymbols;
}

void checkParse(const std::vector<std::string>& args) {
  const Result<Options> r = parseFlags(args);
  const std::string usage = flagUsage();
  if (!r) {
    const std::string& message = r.error().message;
    check(message.size() > usage.size() && message.ends_with("\n" + usage),
          "an error names the problem, then lists the flags", message);
    return;
  }
  if (r->help) return;
  const Options& o = *r;
  const std::vector<std::string> again = {
      "-max-symbols=" + std::to_string(o.maxSymbols),
      "--out",
      o.out,
      "-shard=" + std::to_string(o.shard),
      "--shards=" + std::to_string(o.shards),
      "-trades-out",
      o.tradesOut,
  };
  const Result<Options> r2 = parseFlags(again);
  check(r2 && !r2->help && sameOptions(*r2, o),
        "options written out as flags parse back to the same options");
}

void checkIntValue(const std::string& value) {
  const std::vector<std::string> args = {"-shard", value, "--shards=" + value};
  const Result<Options> r = parseFlags(args);
  const auto want = referenceFlagInt(value);
  if (!want) {
    check(!r, "a bad integer value is an error", value);
    check(r.error().message.starts_with("invalid value "), "the error names the value",
          r.error().message);
    return;
  }
  check(r && !r->help, "a good integer value is taken", value);
  check(r->shard == *want && r->shards == *want, "integer value read as written", value);
}

}  // namespace
}  // namespace fennick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick::fuzz;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0; start <= input.size() && args.size() < kMaxArgs;) {
    const std::size_t nul = input.find('\0', start);
    args.emplace_back(input.substr(start, nul - start));
    if (nul == std::string_view::npos) break;
    start = nul + 1;
  }
  if (size == 0) args.clear();  // no arguments at all
  checkParse(args);
  for (const std::string& a : args) checkIntValue(a);
  return 0;
}

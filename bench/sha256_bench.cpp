// SHA-256 over body-sized texts: libcrypto's (what the snapshot library uses) against a plainly
// written one, on a 31 KB body and on 8 KB. Both are checked against a FIPS 180-2 vector first.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "sha256_plain.hpp"
#include "snapshot/sha256.hpp"

namespace fennick {
namespace {

// Text of the size of a 300-candle body; what it says does not matter to a digest.
const std::string& body() {
  static const std::string b = [] {
    std::string t;
    for (unsigned i = 0; t.size() < 32 * 1024; ++i) t += std::to_string(i * 2654435761u) + ",";
    return t;
  }();
  return b;
}

// The digests of "abc" must match FIPS 180-2, or the figures mean nothing.
void checkVectors() {
  const char* want = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
  if (snapshot::digestHex(snapshot::sha256("abc")) != want ||
      snapshot::digestHex(bench::plainSha256("abc")) != want) {
    std::fputs("sha256_bench: a digest of \"abc\" is wrong\n", stderr);
    std::abort();
  }
}

void BM_Sha256Libcrypto(benchmark::State& state) {
  checkVectors();
  const std::string data = body().substr(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(snapshot::sha256(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256Libcrypto)->Arg(8192)->Arg(31 * 1024);

void BM_Sha256Plain(benchmark::State& state) {
  checkVectors();
  const std::string data = body().substr(0, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(bench::plainSha256(data));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256Plain)->Arg(8192)->Arg(31 * 1024);

}  // namespace
}  // namespace fennick

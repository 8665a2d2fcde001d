// Fuzz target: decoding an instrument-list body. The decoder must never crash, must agree with
// a plain reference decoding of the same body, must end deep or broken bodies in an error, and
// must take memory in proportion to the body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "market/envelope_decode.hpp"
#include "market/instrument.hpp"
#include "support/check.hpp"
#include "support/decode_compare.hpp"
#include "support/heap_use.hpp"

namespace fennick::fuzz {
namespace {

// A decoded record may hold a bounded multiple of the body: the cheapest entry, "{}", costs an
// instrument of four texts (128 bytes) for 3 body bytes, and the list may keep as much room again
// for growth.
constexpr std::size_t kHeapPerBodyByte = 96;
}  // namespace
}  // namespace fennick::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace fennick;
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  // A record left over from an earlier attempt, as the download's retries see it.
  market::InstrumentResp resp{"old-code", "old-msg", {{"OLD-USDT-SWAP", "live", "USDT", "linear"}}};
  if (fuzz::decodeAndCompare(body, resp, market::decodeInstrumentResp))
    fuzz::checkHeapUse<market::InstrumentResp>(body, market::decodeInstrumentResp,
                                               fuzz::kHeapPerBodyByte);
  // The same body again into what it left: decoding is repeatable.
  fuzz::decodeAndCompare(body, resp, market::decodeInstrumentResp);
  return 0;
}

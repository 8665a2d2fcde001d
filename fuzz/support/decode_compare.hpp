// Runs an envelope decoder and the reference on the same body from the same starting record
// and checks that they agree: both fail, or both succeed with equal records. A body nested
// deeper than the decoders' cap anywhere in its first value must fail.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "market/envelope_decode.hpp"
#include "market/json_repair.hpp"
#include "support/check.hpp"
#include "support/envelope_reference.hpp"
#include "support/json_repair_reference.hpp"
#include "support/json_tree.hpp"

namespace fennick::fuzz {

// Returns whether the decoding succeeded. `dst` holds the decoder's record afterwards.
template <class Resp, class Decode>
bool decodeAndCompare(std::string_view body, Resp& dst, Decode decode) {
  Resp want = dst;
  const Result<void> decoded = decode(body, dst);
  // The decoders repair texts first; the reference repairs them its own way.
  const std::optional<std::string> repaired = market::repairJsonStrings(body);
  const std::string reference = referenceRepair(body);
  check(repaired.value_or(std::string(body)) == reference,
        "texts are repaired as the reference repairs them", reference);
  const auto tree = readFirstValue(reference, market::kMaxJsonDepth);
  const bool wantOk =
      std::holds_alternative<JsonNode>(tree) && referenceDecode(std::get<JsonNode>(tree), want);
  if (!decoded) {
    check(!decoded.error().message.empty(), "a decoding failure has a text");
    check(!wantOk, "decoder refuses a body that the rules accept", decoded.error().message);
    return false;
  }
  check(wantOk, "decoder accepts a body that the rules refuse");
  check(dst.Code == want.Code && dst.Msg == want.Msg, "decoded code and msg");
  check(dst.Data == want.Data, "decoded data list");
  return true;
}

}  // namespace fennick::fuzz

// The error text of an answer whose envelope's code is not "0": "okx code=%s msg=%s", each of
// the exchange's texts quoted in full when short, as every real message is, and cut otherwise,
// so that one hostile answer cannot swell every row, trade file and snapshot manifest that
// carries the error past what their readers take.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace fennick::market {

// The most bytes of one exchange text an error quotes (as with the body of an HTTP error status).
inline constexpr std::size_t kMaxQuotedBytes = 200;

// `text` when it holds at most kMaxQuotedBytes bytes; else its first characters that fit in
// them (never half a UTF-8 sequence) followed by "...(cut from N bytes)".
std::string quotedExchangeText(std::string_view text);

// "okx code=<code> msg=<msg>", both quoted as above.
std::string okxCodeError(std::string_view code, std::string_view msg);

}  // namespace fennick::market

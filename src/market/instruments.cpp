// GET of a JSON document with retries, and the exchange's swap instrument list built on it.
// One destination record serves every attempt and is not cleared between them.
#include "market/instruments.hpp"

#include <fmt/format.h>

#include "market/envelope_decode.hpp"
#include "market/exchange_error.hpp"

namespace fennick::market {

Result<void> getJSON(Env& env, const std::string& url, const BodyDecoder& decode) {
  GetOptions opts;
  opts.deadline = kJsonAttemptDeadline;
  opts.errorBodyLimit = kJsonErrorBodyBytes;
  opts.maxBodyBytes = kMaxInstrumentBodyBytes;

  Result<void> last;
  for (int attempt = 1; attempt <= kJsonAttempts; ++attempt) {
    auto got = env.exchange().get(url, opts);
    if (!got) {
      last = std::unexpected(std::move(got.error()));
    } else if (got->status >= 200 && got->status <= 299) {
      last = decode(got->body);
      if (last) return last;
    } else {
      last = fail(fmt::format("http {} {}", got->status, got->body));
    }
    env.sleep(attempt * kJsonPauseStep);
  }
  return last;
}

Result<std::vector<Instrument>> fetchInstruments(Env& env, std::string_view base) {
  InstrumentResp resp;
  auto got = getJSON(env, std::string(base) + kInstrumentsPath,
                     [&resp](std::string_view body) { return decodeInstrumentResp(body, resp); });
  if (!got) return std::unexpected(std::move(got.error()));
  if (resp.Code != "0") return fail(okxCodeError(resp.Code, resp.Msg));
  return std::move(resp.Data);
}

}  // namespace fennick::market

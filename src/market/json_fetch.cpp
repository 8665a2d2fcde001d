// GET of a JSON document with retries, and the exchange's swap instrument list built on it.
// Pauses go through the Sleeper passed in.
#include "market/json_fetch.hpp"

#include <fmt/format.h>

#include "market/attempt_pause.hpp"
#include "market/envelope_decode.hpp"
#include "market/http_client.hpp"

namespace fennick::market {

std::optional<std::string> getJSONWith(const std::string& url, const BodyDecoder& decode,
                                       const Sleeper& sleep) {
  // No overall time-out of its own: each attempt's deadline bounds the whole attempt.
  HttpClient client;
  GetOptions opts;
  opts.deadline = kJsonAttemptDeadline;
  opts.errorBodyLimit = kJsonErrorBodyBytes;

  std::optional<std::string> lastErr;
  for (int attempt = 1; attempt <= kJsonAttempts; ++attempt) {
    auto got = client.get(url, opts);
    if (!got) {
      lastErr = std::move(got.error());
    } else if (got->status >= 200 && got->status <= 299) {
      lastErr = decode(got->body);
      if (!lastErr) return std::nullopt;
    } else {
      lastErr = fmt::format("http {} {}", got->status, got->body);
    }
    pauseFor(sleep, attempt * kJsonPauseStep);
  }
  return lastErr;
}

std::optional<std::string> getJSON(const std::string& url, InstrumentResp& dst,
                                   const Sleeper& sleep) {
  return getJSONWith(
      url, [&dst](std::string_view body) { return decodeInstrumentResp(body, dst); }, sleep);
}

std::expected<std::vector<Instrument>, std::string> fetchInstruments(const std::string& base,
                                                                     const Sleeper& sleep) {
  InstrumentResp resp;
  if (auto err = getJSON(base + kInstrumentsPath, resp, sleep)) return std::unexpected(*err);
  if (resp.Code != "0") {
    return std::unexpected(fmt::format("okx code={} msg={}", resp.Code, resp.Msg));
  }
  return std::move(resp.Data);
}

}  // namespace fennick::market

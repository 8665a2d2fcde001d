// GET of a JSON document with retries, and the exchange's swap instrument list built on it.
// Requests go to the environment's exchange; pauses through its sleep.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/env.hpp"
#include "market/endpoints.hpp"
#include "market/instrument.hpp"

namespace fennick::market {

inline constexpr int kJsonAttempts = 3;
inline constexpr std::chrono::milliseconds kJsonAttemptDeadline{35000};
inline constexpr std::chrono::milliseconds kJsonPauseStep{700};  // pause n × step after attempt n
inline constexpr std::size_t kJsonErrorBodyBytes = 200;

// Decodes a body into the caller's record.
using BodyDecoder = std::function<Result<void>(std::string_view body)>;

// GETs `url` up to three times, each attempt bounded by its own 35 s deadline, and decodes the
// body of a 2xx response with `decode`. A transport failure, a status outside 200..299
// ("http %d %s" with at most 200 body bytes) and a failed decoding are retried alike, with a
// pause of n × 0.7 s after failed attempt n, the last included. Returns the last attempt's
// failure, or success once a body decodes.
Result<void> getJSON(Env& env, const std::string& url, const BodyDecoder& decode);

// The swap instruments from `base` + "/api/v5/public/instruments?instType=SWAP". A code other
// than exactly "0" is the error "okx code=%s msg=%s", returned at once.
Result<std::vector<Instrument>> fetchInstruments(Env& env, std::string_view base);

}  // namespace fennick::market

// GET of a JSON document with retries, and the exchange's swap instrument list built on it.
// Pauses go through the Sleeper passed in.
#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "market/instrument.hpp"
#include "pause.hpp"

namespace fennick::market {

inline constexpr int kJsonAttempts = 3;
inline constexpr std::chrono::milliseconds kJsonAttemptDeadline{35000};
inline constexpr std::chrono::milliseconds kJsonPauseStep{700};  // pause n × step after attempt n
inline constexpr std::size_t kJsonErrorBodyBytes = 200;
inline constexpr const char* kInstrumentsPath = "/api/v5/public/instruments?instType=SWAP";

// Decodes a body into the caller's record; the result is the decoding failure, if any.
using BodyDecoder = std::function<std::optional<std::string>(std::string_view body)>;

// GETs `url` up to three times, each attempt bounded by its own 35 s deadline, and decodes the
// body of a 2xx response with `decode`. A transport failure, a status outside 200..299
// ("http %d %s" with at most 200 body bytes) and a failed decoding are retried alike, with a
// pause of n × 0.7 s after failed attempt n, the last included. Returns the last attempt's
// failure, or nullopt once a body decodes.
std::optional<std::string> getJSONWith(const std::string& url, const BodyDecoder& decode,
                                       const Sleeper& sleep);

// getJSON with the instrument list envelope as destination; one record serves all attempts.
std::optional<std::string> getJSON(const std::string& url, InstrumentResp& dst,
                                   const Sleeper& sleep);

// The swap instruments from `base` + "/api/v5/public/instruments?instType=SWAP". A code other
// than exactly "0" is the error "okx code=%s msg=%s", returned at once.
std::expected<std::vector<Instrument>, std::string> fetchInstruments(const std::string& base,
                                                                     const Sleeper& sleep);

}  // namespace fennick::market

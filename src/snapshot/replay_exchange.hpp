// The replaying transport: the exchange as a snapshot recorded it. The n-th request to an
// address gets the n-th answer recorded for it, response or transport error, so the download
// code above retries, decodes and fails exactly as it did in the recording run.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>

#include "base/env.hpp"
#include "snapshot/snapshot.hpp"

namespace fennick::snapshot {

class ReplayExchange : public Transport {
 public:
  // `snapshot` must outlive the transport.
  explicit ReplayExchange(Snapshot& snapshot) : snap_(snapshot) {}

  // The next recorded answer for `url`. An address without one answers the transport error
  // `GET "<url>": the snapshot holds no answer for instrument <id> at bar <bar>` (or "for the
  // instrument list", or "no further answer" once the recorded ones are used up). A body
  // larger than options.maxBodyBytes fails as the live client fails it. A body that cannot be
  // read back whole and unchanged is an error and is kept as fatal().
  Result<HttpResponse> get(const std::string& url, const GetOptions& options) override;

  // Whether every recorded body for `url` is present as a regular file (nothing is read); the
  // error names the first one missing.
  Result<void> checkPresent(const std::string& url);

  // The first recorded body that was missing or damaged: the replay cannot be trusted after it.
  const std::optional<Error>& fatal() const { return fatal_; }

 private:
  Snapshot& snap_;
  std::unordered_map<std::string, std::size_t> used_;  // answers handed out per address
  std::optional<Error> fatal_;
};

}  // namespace fennick::snapshot

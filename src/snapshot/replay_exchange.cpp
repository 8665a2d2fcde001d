// The replaying transport: recorded answers handed out in order per address, bodies read and
// checked as they are asked for.
#include "snapshot/replay_exchange.hpp"

#include <fmt/format.h>

namespace fennick::snapshot {
namespace {

std::string whatIsAsked(const RequestAddress& a) {
  switch (a.kind) {
    case RequestKind::Instruments:
      return "the instrument list";
    case RequestKind::Candles:
      return "instrument " + a.instId + " at bar " + a.bar;
    case RequestKind::Other:
      break;
  }
  return "this address";
}

}  // namespace

Result<HttpResponse> ReplayExchange::get(const std::string& url, const GetOptions& options) {
  auto failed = [&url](std::string_view reason) {
    return fail(fmt::format("GET \"{}\": {}", url, reason));
  };
  if (fatal_) return failed(fatal_->message);
  const std::span<const std::size_t> answers = snap_.answersFor(url);
  // Only an address the snapshot answers gets a count, so asking for any number of others
  // costs nothing.
  const auto counted = used_.find(url);
  const std::size_t used = counted == used_.end() ? 0 : counted->second;
  if (used >= answers.size()) {
    const std::string what = whatIsAsked(classifyAddress(url, snap_.manifest().restBase));
    return failed((used == 0 ? "the snapshot holds no answer for "
                             : "the snapshot holds no further answer for ") +
                  what);
  }
  const Entry& e = snap_.entries()[answers[used]];
  if (counted == used_.end()) {
    used_.emplace(url, 1);
  } else {
    ++counted->second;
  }
  if (!e.isResponse()) return fail(e.error);
  if (e.bytes > options.maxBodyBytes) {
    return failed(fmt::format("response body larger than {} bytes", options.maxBodyBytes));
  }
  auto body = snap_.readBody(e);
  if (!body) {
    fatal_ = body.error();
    return failed(fatal_->message);
  }
  return HttpResponse{static_cast<long>(e.status), std::move(*body)};
}

Result<void> ReplayExchange::checkPresent(const std::string& url) {
  for (std::size_t i : snap_.answersFor(url)) {
    if (auto present = snap_.checkPresent(snap_.entries()[i]); !present) return present;
  }
  return {};
}

}  // namespace fennick::snapshot

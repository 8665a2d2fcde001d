// Paging back through the exchange's candles: page requests with their attempts and busy waits,
// the confirmed rows kept once by open time, and the window of days cut from them.
#include "market/history.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "market/candle_parse.hpp"
#include "market/candles.hpp"
#include "market/envelope_decode.hpp"
#include "market/exchange_error.hpp"

namespace fennick::market {
namespace {

constexpr std::int64_t kMinTime = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxTime = std::numeric_limits<std::int64_t>::max();
// The decoder keeps only a row's first nine elements, so this is the last index a row can have. A
// row too short to hold it counts as confirmed.
constexpr std::size_t kConfirmIndex = 8;
constexpr std::string_view kBusyCode = "50011";

}  // namespace

std::int64_t windowStart(std::int64_t newest, int days) {
  const std::int64_t span = std::int64_t{days} * kDayMs;
  // Testing against kMinTime + span avoids the subtraction that could overflow for a very small
  // `newest`.
  if (newest < kMinTime + span) return kMinTime;
  return newest - span;
}

std::string historyUrl(std::string_view base, std::string_view inst, std::string_view bar,
                       std::int64_t after, int limit) {
  return fmt::format("{}{}?instId={}&bar={}&after={}&limit={}", base, kHistoryCandlesPath,
                     queryEscape(inst), queryEscape(bar), after, limit);
}

int maxHistoryPages(int days, std::int64_t barMs) {
  const std::int64_t bars = std::int64_t{days} * kDayMs / std::max<std::int64_t>(barMs, 1);
  // For 30 days of one-hour bars: 720 bars, 720 / 100 + 1 = 8 pages, doubled plus 10 gives 26.
  return static_cast<int>(std::min<std::int64_t>((bars / 100 + 1) * 2 + 10, 1'000'000));
}

HistoryPager::HistoryPager(Env& env, std::string_view base, std::string_view inst,
                           std::string_view bar, int maxPages, PageSink* sink)
    : env_(env),
      base_(base),
      inst_(inst),
      bar_(bar),
      maxPages_(maxPages),
      sink_(sink),
      oldest_(kMaxTime) {}

Result<void> HistoryPager::fetchLatest() {
  auto got =
      fetchPage(candlesUrl(base_, inst_, bar_, kHistoryPageLimit), "latest candles", kMinTime);
  if (!got) return std::unexpected(std::move(got.error()));
  return {};
}

Result<bool> HistoryPager::pageBack(std::int64_t from, std::int64_t bound, std::int64_t floor) {
  std::int64_t after = from;
  while (after > bound) {
    // The count covers the pager's whole life, fetchLatest and earlier pageBack calls included,
    // not just this loop.
    if (pages_ >= maxPages_) return true;  // an exchange that never stops sending a little more
    // Read before the request, because fetchPage lowers oldest_ itself.
    const std::int64_t before = oldest_;
    auto got = fetchPage(historyUrl(base_, inst_, bar_, after, kHistoryPageLimit),
                         fmt::format("after {}", after), floor);
    if (!got) return std::unexpected(std::move(got.error()));
    // Nothing more, or nothing older: the exchange has no more to give.
    if (*got == 0 || oldest_ >= std::min(before, after)) return true;
    // Strictly smaller than the last `after`, thanks to the check above, so the loop cannot ask
    // for the same page twice.
    after = oldest_;
  }
  return false;
}

Result<std::size_t> HistoryPager::fetchPage(const std::string& url, std::string_view what,
                                            std::int64_t floor) {
  ++pages_;
  GetOptions opts;
  opts.maxBodyBytes = kMaxCandleBodyBytes;
  CandleResp resp;
  Error last;
  std::chrono::milliseconds busyPause = kBusyFirstPause;
  std::chrono::milliseconds busyWaited{0};
  // The step is at the bottom of the body, so that a busy wait can repeat the request under the
  // same attempt number.
  for (int attempt = 1; attempt <= kCandleAttempts;) {
    bool busy = false;
    auto got = env_.exchange().get(url, opts);
    if (!got) {
      last = std::move(got.error());
    } else if (auto decoded = decodeCandleResp(got->body, resp); !decoded) {
      last = std::move(decoded.error());
      // A 429 may carry a body that is not the exchange's JSON; it still counts as busy.
      busy = got->status == 429;
    } else if (resp.Code == "0") {
      std::size_t parsed = 0;
      for (const CandleRow& row : resp.Data) {
        if (row.size() < kMinCandleRowLength) continue;
        const auto c = parseCandle(std::span<const std::string>(row.data(), kMinCandleRowLength));
        if (!c) continue;
        ++parsed;
        // Lowered before the confirm and floor checks, so that paging moves back even when a
        // page's rows are all left out.
        oldest_ = std::min(oldest_, c->OpenTime);
        if (row.size() > kConfirmIndex && row[kConfirmIndex] == "0") continue;  // still changing
        if (c->OpenTime <= floor) continue;
        // The first row seen for an open time stays. With a sink the map is emptied after each
        // page, so repeats are caught only within one page.
        rows_.try_emplace(c->OpenTime, CandleText{{row[1], row[2], row[3], row[4], row[5]}});
        newestKept_ = std::max(newestKept_.value_or(kMinTime), c->OpenTime);
        oldestKept_ = std::min(oldestKept_.value_or(kMaxTime), c->OpenTime);
      }
      if (sink_ != nullptr) {
        auto put = sink_->put(rows_);
        rows_.clear();
        if (!put) {
          // Copied here before the next line moves the error out. A sink failure returns at once,
          // without another attempt.
          sinkFailure_ = put.error();
          return std::unexpected(std::move(put.error()));
        }
      }
      return parsed;
    } else {
      last = Error{okxCodeError(resp.Code, resp.Msg)};
      busy = got->status == 429 || resp.Code == kBusyCode;
    }
    // Waits run 1, 2, 4, then 8 s each. After nine of them 55 s are spent, and another 8 would
    // pass 60, so further busy answers use up attempts.
    if (busy && busyWaited + busyPause <= kBusyMostPerPage) {
      env_.sleep(busyPause);  // waited out; the attempt is not used up
      busyWaited += busyPause;
      busyPause = std::min(busyPause * 2, kBusyLongestPause);
      continue;
    }
    env_.sleep(attempt * kCandlePauseStep);
    ++attempt;
  }
  return fail(fmt::format("history page {} ({}): {}", pages_, what, last.message));
}

}  // namespace fennick::market

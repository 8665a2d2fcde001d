// Months of candles for one instrument and bar: the newest candles, then pages of older ones
// from the history endpoint, kept once per open time as the exchange wrote them. Only confirmed
// candles are kept (a "confirm" of "0" still changes). Every page follows the download's attempt
// rules; an answer saying the exchange is busy (status 429 or code "50011") is waited out
// instead of using up an attempt.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/env.hpp"
#include "market/candle_series.hpp"

namespace fennick::market {

inline constexpr std::int64_t kDayMs = 86'400'000;
inline constexpr int kMaxHistoryDays = 3650;
inline constexpr int kHistoryPageLimit = 300;  // asked for; the exchange may send 100
inline constexpr std::chrono::milliseconds kBusyFirstPause{1000};
inline constexpr std::chrono::milliseconds kBusyLongestPause{8000};
inline constexpr std::chrono::milliseconds kBusyMostPerPage{60000};

// One confirmed candle as the exchange wrote it: its open time and the texts of open, high,
// low, close and volume, so that reading them again gives the same doubles.
struct CandleText {
  std::array<std::string, 5> values;
  bool operator==(const CandleText&) const = default;
};
using CandleTexts = std::map<std::int64_t, CandleText>;  // by open time

// The oldest open time inside a window of `days` days that ends with `newest`: the window holds
// every open time greater than the result. Saturates instead of overflowing.
std::int64_t windowStart(std::int64_t newest, int days);

// "<base>/api/v5/market/history-candles?instId=…&bar=…&after=…&limit=…"
std::string historyUrl(std::string_view base, std::string_view inst, std::string_view bar,
                       std::int64_t after, int limit);

// Where a pager puts each page's rows as they arrive, so that a long series never sits in
// memory whole.
class PageSink {
 public:
  virtual ~PageSink() = default;
  virtual Result<void> put(const CandleTexts& rows) = 0;
};

// The pages of one series, asked for one after the other. The error of a page that fails after
// its attempts names it: "history page N (latest candles): …" or "history page N (after T): …".
class HistoryPager {
 public:
  // With a sink, each page's rows go there and rows() stays empty; a sink that fails ends the
  // page with that failure, also kept in sinkFailure().
  HistoryPager(Env& env, std::string_view base, std::string_view inst, std::string_view bar,
               int maxPages, PageSink* sink = nullptr);

  // Page 1: the newest candles (the usual candles request, limit 300).
  Result<void> fetchLatest();
  // Asks for pages older than `from` while the oldest open time they brought lies after
  // `bound`. True when it stopped early because the exchange had no more: a page came back
  // empty or brought nothing older. Rows at or before `floor` are not kept.
  Result<bool> pageBack(std::int64_t from, std::int64_t bound, std::int64_t floor);

  // The confirmed rows gathered so far; the caller may take them.
  CandleTexts& rows() { return rows_; }
  // The oldest open time any page brought (confirmed or not); INT64_MAX before any row.
  std::int64_t oldestSeen() const { return oldest_; }
  int pages() const { return pages_; }
  // The newest and oldest open times of the confirmed rows kept so far; empty before any.
  std::optional<std::int64_t> newestKept() const { return newestKept_; }
  std::optional<std::int64_t> oldestKept() const { return oldestKept_; }
  const std::optional<Error>& sinkFailure() const { return sinkFailure_; }

 private:
  // Sends one page with the attempt rules; adds its rows and returns how many parsed.
  Result<std::size_t> fetchPage(const std::string& url, std::string_view what, std::int64_t floor);

  Env& env_;
  std::string base_;
  std::string inst_;
  std::string bar_;
  int maxPages_;
  PageSink* sink_;
  CandleTexts rows_;
  std::int64_t oldest_;
  std::optional<std::int64_t> newestKept_;
  std::optional<std::int64_t> oldestKept_;
  std::optional<Error> sinkFailure_;
  int pages_ = 0;
};

// Pages enough for `days` of bars of `barMs` at 100 rows a page, twice over, and some: the end
// of paging on an exchange that keeps sending a little older each time.
int maxHistoryPages(int days, std::int64_t barMs);

}  // namespace fennick::market

// The three ways a series is made: one download, paging back through the exchange (with or
// without topping up a store), and reading the store alone.
#include "sweep/series_source.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "market/candles.hpp"
#include "market/history.hpp"

namespace fennick {
namespace {

constexpr std::int64_t kNoTime = std::numeric_limits<std::int64_t>::min();

class Latest : public SeriesSource {
 public:
  explicit Latest(std::string base) : base_(std::move(base)) {}
  market::CandleResult series(Env& env, std::string_view symbol, const IntervalBar& iv) override {
    return market::fetchOKXCandles(env, base_, symbol, iv.bar, kCandleLimit);
  }

 private:
  std::string base_;
};

class History : public SeriesSource {
 public:
  History(std::string base, int days, store::CandleStore* store)
      : base_(std::move(base)), days_(days), store_(store) {}

  market::CandleResult series(Env& env, std::string_view symbol, const IntervalBar& iv) override {
    std::optional<store::SeriesSpan> kept;
    if (store_ != nullptr) {
      auto got = store_->span(symbol, iv.bar);
      if (!got) return stop(std::move(got.error()));
      kept = *got;
    }
    market::HistoryPager pager(env, base_, symbol, iv.bar, market::maxHistoryPages(days_, iv.ms));
    if (auto latest = pager.fetchLatest(); !latest) return {{}, std::move(latest.error())};

    std::int64_t newest = pager.rows().empty() ? kNoTime : pager.rows().rbegin()->first;
    if (kept) newest = std::max(newest, kept->newest);
    if (newest == kNoTime) return market::windowSeries({}, days_);  // "candles too few: 0"
    const std::int64_t start = market::windowStart(newest, days_);

    // Back to the store's newest candle (or over the whole window without one), then, while
    // the window reaches past the store's oldest candle and the exchange had more, beyond it.
    // A store keeps the older rows a page brought too, so that its oldest candle tells
    // whether the window was covered.
    const std::int64_t bound = kept ? std::max(start, kept->newest) : start;
    const std::int64_t floor = store_ ? kNoTime : start;
    auto ranOut = pager.pageBack(pager.oldestSeen(), bound, floor);
    if (!ranOut) return {{}, std::move(ranOut.error())};
    if (store_ == nullptr) return market::windowSeries(pager.rows(), days_);

    // The pages reached the store's newest candle, or a gap is left and the stored span starts
    // again with these rows (the window did not reach back to the gap).
    const bool joined = kept && pager.oldestSeen() <= kept->newest;
    bool exhausted = *ranOut;
    if (joined) {
      exhausted = kept->exhausted;
      if (kept->oldest > start && !kept->exhausted) {
        auto older = pager.pageBack(kept->oldest, start, floor);
        if (!older) return {{}, std::move(older.error())};
        exhausted = *older;
      }
    }
    market::CandleTexts& rows = pager.rows();
    if (!rows.empty()) {
      const std::int64_t from =
          joined ? std::min(kept->oldest, rows.begin()->first) : rows.begin()->first;
      if (auto added = store_->add(symbol, iv.bar, rows, from, exhausted); !added) {
        return stop(std::move(added.error()));
      }
      rows.clear();
    }
    auto window = store_->windowSeries(symbol, iv.bar, days_);
    if (!window) return stop(std::move(window.error()));
    return std::move(*window);
  }

 private:
  std::string base_;
  int days_;
  store::CandleStore* store_;
};

class Stored : public SeriesSource {
 public:
  Stored(int days, store::CandleStore& store) : days_(days), store_(store) {}

  market::CandleResult series(Env& /*env*/, std::string_view symbol,
                              const IntervalBar& iv) override {
    auto kept = store_.span(symbol, iv.bar);
    if (!kept) return stop(std::move(kept.error()));
    if (!*kept) {
      return {{},
              Error{fmt::format("the store holds no candles for {} at bar {}", symbol, iv.bar)}};
    }
    auto window = store_.windowSeries(symbol, iv.bar, days_);
    if (!window) return stop(std::move(window.error()));
    return std::move(*window);
  }

 private:
  int days_;
  store::CandleStore& store_;
};

}  // namespace

std::unique_ptr<SeriesSource> latestCandles(std::string restBase) {
  return std::make_unique<Latest>(std::move(restBase));
}

std::unique_ptr<SeriesSource> historyCandles(std::string restBase, int days,
                                             store::CandleStore* store) {
  return std::make_unique<History>(std::move(restBase), days, store);
}

std::unique_ptr<SeriesSource> storedCandles(int days, store::CandleStore& store) {
  return std::make_unique<Stored>(days, store);
}

}  // namespace fennick

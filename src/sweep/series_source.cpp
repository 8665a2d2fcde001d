// The three ways a series is made: one download, paging back through the exchange into a store
// (the user's, topped up, or a temporary one), and reading the store alone.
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
  SeriesRead series(Env& env, std::string_view symbol, const IntervalBar& iv) override {
    market::CandleResult got = market::fetchOKXCandles(env, base_, symbol, iv.bar, kCandleLimit);
    if (got.error) return {nullptr, std::move(got.error)};
    return {std::make_unique<market::WholeSeries>(std::move(got.candles)), std::nullopt};
  }

 private:
  std::string base_;
};

// Each page's rows go to the store's staging table.
class Staging : public market::PageSink {
 public:
  explicit Staging(store::CandleStore& store) : store_(store) {}
  Result<void> put(const market::CandleTexts& rows) override { return store_.stage(rows); }

 private:
  store::CandleStore& store_;
};

class History : public SeriesSource {
 public:
  History(std::string base, int days, store::CandleStore* store)
      : base_(std::move(base)), days_(days), store_(store) {}

  SeriesRead series(Env& env, std::string_view symbol, const IntervalBar& iv) override {
    store::CandleStore* keptIn = store_;
    if (keptIn == nullptr) {
      // Without a store of the user's, a temporary one holds this series alone.
      if (!temporary_) {
        auto made = store::CandleStore::temporary();
        if (!made) return stop(std::move(made.error()));
        temporary_.emplace(std::move(*made));
      }
      keptIn = &*temporary_;
      if (auto cleared = keptIn->clear(); !cleared) return stop(std::move(cleared.error()));
    }
    store::CandleStore& st = *keptIn;
    auto got = st.span(symbol, iv.bar);
    if (!got) return stop(std::move(got.error()));
    const std::optional<store::SeriesSpan> kept = *got;
    if (auto cleared = st.clearStaged(); !cleared) return stop(std::move(cleared.error()));

    Staging staging(st);
    market::HistoryPager pager(env, base_, symbol, iv.bar, market::maxHistoryPages(days_, iv.ms),
                               &staging);
    // A page that failed is the series' error row; a staging table that failed stops the sweep.
    auto pageFailed = [&](Error e) -> SeriesRead {
      if (pager.sinkFailure()) return stop(*pager.sinkFailure());
      return {nullptr, std::move(e)};
    };
    if (auto latest = pager.fetchLatest(); !latest) return pageFailed(std::move(latest.error()));

    std::int64_t newest = pager.newestKept().value_or(kNoTime);
    if (kept) newest = std::max(newest, kept->newest);
    if (newest == kNoTime) return {nullptr, market::tooFewCandles(0)};
    const std::int64_t start = market::windowStart(newest, days_);

    // Back to the store's newest candle (or over the whole window without one), then, while
    // the window reaches past the store's oldest candle and the exchange had more, beyond it.
    // The store keeps the older rows a page brought too, so that its oldest candle tells
    // whether the window was covered.
    const std::int64_t bound = kept ? std::max(start, kept->newest) : start;
    auto ranOut = pager.pageBack(pager.oldestSeen(), bound, kNoTime);
    if (!ranOut) return pageFailed(std::move(ranOut.error()));

    // The pages reached the store's newest candle, or a gap is left and the stored span starts
    // again with these rows (the window did not reach back to the gap).
    const bool joined = kept && pager.oldestSeen() <= kept->newest;
    bool exhausted = *ranOut;
    if (joined) {
      exhausted = kept->exhausted;
      if (kept->oldest > start && !kept->exhausted) {
        auto older = pager.pageBack(kept->oldest, start, kNoTime);
        if (!older) return pageFailed(std::move(older.error()));
        exhausted = *older;
      }
    }
    if (const auto oldest = pager.oldestKept()) {
      const std::int64_t from = joined ? std::min(kept->oldest, *oldest) : *oldest;
      if (auto added = st.commitStaged(symbol, iv.bar, from, exhausted); !added) {
        return stop(std::move(added.error()));
      }
    }
    auto window = st.windowReader(symbol, iv.bar, days_);
    if (!window) return stop(std::move(window.error()));
    return {std::move(*window), std::nullopt};
  }

 private:
  std::string base_;
  int days_;
  store::CandleStore* store_;
  std::optional<store::CandleStore> temporary_;
};

class Stored : public SeriesSource {
 public:
  Stored(int days, store::CandleStore& store) : days_(days), store_(store) {}

  SeriesRead series(Env& /*env*/, std::string_view symbol, const IntervalBar& iv) override {
    auto kept = store_.span(symbol, iv.bar);
    if (!kept) return stop(std::move(kept.error()));
    if (!*kept) {
      return {nullptr,
              Error{fmt::format("the store holds no candles for {} at bar {}", symbol, iv.bar)}};
    }
    auto window = store_.windowReader(symbol, iv.bar, days_);
    if (!window) return stop(std::move(window.error()));
    return {std::move(*window), std::nullopt};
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

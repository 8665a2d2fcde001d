// Where the sweep's candle series come from: the latest 300 candles of each series (the
// default), months of them paged back from the exchange (-history), the same kept in and
// topped up from a candle store (-store), or the store alone (-offline).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/env.hpp"
#include "format/grid.hpp"
#include "market/candle_series.hpp"
#include "store/candle_store.hpp"

namespace fennick {

// A series to read a piece at a time, or the error its row carries.
struct SeriesRead {
  std::unique_ptr<market::CandleReader> candles;  // set unless `error` is
  std::optional<Error> error;
};

class SeriesSource {
 public:
  virtual ~SeriesSource() = default;
  // One series. Its reader must be gone before the next call.
  virtual SeriesRead series(Env& env, std::string_view symbol, const IntervalBar& interval) = 0;
  // A failure of the store, after which the sweep cannot go on; else empty.
  const std::optional<Error>& fault() const { return fault_; }
  // Keeps `e` as the fault that stops the sweep: a failure while a series handed out was read
  // or simulated.
  void halt(Error e) { fault_ = std::move(e); }

 protected:
  // Keeps `e` as the fault that stops the sweep and gives it as the series' error.
  SeriesRead stop(Error e) {
    fault_ = e;
    return {nullptr, std::move(e)};
  }

 private:
  std::optional<Error> fault_;
};

// The latest 300 candles: one download per series.
std::unique_ptr<SeriesSource> latestCandles(std::string restBase);

// Every confirmed candle within `days` of the newest, paged back from the exchange, each page
// kept aside on disk as it arrives; with a store, only what the store lacks is asked for, and the
// pages go into the store in one transaction. The window is read back from the store (without
// one, from a temporary store of this process that holds one series at a time).
std::unique_ptr<SeriesSource> historyCandles(std::string restBase, int days,
                                             store::CandleStore* store);

// The window read from the store alone; a series the store lacks is an error row.
std::unique_ptr<SeriesSource> storedCandles(int days, store::CandleStore& store);

}  // namespace fennick

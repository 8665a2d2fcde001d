// The candle store: an SQLite file keeping every confirmed candle per instrument and bar with
// the exchange's number texts exactly as received. WAL mode and a busy time-out let several
// shards on one host share it; each series is written in one transaction, so a kill leaves the
// file complete up to the last series committed. A file that is not a store of ours is refused
// and never written to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.hpp"
#include "market/history.hpp"

struct sqlite3;

namespace fennick::store {

// PRAGMA application_id of a store ("fnkc") and its PRAGMA user_version.
inline constexpr std::int32_t kApplicationId = 0x666e6b63;
inline constexpr int kStoreVersion = 1;
// How long a write waits for another process's write to finish.
inline constexpr int kBusyTimeoutMs = 60'000;

// What the store holds of one series: every candle the exchange has from `oldest` to `newest`.
// Rows older than `oldest` may be there too, with gaps between them; they are not read.
struct SeriesSpan {
  std::int64_t oldest = 0;
  std::int64_t newest = 0;
  std::int64_t candles = 0;  // from oldest to newest
  // The exchange had nothing older than `oldest` when it was last asked.
  bool exhausted = false;
};

class CandleStore {
 public:
  // Opens `path`, making a new store when the file is missing or empty (unless `mustExist`).
  // An existing file must carry the store's application id and version; anything else (another
  // database, a damaged file, text) is an error naming the path, and the file is left as it is.
  static Result<CandleStore> open(const std::string& path, bool mustExist);
  // A new, empty store of this process alone, in a temporary file SQLite deletes on closing.
  static Result<CandleStore> temporary();

  CandleStore(CandleStore&&) noexcept;
  CandleStore& operator=(CandleStore&&) noexcept;
  ~CandleStore();

  Result<std::optional<SeriesSpan>> span(std::string_view inst, std::string_view bar);
  // Adds the rows (those already there are kept as they are) and sets the series' span to run
  // from `from` to the newest row, in one transaction. `rows` is not empty.
  Result<void> add(std::string_view inst, std::string_view bar, const market::CandleTexts& rows,
                   std::int64_t from, bool exhausted);
  // Rows of one series on their way in, kept aside (in a temporary file of this process) until
  // commitStaged writes them, so that a long series never sits in memory whole.
  Result<void> stage(const market::CandleTexts& rows);
  Result<void> clearStaged();
  // Adds the staged rows as add() adds `rows`, in one transaction, and clears them; at least one
  // row is staged.
  Result<void> commitStaged(std::string_view inst, std::string_view bar, std::int64_t from,
                            bool exhausted);
  // Forgets every series (for a temporary store that holds one series at a time).
  Result<void> clear();

  // The stored rows of the span within `days` days of its newest, oldest first, parsed with
  // market::parseDecimal as the pages' rows are (a text that does not parse drops its row), read a
  // piece at a time. No candles at all for a series the store lacks. The reader must not outlive
  // the store.
  Result<std::unique_ptr<market::CandleReader>> windowReader(std::string_view inst,
                                                             std::string_view bar, int days);
  // Every instrument with at least one stored series, in byte order.
  Result<std::vector<std::string>> instruments();

 private:
  CandleStore(sqlite3* db, std::string path);
  Error failure(std::string_view what) const;
  // Sets the series' span from `from` to its newest row (inside a transaction).
  bool writeSpan(std::string_view inst, std::string_view bar, std::int64_t from, bool exhausted);
  // Runs `body` in one write transaction: committed when it gives nothing, else rolled back
  // with an error naming the step it gives.
  Result<void> inTransaction(const std::function<std::optional<std::string_view>()>& body);

  sqlite3* db_ = nullptr;
  std::string path_;
  bool staging_ = false;  // the staging table is attached
};

}  // namespace fennick::store

// The candle store over SQLite: recognising our file, its two tables, and the reads and the
// one-transaction write of a series.
#include "store/candle_store.hpp"

#include <fmt/format.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

#include "market/candle_parse.hpp"

namespace fennick::store {
namespace {

// The length is given because the 16th byte is a zero: built from the pointer alone, the view
// would stop at 15 characters.
constexpr std::string_view kSqliteMagic{"SQLite format 3\0", 16};

// Without a rowid, the rows are stored in the order of the primary key, so the candles of one
// series lie together, sorted by time, and a window is one continuous range. Prices and volume are
// kept as text and turned into numbers only by WindowReader. A row in `series` sums up the candles
// of one id and bar.
constexpr const char* kSchema = R"sql(
CREATE TABLE candles (
  inst_id   TEXT    NOT NULL,
  bar       TEXT    NOT NULL,
  open_time INTEGER NOT NULL,
  open      TEXT    NOT NULL,
  high      TEXT    NOT NULL,
  low       TEXT    NOT NULL,
  close     TEXT    NOT NULL,
  volume    TEXT    NOT NULL,
  PRIMARY KEY (inst_id, bar, open_time)
) WITHOUT ROWID;
CREATE TABLE series (
  inst_id   TEXT    NOT NULL,
  bar       TEXT    NOT NULL,
  oldest    INTEGER NOT NULL,
  newest    INTEGER NOT NULL,
  candles   INTEGER NOT NULL,
  exhausted INTEGER NOT NULL,
  PRIMARY KEY (inst_id, bar)
) WITHOUT ROWID;
)sql";

// One prepared statement, finalized when it goes.
class Statement {
 public:
  // A failure to prepare is only remembered in rc_, so callers must ask ok() before they bind or
  // step.
  Statement(sqlite3* db, const char* sql) : db_(db) {
    rc_ = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
  }
  // Finalizing a null statement does nothing, so this also holds after a failed prepare.
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return rc_ == SQLITE_OK; }
  void bind(int i, std::string_view s) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not outlive the call.
    sqlite3_bind_text(stmt_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
  }
  void bind(int i, std::int64_t v) { sqlite3_bind_int64(stmt_, i, v); }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return rc_ = sqlite3_step(stmt_); }
  void reset() {
    // A reset alone keeps the bound values; they are cleared too, so that no value of one row can
    // carry over into the next.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  // Columns are counted from 0, while the parameters of bind() are counted from 1.
  std::int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  // The view points into memory of the statement and is good only until the next step, reset or
  // finalization; text() returns a copy for longer use. A NULL column gives an empty view.
  std::string_view view(int col) const {
    // The text is fetched before its byte count, since fetching may convert the value and so
    // change its length.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string_view();
  }
  std::string text(int col) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, col)))
             : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int rc_ = SQLITE_OK;
};

bool exec(sqlite3* db, const char* sql) {
  // The text may hold several statements; they run in turn and stop at the first failure. The
  // message is not collected here, because failure() reads it from the connection.
  return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::optional<std::int64_t> pragmaInt(sqlite3* db, const char* sql) {
  Statement st(db, sql);
  // A statement that does not prepare, a failed step and a result without rows all give nullopt.
  if (!st.ok() || st.step() != SQLITE_ROW) return std::nullopt;
  return st.integer(0);
}

// Puts the store in WAL mode. The change takes the file for itself and, when another process
// holds it at that moment, fails at once instead of calling the busy handler; it is tried again
// for as long as the busy time-out would wait.
bool setWal(sqlite3* db) {
  constexpr int kStepMs = 10;
  // With a time-out of 50 ms there would be six tries, at 0, 10, 20, 30, 40 and 50, with five
  // sleeps between them. Only the sleeps are counted, not the time the tries take.
  for (int waited = 0;; waited += kStepMs) {
    const int rc = sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) return true;
    // The low byte is the primary code. Extended codes are switched on in open(), so a busy file
    // may be reported as, say, 517 (SQLITE_BUSY_SNAPSHOT), and 517 & 0xff is 5, SQLITE_BUSY.
    if ((rc & 0xff) != SQLITE_BUSY && (rc & 0xff) != SQLITE_LOCKED) return false;
    if (waited >= kBusyTimeoutMs) return false;
    sqlite3_sleep(kStepMs);
  }
}

// What the first bytes of an existing, non-empty file say: empty when it may be ours.
std::optional<std::string> headerProblem(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::array<char, 16> head{};
  in.read(head.data(), head.size());
  // No byte is read from an empty file, which SQLite takes as a new database, nor from one that
  // cannot be opened, which is left for sqlite3_open_v2() to report.
  if (in.gcount() == 0) return std::nullopt;
  // A file shorter than 16 bytes gives a shorter view, which cannot equal the magic, so it is
  // refused as well.
  if (std::string_view(head.data(), static_cast<std::size_t>(in.gcount())) != kSqliteMagic) {
    return "not an SQLite database";
  }
  return std::nullopt;
}

}  // namespace

CandleStore::CandleStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
// The source is left with a null handle, on which sqlite3_close_v2() does nothing, so the
// connection is closed once. staging_ moves along because the attached staging database belongs to
// the connection.
CandleStore::CandleStore(CandleStore&& o) noexcept
    : db_(std::exchange(o.db_, nullptr)),
      path_(std::move(o.path_)),
      staging_(std::exchange(o.staging_, false)) {}
CandleStore& CandleStore::operator=(CandleStore&& o) noexcept {
  if (this != &o) {
    // The connection held so far is closed before its handle is replaced, or it would leak.
    sqlite3_close_v2(db_);
    db_ = std::exchange(o.db_, nullptr);
    path_ = std::move(o.path_);
    staging_ = std::exchange(o.staging_, false);
  }
  return *this;
}
CandleStore::~CandleStore() {
  // If a statement on this connection is still not finalized, sqlite3_close_v2() puts off freeing
  // the connection until it is.
  sqlite3_close_v2(db_);
}

Error CandleStore::failure(std::string_view what) const {
  // sqlite3_errmsg() speaks of the latest call on the connection, so this must run before anything
  // else is done there, a ROLLBACK above all.
  return Error{fmt::format("store {}: {}: {}", path_, what, sqlite3_errmsg(db_))};
}

Result<CandleStore> CandleStore::open(const std::string& path, bool mustExist) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // A file that does not exist is accepted only when it may be created; any other error of
    // stat() ends the opening in both modes.
    if (errno != ENOENT || mustExist) {
      return std::unexpected(systemError("open store", path, errno));
    }
  } else if (!S_ISREG(st.st_mode)) {
    return fail(fmt::format("store {}: not a regular file", path));
  } else if (auto problem = headerProblem(path)) {
    return fail(
        fmt::format("store {}: not a fennick candle store ({}); left as it is", path, *problem));
  }

  sqlite3* raw = nullptr;
  // SQLITE_OPEN_NOMUTEX drops SQLite's own locking of the connection, so a store must not be used
  // by two threads at the same time.
  const int flags =
      SQLITE_OPEN_READWRITE | (mustExist ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // The handle is wrapped before rc is looked at: SQLite usually returns one even when opening
  // fails, and it carries the message and has to be closed.
  CandleStore store(raw, path);
  if (rc != SQLITE_OK) return std::unexpected(store.failure("open"));
  // Set before the first statement, so that the reads and BEGIN IMMEDIATE below wait for another
  // process instead of failing at once.
  sqlite3_busy_timeout(raw, kBusyTimeoutMs);
  sqlite3_extended_result_codes(raw, 1);

  auto foreign = [&](std::string_view why) {
    return fail(fmt::format("store {}: not a fennick candle store ({}); left as it is", path, why));
  };
  // The three figures are read in one transaction: read one by one, they could straddle the
  // commit of another process making the store, and show its id from before and its version
  // from after.
  if (!exec(raw, "BEGIN")) return std::unexpected(store.failure("begin"));
  const auto appId = pragmaInt(raw, "PRAGMA application_id");
  const auto version = pragmaInt(raw, "PRAGMA user_version");
  const auto tables = pragmaInt(raw, "SELECT count(*) FROM sqlite_master");
  if (!appId || !version || !tables) return foreign(sqlite3_errmsg(raw));
  if (!exec(raw, "COMMIT")) return std::unexpected(store.failure("end the first read"));
  // All three must be zero. A database with tables but no id, say 0, 0 and 2, belongs to another
  // program and is refused further down.
  if (*appId == 0 && *version == 0 && *tables == 0) {
    // A new file: made a store in one transaction, which a second process starting at the same
    // moment waits for and then finds done.
    if (!setWal(raw)) return std::unexpected(store.failure("set WAL"));
    // The write lock is taken at once. WAL had to be set before this, since SQLite does not change
    // to it inside a transaction.
    if (!exec(raw, "BEGIN IMMEDIATE")) return std::unexpected(store.failure("begin"));
    // Counted again under the write lock: another process may have made the tables since the first
    // count, and creating them twice would fail.
    const auto again = pragmaInt(raw, "SELECT count(*) FROM sqlite_master");
    if (again && *again == 0) {
      // The id and the version are part of the same transaction as the tables, so no other process
      // can see tables without them.
      const std::string setup = fmt::format("{}PRAGMA application_id={};PRAGMA user_version={};",
                                            kSchema, kApplicationId, kStoreVersion);
      if (!exec(raw, setup.c_str())) {
        // The message is taken first, because the ROLLBACK would replace it.
        const Error e = store.failure("create the tables");
        exec(raw, "ROLLBACK");
        return std::unexpected(e);
      }
    }
    if (!exec(raw, "COMMIT")) return std::unexpected(store.failure("commit"));
    return store;
  }
  // This comes before setWal(), which writes to the file, so a database with another id or version
  // keeps its journal mode.
  if (*appId != kApplicationId || *version != kStoreVersion) {
    return foreign(fmt::format("application id {}, version {}", *appId, *version));
  }
  if (!setWal(raw)) return std::unexpected(store.failure("set WAL"));
  return store;
}

Result<CandleStore> CandleStore::temporary() {
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2("", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  // The text in brackets stands in for a path in error messages.
  CandleStore store(raw, "(temporary)");
  if (rc != SQLITE_OK) return std::unexpected(store.failure("open"));
  sqlite3_extended_result_codes(raw, 1);
  // Application id and version are not set here, as they serve only the check in open().
  if (!exec(raw, kSchema)) return std::unexpected(store.failure("create the tables"));
  return store;
}

Result<std::optional<SeriesSpan>> CandleStore::span(std::string_view inst, std::string_view bar) {
  Statement st(db_,
               "SELECT oldest, newest, candles, exhausted FROM series WHERE inst_id=? AND bar=?");
  if (!st.ok()) return std::unexpected(failure("read a series"));
  st.bind(1, inst);
  st.bind(2, bar);
  const int rc = st.step();
  // An unknown series is a success holding an empty optional; only a failed read is an error.
  if (rc == SQLITE_DONE) return std::optional<SeriesSpan>();
  if (rc != SQLITE_ROW) return std::unexpected(failure("read a series"));
  return SeriesSpan{st.integer(0), st.integer(1), st.integer(2), st.integer(3) != 0};
}

bool CandleStore::writeSpan(std::string_view inst, std::string_view bar, std::int64_t from,
                            bool exhausted) {
  // The figures are computed from the candles table, not from the rows just handed in, so candles
  // of earlier calls count too. With open times 100, 200 and 300 stored and `from` 200, the row
  // gets oldest 200, newest 300 and candles 2; the candle at 100 stays stored but lies outside the
  // span. For a series already listed, all four figures are replaced.
  Statement span(db_,
                 "INSERT INTO series(inst_id, bar, oldest, newest, candles, exhausted)"
                 " SELECT ?1, ?2, min(open_time), max(open_time), count(*), ?3 FROM candles"
                 " WHERE inst_id=?1 AND bar=?2 AND open_time>=?4 AND EXISTS"
                 " (SELECT 1 FROM candles WHERE inst_id=?1 AND bar=?2 AND open_time>=?4)"
                 " ON CONFLICT(inst_id, bar) DO UPDATE SET oldest=excluded.oldest,"
                 " newest=excluded.newest, candles=excluded.candles,"
                 " exhausted=excluded.exhausted");
  if (!span.ok()) return false;
  span.bind(1, inst);
  span.bind(2, bar);
  span.bind(3, std::int64_t{exhausted ? 1 : 0});
  span.bind(4, from);
  return span.step() == SQLITE_DONE;
}

Result<void> CandleStore::inTransaction(
    const std::function<std::optional<std::string_view>()>& body) {
  // IMMEDIATE takes the write lock before any work, so waiting for another writer happens here and
  // not halfway through the body.
  if (!exec(db_, "BEGIN IMMEDIATE")) return std::unexpected(failure("begin a series"));
  // The body returns nothing on success, or the name of the step that failed. Its statements are
  // finalized when it returns, so none is left open at the COMMIT.
  std::optional<std::string_view> failed = body();
  // A COMMIT that fails can leave the transaction open, so it takes the same way through ROLLBACK
  // as a failed body.
  if (!failed && !exec(db_, "COMMIT")) failed = "commit a series";
  if (!failed) return {};
  const Error e = failure(*failed);
  exec(db_, "ROLLBACK");
  return std::unexpected(e);
}

Result<void> CandleStore::add(std::string_view inst, std::string_view bar,
                              const market::CandleTexts& rows, std::int64_t from, bool exhausted) {
  return inTransaction([&]() -> std::optional<std::string_view> {
    // OR IGNORE keeps a candle already stored for the same id, bar and open time; the new row is
    // dropped without an error.
    Statement ins(db_,
                  "INSERT OR IGNORE INTO candles"
                  "(inst_id, bar, open_time, open, high, low, close, volume)"
                  " VALUES (?,?,?,?,?,?,?,?)");
    if (!ins.ok()) return "write candles";
    for (const auto& [openTime, text] : rows) {
      ins.bind(1, inst);
      ins.bind(2, bar);
      ins.bind(3, openTime);
      // values[0] goes to parameter 4, the open, and values[4] to parameter 8, the volume.
      for (int i = 0; i < 5; ++i) ins.bind(4 + i, text.values[static_cast<std::size_t>(i)]);
      if (ins.step() != SQLITE_DONE) return "write candles";
      // SQLite refuses new bindings on a statement that has been stepped and not reset.
      ins.reset();
    }
    // Runs after the inserts and in their transaction, so the span counts the new rows and the two
    // tables change together.
    if (!writeSpan(inst, bar, from, exhausted)) return "write the series";
    return std::nullopt;
  });
}

namespace {

// Caps the candles held in memory at one time: 10000 good rows come as pieces of 4096, 4096 and
// 1808, followed by an empty one.
constexpr std::size_t kReadPiece = 4096;

// The rows of a window, read by one statement a piece at a time.
class WindowReader : public market::CandleReader {
 public:
  WindowReader(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~WindowReader() override { sqlite3_finalize(stmt_); }
  WindowReader(const WindowReader&) = delete;
  WindowReader& operator=(const WindowReader&) = delete;

  bool prepare(std::string_view inst, std::string_view bar, std::int64_t after,
               std::int64_t oldest) {
    // `after` is exclusive and `oldest` inclusive, and the stricter one decides: with 500 and 300
    // the rows begin after 500, with 100 and 300 they begin at 300.
    if (sqlite3_prepare_v2(db_,
                           "SELECT open_time, open, high, low, close, volume FROM candles"
                           " WHERE inst_id=? AND bar=? AND open_time>? AND open_time>=?"
                           " ORDER BY open_time",
                           -1, &stmt_, nullptr) != SQLITE_OK) {
      return false;
    }
    sqlite3_bind_text(stmt_, 1, inst.data(), static_cast<int>(inst.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(stmt_, 2, bar.data(), static_cast<int>(bar.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(stmt_, 3, after);
    sqlite3_bind_int64(stmt_, 4, oldest);
    piece_.reserve(kReadPiece);
    return true;
  }

  Result<std::span<const Candle>> next() override {
    // The same buffer is used for each piece, so the span returned before is no longer valid once
    // next() is called again.
    piece_.clear();
    // Dropped rows do not count towards the piece, so an empty piece comes only at the end. done_
    // keeps a finished statement from being stepped again, which would start it over.
    while (!done_ && piece_.size() < kReadPiece) {
      const int rc = sqlite3_step(stmt_);
      if (rc == SQLITE_DONE) {
        done_ = true;
        break;
      }
      if (rc != SQLITE_ROW) {
        return fail(fmt::format("store {}: read candles: {}", path_, sqlite3_errmsg(db_)));
      }
      Candle c;
      c.OpenTime = sqlite3_column_int64(stmt_, 0);
      // In the order of the selected columns 1 to 5; column 0 is the open time.
      double* fields[] = {&c.Open, &c.High, &c.Low, &c.Close, &c.Volume};
      bool ok = true;
      for (int i = 0; i < 5 && ok; ++i) {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i + 1));
        const std::string_view text =
            p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, i + 1)))
              : std::string_view();
        const auto v = market::parseDecimal(text);
        // The first text that does not parse ends the loop, so a candle is taken with all five
        // numbers or not at all.
        ok = v.has_value();
        if (ok) *fields[i] = *v;
      }
      if (ok) piece_.push_back(c);  // a text that does not parse is dropped, as from a page
    }
    return std::span<const Candle>(piece_);
  }

 private:
  sqlite3* db_;
  std::string path_;
  sqlite3_stmt* stmt_ = nullptr;
  std::vector<Candle> piece_;
  bool done_ = false;
};

}  // namespace

Result<std::unique_ptr<market::CandleReader>> CandleStore::windowReader(std::string_view inst,
                                                                        std::string_view bar,
                                                                        int days) {
  auto s = span(inst, bar);
  if (!s) return std::unexpected(s.error());
  // A series the store does not know gives a reader without candles, not an error.
  if (!*s) return std::make_unique<market::WholeSeries>(std::vector<Candle>());
  auto reader = std::make_unique<WindowReader>(db_, path_);
  // The window start is worked out from the newest candle of the span. Passing `oldest` as well
  // keeps out stored candles that lie before the span.
  if (!reader->prepare(inst, bar, market::windowStart((*s)->newest, days), (*s)->oldest)) {
    return std::unexpected(failure("read candles"));
  }
  return std::unique_ptr<market::CandleReader>(std::move(reader));
}

Result<void> CandleStore::stage(const market::CandleTexts& rows) {
  // The staging table is made on the first call and once per connection; the flag is set only
  // after both statements have succeeded.
  if (!staging_) {
    if (!exec(db_,
              "ATTACH DATABASE '' AS staging;"
              "CREATE TABLE staging.rows (open_time INTEGER PRIMARY KEY, open TEXT NOT NULL,"
              " high TEXT NOT NULL, low TEXT NOT NULL, close TEXT NOT NULL,"
              " volume TEXT NOT NULL)")) {
      return std::unexpected(failure("make the staging table"));
    }
    staging_ = true;
  }
  // Checked after the table is made, so that commitStaged() finds it even when only empty batches
  // were staged.
  if (rows.empty()) return {};
  // One transaction for the whole batch saves a commit per row. A plain BEGIN is enough: only the
  // staging database is written, so other processes can still write to the store.
  if (!exec(db_, "BEGIN")) return std::unexpected(failure("stage candles"));
  {
    // The open time is the key, so of two rows with the same time the first one staged is kept.
    // The enclosing block finalizes the statement before the COMMIT.
    Statement ins(db_, "INSERT OR IGNORE INTO staging.rows VALUES (?,?,?,?,?,?)");
    if (!ins.ok()) {
      const Error e = failure("stage candles");
      exec(db_, "ROLLBACK");
      return std::unexpected(e);
    }
    for (const auto& [openTime, text] : rows) {
      ins.bind(1, openTime);
      for (int i = 0; i < 5; ++i) ins.bind(2 + i, text.values[static_cast<std::size_t>(i)]);
      if (ins.step() != SQLITE_DONE) {
        const Error e = failure("stage candles");
        // Ends the failed statement before the ROLLBACK; the message has already been copied.
        ins.reset();
        exec(db_, "ROLLBACK");
        return std::unexpected(e);
      }
      ins.reset();
    }
  }
  if (!exec(db_, "COMMIT")) {
    const Error e = failure("stage candles");
    exec(db_, "ROLLBACK");
    return std::unexpected(e);
  }
  return {};
}

Result<void> CandleStore::clearStaged() {
  // Before the first stage() there is no staging table, and deleting from it would fail.
  if (staging_ && !exec(db_, "DELETE FROM staging.rows")) {
    return std::unexpected(failure("clear the staged candles"));
  }
  return {};
}

Result<void> CandleStore::clear() {
  // Staged rows are not touched; clearStaged() or commitStaged() removes them.
  if (!exec(db_, "DELETE FROM candles; DELETE FROM series")) {
    return std::unexpected(failure("clear"));
  }
  return {};
}

Result<void> CandleStore::commitStaged(std::string_view inst, std::string_view bar,
                                       std::int64_t from, bool exhausted) {
  return inTransaction([&]() -> std::optional<std::string_view> {
    // stage() must have been called on this connection before, or the statement does not prepare
    // for want of staging.rows. The sort follows the key order of candles, so the rows of a series
    // go in one after another.
    Statement ins(db_,
                  "INSERT OR IGNORE INTO candles"
                  "(inst_id, bar, open_time, open, high, low, close, volume)"
                  " SELECT ?1, ?2, open_time, open, high, low, close, volume FROM staging.rows"
                  " ORDER BY open_time");
    if (!ins.ok()) return "write candles";
    ins.bind(1, inst);
    ins.bind(2, bar);
    if (ins.step() != SQLITE_DONE) return "write candles";
    if (!writeSpan(inst, bar, from, exhausted)) return "write the series";
    // Deleted in the same transaction, so a rollback brings the staged rows back and the call can
    // be repeated.
    if (!exec(db_, "DELETE FROM staging.rows")) return "clear the staged candles";
    return std::nullopt;
  });
}

Result<std::vector<std::string>> CandleStore::instruments() {
  // Read from the series table, which has one row per id and bar; an instrument stored at both
  // "1H" and "1D" is listed once.
  Statement st(db_, "SELECT DISTINCT inst_id FROM series ORDER BY inst_id");
  if (!st.ok()) return std::unexpected(failure("list instruments"));
  std::vector<std::string> out;
  int rc = 0;
  while ((rc = st.step()) == SQLITE_ROW) out.push_back(st.text(0));
  // The loop also ends on an error, and then the part of the list read so far is not returned.
  if (rc != SQLITE_DONE) return std::unexpected(failure("list instruments"));
  return out;
}

}  // namespace fennick::store

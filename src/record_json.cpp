// JSON text of the output records. Each record's members are listed once, in an object writer
// that lays them out either compactly or indented.
#include "record_json.hpp"

#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "json_text.hpp"

namespace fennick {

namespace {

// The punctuation that surrounds members; everything else is the same in both layouts.
struct Layout {
  // In the indented layout this already ends with the line break and indent of the first member,
  // so beginMember has no special case for it.
  std::string_view open;
  std::string_view separator;
  std::string_view colon;
  std::string_view close;
};

constexpr Layout kCompact{"{", ",", ":", "}"};
constexpr Layout kIndented{"{\n  ", ",\n  ", ": ", "\n}"};

// Meant for a value that appendJsonNumber has refused. Only NaN is tested for, then the sign
// decides, so a finite value passed here would also be named as an infinity.
std::string_view nonFiniteName(double v) {
  if (std::isnan(v)) return "NaN";
  return v > 0 ? "+Inf" : "-Inf";
}

// Appends one JSON object member by member. The first float that cannot be written is
// remembered; the text built so far is then worthless and the caller reports the error.
class ObjectWriter {
 public:
  // The opening brace goes to the end of whatever `out` already holds, which lets a nested writer
  // continue its parent's text. The writer keeps a reference to `out` and `layout` and a view of
  // the prefix, so all three must outlive it.
  ObjectWriter(std::string& out, const Layout& layout, std::string_view keyPrefix = {})
      : out_(out), layout_(layout), keyPrefix_(keyPrefix) {
    out_.append(layout_.open);
  }

  void text(std::string_view key, std::string_view value) {
    beginMember(key);
    appendJsonString(out_, value);
  }

  void integer(std::string_view key, std::int64_t value) {
    beginMember(key);
    appendJsonInt(out_, value);
  }

  void number(std::string_view key, double value) {
    beginMember(key);
    // A refused number does not stop the record: the later members are still appended, and
    // finish() reports the error. With the prefix "metrics." and the key "win_rate", a NaN gives:
    // cannot encode "metrics.win_rate": NaN is not a JSON number.
    if (!appendJsonNumber(out_, value) && !error_) {
      error_ = "cannot encode \"" + std::string(keyPrefix_) + std::string(key) +
               "\": " + std::string(nonFiniteName(value)) + " is not a JSON number";
    }
  }

  // Starts a member whose value the caller appends with a nested writer.
  std::string& nested(std::string_view key) {
    // The returned string is the one this writer appends to. The nested writer must have finished
    // before the next member is begun here, or that member would land inside the nested object.
    beginMember(key);
    return out_;
  }

  // Takes over the error of a nested writer. An earlier error stays, so a Row with both a NaN
  // threshold and a NaN win rate reports the threshold.
  void fail(std::string error) {
    if (!error_) error_ = std::move(error);
  }

  // Call it once, after the last member: each call appends a closing brace, even when an error is
  // pending.
  std::expected<void, std::string> finish() {
    out_.append(layout_.close);
    if (error_) return std::unexpected(*error_);
    return {};
  }

 private:
  void beginMember(std::string_view key) {
    // The count is tested before it is raised, so the first member gets no separator and an object
    // without members would get none at all.
    if (members_++ > 0) out_.append(layout_.separator);
    appendJsonString(out_, key);
    out_.append(layout_.colon);
  }

  std::string& out_;
  const Layout& layout_;
  // Goes only into error texts; the keys in the JSON are written without it.
  std::string_view keyPrefix_;
  int members_ = 0;
  std::optional<std::string> error_;
};

// Appends to the caller's string in place. On failure the partial object stays there, so the
// caller has to fail the whole record, as encodeRow does through fail().
std::expected<void, std::string> writeMetrics(std::string& out, const Metrics& m) {
  ObjectWriter w(out, kCompact, "metrics.");
  w.integer("trades", m.Trades);
  w.integer("wins", m.Wins);
  w.integer("losses", m.Losses);
  w.number("win_rate", m.WinRate);
  w.number("realized_roi_pct", m.RealizedROI);
  w.number("max_drawdown_pct", m.MaxDrawdown);
  return w.finish();
}

std::expected<std::string, std::string> summaryText(const Summary& s, const Layout& layout) {
  std::string out;
  ObjectWriter w(out, layout);
  w.text("run_at", s.RunAt);
  w.text("host", s.Host);
  w.integer("shard", s.Shard);
  w.integer("shards", s.Shards);
  w.integer("symbols", s.Symbols);
  w.integer("combos", s.Combos);
  w.integer("failed", s.Failed);
  w.integer("trades", s.Trades);
  w.integer("wins", s.Wins);
  w.integer("losses", s.Losses);
  w.number("realized_roi_pct", s.RealizedROI);
  w.text("output", s.Output);
  if (auto done = w.finish(); !done) return std::unexpected(std::move(done.error()));
  return out;
}

}  // namespace

std::expected<std::string, std::string> encodeRow(const Row& row) {
  std::string out;
  // Only spares reallocations while the text grows; a longer record is still written in full.
  out.reserve(384);
  ObjectWriter w(out, kCompact);
  w.text("run_at", row.RunAt);
  w.text("host", row.Host);
  w.text("provider", row.Provider);
  w.text("inst_id", row.InstID);
  w.text("interval", row.Interval);
  w.text("strategy", row.Strategy);
  w.number("threshold", row.Threshold);
  w.integer("candles", row.Candles);
  // The argument w.nested("metrics") is evaluated before writeMetrics runs, so the key and colon
  // stand in the text before the inner opening brace.
  if (auto metrics = writeMetrics(w.nested("metrics"), row.Metrics); !metrics) {
    w.fail(std::move(metrics.error()));
  }
  if (!row.Error.empty()) w.text("error", row.Error);
  if (auto done = w.finish(); !done) return std::unexpected(std::move(done.error()));
  return out;
}

std::expected<std::string, std::string> encodeTrade(const Trade& t) {
  std::string out;
  out.reserve(640);
  ObjectWriter w(out, kCompact);
  w.text("run_at", t.RunAt);
  w.text("host", t.Host);
  w.text("provider", t.Provider);
  w.text("inst_id", t.InstID);
  w.text("interval", t.Interval);
  w.text("strategy", t.Strategy);
  w.number("threshold", t.Threshold);
  w.text("side", t.Side);
  w.integer("entry_time", t.EntryTime);
  w.integer("exit_time", t.ExitTime);
  w.integer("entry_index", t.EntryIndex);
  w.integer("exit_index", t.ExitIndex);
  w.integer("hold_bars", t.HoldBars);
  w.number("entry_price", t.EntryPrice);
  w.number("exit_price", t.ExitPrice);
  w.number("entry_rsi", t.EntryRSI);
  // From here some keys differ from their field names, such as "entry_hist_slope" for EntrySlope
  // and "mfe_roi_pct" for MFE, so renaming a field must leave the key alone.
  w.number("entry_hist", t.EntryHist);
  w.number("entry_hist_slope", t.EntrySlope);
  w.number("confidence", t.Confidence);
  w.number("mfe_roi_pct", t.MFE);
  w.number("mae_roi_pct", t.MAE);
  w.number("realized_roi_pct", t.RealizedROI);
  w.integer("tp_hits", t.TPHits);
  w.text("exit_reason", t.ExitReason);
  if (auto done = w.finish(); !done) return std::unexpected(std::move(done.error()));
  return out;
}

std::expected<std::string, std::string> encodeSummary(const Summary& summary) {
  return summaryText(summary, kCompact);
}

std::expected<std::string, std::string> encodeSummaryIndented(const Summary& summary) {
  return summaryText(summary, kIndented);
}

}  // namespace fennick

// The main files' rows as read: one stored row per run source, symbol and combination (of a row
// read again for the same three, one copy is kept by its figures), the failed downloads and their
// failure texts. Memory grows with the distinct rows (56 bytes each), sources, symbols and failure
// texts, never with repeated lines.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/grid.hpp"
#include "report/read/name_index.hpp"
#include "report/read/record_lines.hpp"

namespace fennick::report {

// One combination's rows, summed over every symbol.
struct ComboRows {
  std::int64_t rows = 0;          // combination rows: one per symbol
  std::int64_t positiveRows = 0;  // rows whose realized ROI is above 0
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  double roiSum = 0;         // realized ROI added row by row in reading order
  double worstDrawdown = 0;  // the largest max drawdown of any row
};

// Failed downloads whose error texts are the same once the request's own symbol and bar code
// are written as {symbol} and {bar}, so one transport error over many requests is one group.
struct FailureGroup {
  std::string error;
  std::int64_t count = 0;
  unsigned intervals = 0;  // bit i set: interval i of the grid failed with this text
};

// The text a failed download is grouped under: `error` with each occurrence of `instId` replaced by
// "{symbol}" and each whole value `bar` of a "bar" word ("bar=1H", "at bar 1H", "bar: 1H")
// replaced by "{bar}". Texts that quote neither come back unchanged.
std::string failureGroupText(std::string_view error, std::string_view instId, std::string_view bar);

// Whether a group text holds {symbol} or {bar}, which the report then explains.
inline bool hasPlaceholders(std::string_view groupText) {
  return groupText.find("{symbol}") != std::string_view::npos ||
         groupText.find("{bar}") != std::string_view::npos;
}

struct StoredRow {
  std::uint32_t source = 0;  // index into sources()
  std::uint32_t symbol = 0;  // index into symbols()
  int combo = 0;             // flat grid index
  std::int64_t trades = 0;
  std::int64_t wins = 0;
  std::int64_t losses = 0;
  double roi = 0;
  double maxDrawdown = 0;
};

struct StoredError {
  std::uint32_t source = 0;
  std::uint32_t symbol = 0;
  int interval = 0;
  std::uint32_t text = 0;  // index into failureTexts()
};

// An order of two rows' figures that does not depend on which was read first: realized ROI
// (IEEE total order), then trades, wins, losses and max drawdown. Of two copies of one source's
// row that differ, the lesser counts, so a disagreement never flatters the result.
std::strong_ordering figuresOrder(const StoredRow& a, const StoredRow& b);

// A row that repeats one already read: which symbol and combination (or interval, for a failed
// download), for the warning.
struct RepeatedRow {
  std::uint32_t symbol = 0;
  int combo = -1;  // -1 for a failed download
  int interval = 0;
};

class RowAggregator {
 public:
  // Distinct failure texts kept; the failures of any further text share one group.
  static constexpr std::size_t kMaxFailureGroups = 1000;
  static constexpr std::string_view kOtherFailures = "(other error texts)";

  void add(const RowLine& row, std::string_view file);

  const std::vector<RunSource>& sources() const { return sources_.sources(); }
  const std::vector<std::string>& symbols() const { return symbols_.names(); }
  std::optional<std::uint32_t> symbolId(std::string_view name) const { return symbols_.find(name); }
  // In reading order of each one's first line.
  const std::vector<StoredRow>& rows() const { return rows_; }
  const std::vector<StoredError>& errors() const { return errors_; }
  const std::vector<std::string>& failureTexts() const { return texts_; }

  // Lines that repeated a stored row or error of the same source, in this file or another. One
  // copy counts, whichever was read first: of rows, the lesser by figuresOrder(); of failed
  // downloads, the one whose group text sorts first.
  std::int64_t repeats() const { return repeats_; }
  // Of those, the ones whose figures (or text) differ from the copy they repeat.
  std::int64_t differingRepeats() const { return differingRepeats_; }
  const std::optional<RepeatedRow>& firstRepeat() const { return firstRepeat_; }

  // The failed downloads grouped by text, in the order each text first appeared; only the
  // errors marked in `kept` (indexed like errors()) when it is given.
  std::vector<FailureGroup> failures(const std::vector<bool>* kept = nullptr) const;

  std::int64_t comboRows() const { return static_cast<std::int64_t>(rows_.size()); }
  std::int64_t errorRows() const { return static_cast<std::int64_t>(errors_.size()); }

 private:
  std::uint32_t textFor(const RowLine& row);
  void repeated(RepeatedRow what);

  SourceIndex sources_;
  NameIndex symbols_;
  std::vector<StoredRow> rows_;
  std::vector<StoredError> errors_;
  // A stored row's place: source, symbol, and its combination, or kComboCount + interval for a
  // failed download.
  struct Place {
    std::uint32_t source = 0;
    std::uint32_t symbol = 0;
    int slot = 0;
    bool operator==(const Place&) const = default;
  };
  struct PlaceHash {
    std::size_t operator()(const Place& p) const {
      return std::hash<std::uint64_t>{}((std::uint64_t{p.source} << 32 | p.symbol) * 31 +
                                        static_cast<std::uint64_t>(p.slot));
    }
  };
  std::unordered_map<Place, std::size_t, PlaceHash> stored_;  // -> position in rows_ or errors_
  std::vector<std::string> texts_;
  std::unordered_map<std::string, std::uint32_t> textIndex_;
  std::int64_t repeats_ = 0;
  std::int64_t differingRepeats_ = 0;
  std::optional<RepeatedRow> firstRepeat_;
};

}  // namespace fennick::report

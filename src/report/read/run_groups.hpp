// Which rows belong together and which count. Sources (run timestamp and host) that started at
// most kShardWindowSeconds apart and hold disjoint symbols are the shards of one run, whatever
// their hosts. Of a symbol and combination read from several sources, only the newest source's
// row counts. Neither depends on the order the sources were read in.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "report/read/row_aggregator.hpp"

namespace fennick::report {

inline constexpr std::int64_t kShardWindowSeconds = 300;
// A source is matched against this many of the latest runs with a known start, at most.
inline constexpr std::size_t kRunsLookedAt = 256;

struct RunGroups {
  std::vector<int> runOfSource;                    // indexed like RowAggregator::sources()
  std::vector<std::vector<std::uint32_t>> shards;  // per run, its sources in start order
  std::vector<std::optional<std::int64_t>> start;  // per run, its earliest start in epoch
                                                   // seconds, when its stamps name instants
};

// The runs in the order they started (runs whose stamps name no instant last, by their text and
// host). The sources are taken in that order too: each joins the earliest run that started at
// most kShardWindowSeconds before it and holds none of its symbols, or starts a run of its own.
RunGroups groupRuns(const RowAggregator& rows);

// Whether source `a` is newer than source `b`: it started later; a start that can be read is
// newer than one that cannot; otherwise the greater run_at text, then the greater host. The
// order the files were read in never decides.
bool newerSource(const RunSource& a, const RunSource& b);

struct KeptRows {
  std::vector<bool> rows;    // indexed like RowAggregator::rows()
  std::vector<bool> errors;  // indexed like RowAggregator::errors()
  // Per symbol and combination (symbol x kComboCount + combination), the kept row's index in
  // RowAggregator::rows().
  std::unordered_map<std::uint64_t, std::size_t> rowOf;
  std::int64_t superseded = 0;  // rows and errors of an older source left out
  std::optional<RepeatedRow> firstSuperseded;
};

inline std::uint64_t symbolCombo(std::uint32_t symbol, int combo) {
  return std::uint64_t{symbol} * kComboCount + static_cast<std::uint64_t>(combo);
}

// Of every symbol and combination the newest source's row, and of every symbol and interval the
// newest source's outcome: its rows, or its failed download.
KeptRows keepNewest(const RowAggregator& rows);

// Each run's summary rebuilt from its rows: each source's rows as the summary its shard printed
// (realized ROI summed in reading order, rounded when the run has several shards), merged as a
// parallel sweep merges them (format/shard_merge.hpp); "output" is the file the run's first row
// was read from, "shards" the number of sources.
std::vector<Summary> runTotals(const RowAggregator& rows, const RunGroups& groups);

// The kept rows and errors as one summary, realized ROI summed in reading order and rounded;
// "shards" 0.
Summary keptTotals(const RowAggregator& rows, const KeptRows& kept);

}  // namespace fennick::report

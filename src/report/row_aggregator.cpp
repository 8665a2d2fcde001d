// Adding rows to the per-combination sums, the per-run totals and the failure groups, and the
// texts failures are grouped under.
// The run of consecutive rows is remembered so a file of one run costs no lookup per row.
#include "report/row_aggregator.hpp"

namespace fennick::report {

namespace {

// Adds rows one at a time to running sums. Each row goes to its run and to the overall totals;
// after that an error row ends in a failure group and a combination row in the sums of its grid
// position. Symbols are held as sets and become numbers when the totals are copied out, so the
// stored totals themselves carry no symbol count.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  // An empty search text matches at each position, so with a non-empty replacement the loop would
  // keep growing the text without end.
  if (from.empty()) return;
  // The search goes on behind the inserted text. Otherwise a symbol such as "symbol" would be
  // found again inside "{symbol}" and replaced forever.
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

}  // namespace

std::string failureGroupText(std::string_view error, std::string_view instId,
                             std::string_view bar) {
  std::string text(error);
  replaceAll(text, instId, "{symbol}");
  if (!bar.empty()) {
    const std::string query = "bar=" + std::string(bar);
    for (std::size_t at = text.find(query); at != std::string::npos;
         at = text.find(query, at + 1)) {
      // Only a whole query value: "bar=1m" but not the start of "bar=1mo".
      const std::size_t end = at + query.size();
      const bool whole = end == text.size() || text[end] == '&' || text[end] == '"' ||
                         text[end] == ' ' || text[end] == '\'';
      if (whole) text.replace(at, query.size(), "bar={bar}");
    }
  }
  return text;
}

RowAggregator::RunState& RowAggregator::runFor(const RowLine& row, std::string_view file) {
  // The remembered run is an index, which stays valid when the vector grows and moves its
  // elements. The bounds check covers the first row, when there is no run yet.
  if (lastRun_ < runs_.size()) {
    RunState& last = runs_[lastRun_];
    if (last.totals.runAt == row.runAt && last.totals.host == row.host) return last;
  }
  for (std::size_t i = 0; i < runs_.size(); ++i) {
    if (runs_[i].totals.runAt == row.runAt && runs_[i].totals.host == row.host) {
      lastRun_ = i;
      return runs_[i];
    }
  }
  RunState& added = runs_.emplace_back();
  added.totals.runAt = row.runAt;
  added.totals.host = row.host;
  added.totals.firstFile = file;
  lastRun_ = runs_.size() - 1;
  return added;
}

void RowAggregator::count(RunTotals& totals, const RowLine& row) {
  // An error row counts as failed and adds nothing else, so its metrics do not reach the sums.
  if (row.isError) {
    ++totals.failed;
    return;
  }
  ++totals.combos;
  totals.trades += row.trades;
  totals.wins += row.wins;
  totals.losses += row.losses;
  totals.roiSum += row.realizedRoi;
}

void RowAggregator::add(const RowLine& row, std::string_view file) {
  RunState& run = runFor(row, file);
  count(run.totals, row);
  count(overall_, row);
  if (!run.symbols.contains(std::string(row.instId))) run.symbols.emplace(row.instId);
  if (!allSymbols_.contains(std::string(row.instId))) allSymbols_.emplace(row.instId);

  if (row.isError) {
    std::string text = failureGroupText(row.error, row.instId,
                                        kIntervals[static_cast<std::size_t>(row.interval)].bar);
    auto found = failureIndex_.find(text);
    if (found == failureIndex_.end()) {
      // The limit applies to new texts; known ones still find their group. With 1000 groups
      // present, the next new text creates the shared group at index 1000, so the list can reach
      // 1001 entries.
      if (failures_.size() >= kMaxFailureGroups) {
        // Memory stays bounded however many different texts a file holds.
        text = kOtherFailures;
        found = failureIndex_.find(text);
      }
      if (found == failureIndex_.end()) {
        found = failureIndex_.emplace(text, failures_.size()).first;
        failures_.push_back(FailureGroup{text, 0, 0});
      }
    }
    FailureGroup& group = failures_[found->second];
    ++group.count;
    // One bit per interval: a failure at position 2 sets the value 4, and a repeat leaves it
    // unchanged.
    group.intervals |= 1u << row.interval;
    return;
  }

  ComboRows& c =
      combos_[static_cast<std::size_t>(comboIndex({row.strategy, row.interval, row.threshold}))];
  ++c.rows;
  if (row.realizedRoi > 0) ++c.positiveRows;
  c.trades += row.trades;
  c.wins += row.wins;
  c.losses += row.losses;
  c.roiSum += row.realizedRoi;
  // The first row sets the value itself, so the initial 0 does not count as a reading.
  if (c.rows == 1 || row.maxDrawdown > c.worstDrawdown) c.worstDrawdown = row.maxDrawdown;
}

std::vector<RunTotals> RowAggregator::runs() const {
  std::vector<RunTotals> out;
  out.reserve(runs_.size());
  for (const RunState& run : runs_) {
    RunTotals totals = run.totals;
    totals.symbols = static_cast<std::int64_t>(run.symbols.size());
    out.push_back(std::move(totals));
  }
  return out;
}

RunTotals RowAggregator::overall() const {
  RunTotals totals = overall_;
  // Not the sum of the runs' counts: a symbol read in two runs counts once here.
  totals.symbols = static_cast<std::int64_t>(allSymbols_.size());
  return totals;
}

}  // namespace fennick::report

// Grouping the sources of the rows into runs, choosing the newest row of
// each symbol and combination, and the totals per run and over the kept rows.
#include "report/read/run_groups.hpp"

#include <algorithm>
#include <unordered_set>

#include "base/rounding.hpp"
#include "format/run_at.hpp"
#include "format/shard_merge.hpp"

namespace fennick::report {

RunGroups groupRuns(const RowAggregator& rows) {
  const auto& sources = rows.sources();
  std::vector<std::vector<std::uint32_t>> symbolsOf(sources.size());
  for (const StoredRow& r : rows.rows()) symbolsOf[r.source].push_back(r.symbol);
  for (const StoredError& e : rows.errors()) symbolsOf[e.source].push_back(e.symbol);
  for (auto& list : symbolsOf) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  // The sources in the order they started, so which sources make a run never depends on the
  // order they were read in: each joins the latest run it fits, from the earliest source on.
  std::vector<std::optional<std::int64_t>> startOf(sources.size());
  std::vector<std::uint32_t> byStart(sources.size());
  for (std::size_t s = 0; s < sources.size(); ++s) {
    startOf[s] = runAtSeconds(sources[s].runAt);
    byStart[s] = static_cast<std::uint32_t>(s);
  }
  std::sort(byStart.begin(), byStart.end(), [&](std::uint32_t a, std::uint32_t b) {
    const auto& sa = startOf[a];
    const auto& sb = startOf[b];
    if (sa.has_value() != sb.has_value()) return sa.has_value();
    if (sa && *sa != *sb) return *sa < *sb;
    if (sources[a].runAt != sources[b].runAt) return sources[a].runAt < sources[b].runAt;
    return sources[a].host < sources[b].host;
  });

  RunGroups g;
  g.runOfSource.assign(sources.size(), -1);
  std::vector<std::unordered_set<std::uint32_t>> holding;  // per run, the symbols it holds
  for (const std::uint32_t s : byStart) {
    const auto& start = startOf[s];
    int run = -1;
    // The runs that started within the window before this source, back from the latest (they
    // started in order, and none after it); it joins the earliest of them that holds none of its
    // symbols. A few hundred at most, so many runs cost no quadratic time.
    std::size_t looked = 0;
    for (std::size_t r = g.shards.size(); start && r-- > 0 && looked < kRunsLookedAt;) {
      if (!g.start[r]) continue;
      ++looked;
      if (*start - *g.start[r] > kShardWindowSeconds) break;
      const bool disjoint =
          std::none_of(symbolsOf[s].begin(), symbolsOf[s].end(),
                       [&](std::uint32_t sym) { return holding[r].contains(sym); });
      if (disjoint) run = static_cast<int>(r);
    }
    if (run < 0) {
      run = static_cast<int>(g.shards.size());
      g.shards.emplace_back();
      g.start.push_back(start);
      holding.emplace_back();
    }
    const auto r = static_cast<std::size_t>(run);
    g.runOfSource[s] = run;
    g.shards[r].push_back(s);
    holding[r].insert(symbolsOf[s].begin(), symbolsOf[s].end());
  }
  return g;
}

bool newerSource(const RunSource& a, const RunSource& b) {
  const auto sa = runAtSeconds(a.runAt);
  const auto sb = runAtSeconds(b.runAt);
  if (sa && sb && *sa != *sb) return *sa > *sb;
  if (sa.has_value() != sb.has_value()) return sa.has_value();
  if (a.runAt != b.runAt) return a.runAt > b.runAt;
  return a.host > b.host;
}

KeptRows keepNewest(const RowAggregator& rows) {
  KeptRows kept;
  const auto& sources = rows.sources();
  const auto& stored = rows.rows();
  const auto& errors = rows.errors();
  kept.rows.assign(stored.size(), false);
  kept.errors.assign(errors.size(), false);
  auto newer = [&](std::uint32_t a, std::uint32_t b) {
    return newerSource(sources[a], sources[b]);
  };
  // Of two entries for the same place, keeps the one of the newer source and counts the other;
  // which one is read first does not matter.
  auto choose = [&](std::vector<bool>& marks, std::size_t held, std::size_t now, auto sourceOf,
                    RepeatedRow what) {
    ++kept.superseded;
    if (!kept.firstSuperseded) kept.firstSuperseded = what;
    if (newer(sourceOf(now), sourceOf(held))) {
      marks[held] = false;
      marks[now] = true;
      return now;
    }
    return held;
  };
  for (std::size_t i = 0; i < stored.size(); ++i) {
    const StoredRow& r = stored[i];
    const auto [at, added] = kept.rowOf.try_emplace(symbolCombo(r.symbol, r.combo), i);
    if (added) {
      kept.rows[i] = true;
      continue;
    }
    at->second = choose(
        kept.rows, at->second, i, [&](std::size_t k) { return stored[k].source; },
        RepeatedRow{r.symbol, r.combo, comboAt(r.combo).interval});
  }
  auto place = [](std::uint32_t symbol, int interval) {
    return std::uint64_t{symbol} * kIntervalCount + static_cast<std::uint64_t>(interval);
  };
  std::unordered_map<std::uint64_t, std::size_t> errorOf;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const StoredError& e = errors[i];
    const auto [at, added] = errorOf.try_emplace(place(e.symbol, e.interval), i);
    if (added) {
      kept.errors[i] = true;
      continue;
    }
    at->second = choose(
        kept.errors, at->second, i, [&](std::size_t k) { return errors[k].source; },
        RepeatedRow{e.symbol, -1, e.interval});
  }
  // Of a symbol and interval, only the newest source's outcome counts: a failure that a newer
  // run's rows healed is left out, and so are rows that a newer run failed to download again.
  std::unordered_map<std::uint64_t, std::uint32_t> newestRows;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (!kept.rows[i]) continue;
    const StoredRow& r = stored[i];
    const auto [at, added] =
        newestRows.try_emplace(place(r.symbol, comboAt(r.combo).interval), r.source);
    if (!added && newer(r.source, at->second)) at->second = r.source;
  }
  for (const auto& [where, i] : errorOf) {
    const auto rowsThere = newestRows.find(where);
    if (rowsThere == newestRows.end()) continue;
    const StoredError& e = errors[i];
    if (newer(e.source, rowsThere->second)) continue;
    kept.errors[i] = false;
    ++kept.superseded;
    if (!kept.firstSuperseded) kept.firstSuperseded = RepeatedRow{e.symbol, -1, e.interval};
  }
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (!kept.rows[i]) continue;
    const StoredRow& r = stored[i];
    const auto failed = errorOf.find(place(r.symbol, comboAt(r.combo).interval));
    if (failed == errorOf.end() || !kept.errors[failed->second] ||
        !newer(errors[failed->second].source, r.source)) {
      continue;
    }
    kept.rows[i] = false;
    kept.rowOf.erase(symbolCombo(r.symbol, r.combo));
    ++kept.superseded;
    if (!kept.firstSuperseded)
      kept.firstSuperseded = RepeatedRow{r.symbol, r.combo, comboAt(r.combo).interval};
  }
  return kept;
}

namespace {

// The totals of each source's rows as the summary its shard printed, the realized ROI summed in
// reading order and not yet rounded.
std::vector<Summary> sourceTotals(const RowAggregator& rows) {
  const auto& sources = rows.sources();
  std::vector<Summary> out(sources.size());
  std::vector<std::unordered_set<std::uint32_t>> symbols(sources.size());
  for (std::size_t i = 0; i < rows.rows().size(); ++i) {
    const StoredRow& r = rows.rows()[i];
    Summary& t = out[r.source];
    ++t.Combos;
    t.Trades += r.trades;
    t.Wins += r.wins;
    t.Losses += r.losses;
    t.RealizedROI += r.roi;
    symbols[r.source].insert(r.symbol);
  }
  for (std::size_t i = 0; i < rows.errors().size(); ++i) {
    const StoredError& e = rows.errors()[i];
    ++out[e.source].Failed;
    symbols[e.source].insert(e.symbol);
  }
  for (std::size_t s = 0; s < sources.size(); ++s) {
    out[s].RunAt = sources[s].runAt;
    out[s].Host = sources[s].host;
    out[s].Output = sources[s].firstFile;
    out[s].Symbols = static_cast<std::int64_t>(symbols[s].size());
  }
  return out;
}

}  // namespace

std::vector<Summary> runTotals(const RowAggregator& rows, const RunGroups& groups) {
  const std::vector<Summary> bySource = sourceTotals(rows);
  std::vector<Summary> totals;
  totals.reserve(groups.shards.size());
  std::vector<Summary> shards;
  for (const auto& sourcesOfRun : groups.shards) {
    shards.clear();
    for (std::uint32_t s : sourcesOfRun) {
      shards.push_back(bySource[s]);
      shards.back().Shards = static_cast<std::int64_t>(sourcesOfRun.size());
      // A shard prints its sum rounded; a run of one source is rounded once, by the merge.
      if (sourcesOfRun.size() > 1) shards.back().RealizedROI = round2(shards.back().RealizedROI);
    }
    totals.push_back(mergeShards(shards));
  }
  return totals;
}

Summary keptTotals(const RowAggregator& rows, const KeptRows& kept) {
  // The kept rows are summed as one source, in reading order.
  Summary t;
  std::unordered_set<std::uint32_t> symbols;
  for (std::size_t i = 0; i < rows.rows().size(); ++i) {
    if (!kept.rows[i]) continue;
    const StoredRow& r = rows.rows()[i];
    ++t.Combos;
    t.Trades += r.trades;
    t.Wins += r.wins;
    t.Losses += r.losses;
    t.RealizedROI += r.roi;
    symbols.insert(r.symbol);
  }
  for (std::size_t i = 0; i < rows.errors().size(); ++i) {
    if (!kept.errors[i]) continue;
    ++t.Failed;
    symbols.insert(rows.errors()[i].symbol);
  }
  t.Symbols = static_cast<std::int64_t>(symbols.size());
  t.Shards = 0;
  t.RealizedROI = round2(t.RealizedROI);
  return t;
}

}  // namespace fennick::report

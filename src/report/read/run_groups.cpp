// Reading run timestamps, grouping the sources of the rows into runs, choosing the newest row of
// each symbol and combination, and the totals per run and over the kept rows.
#include "report/read/run_groups.hpp"

#include <algorithm>
#include <unordered_set>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "base/rounding.hpp"

namespace fennick::report {

namespace {

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::optional<std::int64_t> runAtSeconds(std::string_view t) {
  int year, month, day, hour, minute, second;
  if (!digits(t, 0, 4, year) || t.size() < 20 || t[4] != '-' || !digits(t, 5, 2, month) ||
      t[7] != '-' || !digits(t, 8, 2, day) || (t[10] != 'T' && t[10] != 't') ||
      !digits(t, 11, 2, hour) || t[13] != ':' || !digits(t, 14, 2, minute) || t[16] != ':' ||
      !digits(t, 17, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
    return std::nullopt;
  std::size_t at = 19;
  if (at < t.size() && t[at] == '.') {
    ++at;
    const std::size_t from = at;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9') ++at;
    if (at == from) return std::nullopt;
  }
  std::int64_t offset = 0;
  if (at < t.size() && (t[at] == 'Z' || t[at] == 'z')) {
    ++at;
  } else if (at < t.size() && (t[at] == '+' || t[at] == '-')) {
    int oh, om;
    if (!digits(t, at + 1, 2, oh) || at + 3 >= t.size() || t[at + 3] != ':' ||
        !digits(t, at + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offset = (t[at] == '-' ? -1 : 1) * (oh * 3600 + om * 60);
    at += 6;
  } else {
    return std::nullopt;
  }
  if (at != t.size()) return std::nullopt;
  const std::int64_t days =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  return days * 86400 + hour * 3600 + minute * 60 + second - offset;
}

RunGroups groupRuns(const RowAggregator& rows) {
  const auto& sources = rows.sources();
  std::vector<std::vector<std::uint32_t>> symbolsOf(sources.size());
  for (const StoredRow& r : rows.rows()) symbolsOf[r.source].push_back(r.symbol);
  for (const StoredError& e : rows.errors()) symbolsOf[e.source].push_back(e.symbol);
  for (auto& list : symbolsOf) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }

  RunGroups g;
  g.runOfSource.assign(sources.size(), -1);
  std::vector<std::int64_t> latest;                        // per run, its latest start
  std::vector<std::unordered_set<std::uint32_t>> holding;  // per run, the symbols it holds
  for (std::size_t s = 0; s < sources.size(); ++s) {
    const auto start = runAtSeconds(sources[s].runAt);
    int run = -1;
    // The latest runs first; a few hundred at most, so many runs cost no quadratic time.
    std::size_t looked = 0;
    for (std::size_t r = g.shards.size(); start && r-- > 0 && run < 0 && looked < kRunsLookedAt;) {
      if (!g.start[r]) continue;
      ++looked;
      const std::int64_t from = std::min(*g.start[r], *start);
      const std::int64_t to = std::max(latest[r], *start);
      if (to - from > kShardWindowSeconds) continue;
      const bool disjoint =
          std::none_of(symbolsOf[s].begin(), symbolsOf[s].end(),
                       [&](std::uint32_t sym) { return holding[r].contains(sym); });
      if (disjoint) run = static_cast<int>(r);
    }
    if (run < 0) {
      run = static_cast<int>(g.shards.size());
      g.shards.emplace_back();
      g.start.push_back(start);
      latest.push_back(start.value_or(0));
      holding.emplace_back();
    }
    const auto r = static_cast<std::size_t>(run);
    g.runOfSource[s] = run;
    g.shards[r].push_back(static_cast<std::uint32_t>(s));
    if (start) {
      g.start[r] = std::min(*g.start[r], *start);
      latest[r] = std::max(latest[r], *start);
    }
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

void countRow(RunTotals& t, const StoredRow& r) {
  ++t.combos;
  t.trades += r.trades;
  t.wins += r.wins;
  t.losses += r.losses;
}

}  // namespace

std::vector<RunTotals> runTotals(const RowAggregator& rows, const RunGroups& groups) {
  const auto& sources = rows.sources();
  std::vector<RunTotals> totals(groups.shards.size());
  std::vector<double> sourceSums(sources.size(), 0.0);
  std::vector<std::unordered_set<std::uint32_t>> symbols(groups.shards.size());
  auto runOf = [&](std::uint32_t source) {
    return static_cast<std::size_t>(groups.runOfSource[source]);
  };
  for (const StoredRow& r : rows.rows()) {
    countRow(totals[runOf(r.source)], r);
    sourceSums[r.source] += r.roi;
    symbols[runOf(r.source)].insert(r.symbol);
  }
  for (const StoredError& e : rows.errors()) {
    ++totals[runOf(e.source)].failed;
    symbols[runOf(e.source)].insert(e.symbol);
  }
  for (std::size_t run = 0; run < totals.size(); ++run) {
    RunTotals& t = totals[run];
    const auto& shards = groups.shards[run];
    std::vector<std::string> hosts;
    t.runAt = sources[shards.front()].runAt;
    t.firstFile = sources[shards.front()].firstFile;
    t.shards = static_cast<std::int64_t>(shards.size());
    for (std::uint32_t s : shards) {
      if (sources[s].runAt < t.runAt) t.runAt = sources[s].runAt;
      if (std::find(hosts.begin(), hosts.end(), sources[s].host) == hosts.end())
        hosts.push_back(sources[s].host);
      t.roiSum += shards.size() == 1 ? sourceSums[s] : round2(sourceSums[s]);
    }
    t.host = fmt::format("{}", fmt::join(hosts, ","));
    t.symbols = static_cast<std::int64_t>(symbols[run].size());
  }
  return totals;
}

RunTotals keptTotals(const RowAggregator& rows, const KeptRows& kept) {
  RunTotals t;
  std::unordered_set<std::uint32_t> symbols;
  for (std::size_t i = 0; i < rows.rows().size(); ++i) {
    if (!kept.rows[i]) continue;
    const StoredRow& r = rows.rows()[i];
    countRow(t, r);
    t.roiSum += r.roi;
    symbols.insert(r.symbol);
  }
  for (std::size_t i = 0; i < rows.errors().size(); ++i) {
    if (!kept.errors[i]) continue;
    ++t.failed;
    symbols.insert(rows.errors()[i].symbol);
  }
  t.symbols = static_cast<std::int64_t>(symbols.size());
  t.shards = 0;
  return t;
}

}  // namespace fennick::report

// Merging the summaries of a run's shards.
#include "format/shard_merge.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "base/rounding.hpp"
#include "format/run_at.hpp"

namespace fennick {

Summary mergeShards(std::span<const Summary> shards) {
  Summary all;
  // An empty span has no front, so the caller must pass at least one shard.
  const Summary& first = shards.front();
  all.RunAt = first.RunAt;
  all.Shard = -1;
  all.Shards = first.Shards;
  all.Output = first.Output;
  std::vector<std::string_view> hosts;
  for (const Summary& s : shards) {
    if (earlierRunAt(s.RunAt, all.RunAt)) all.RunAt = s.RunAt;
    // A linear search keeps hosts in order of first appearance; the views point into `shards`,
    // which outlives them.
    if (std::find(hosts.begin(), hosts.end(), s.Host) == hosts.end()) hosts.push_back(s.Host);
    all.Symbols += s.Symbols;
    all.Combos += s.Combos;
    all.Failed += s.Failed;
    all.Trades += s.Trades;
    all.Wins += s.Wins;
    all.Losses += s.Losses;
    all.RealizedROI += s.RealizedROI;
  }
  all.Host = fmt::format("{}", fmt::join(hosts, ","));
  // Rounded once after the loop, so that rounding errors do not build up from shard to shard.
  all.RealizedROI = round2(all.RealizedROI);
  return all;
}

}  // namespace fennick

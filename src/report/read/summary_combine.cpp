// Combining the summaries of a sweep's shards: the counters add up, the realized ROI is the
// rounded sum of the shards' rounded totals, and the identity says "all shards".
#include "report/read/summary_combine.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <vector>

#include "base/file.hpp"
#include "base/rounding.hpp"
#include "format/record_read.hpp"

namespace fennick::report {

namespace {

// A printed summary is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxSummaryBytes = 1 << 20;

}  // namespace

Result<Summary> combineSummaries(std::span<const Summary> shards,
                                 const std::optional<std::string>& output) {
  if (shards.empty()) return fail("no summary given");
  Summary all;
  all.RunAt = shards.front().RunAt;
  all.Shard = -1;
  all.Shards = shards.front().Shards;
  all.Output = output.value_or(shards.front().Output);
  std::vector<std::string> hosts;
  for (const Summary& s : shards) {
    if (s.Shards != all.Shards) {
      return fail(
          fmt::format("summaries of different splits: shards {} and {}", all.Shards, s.Shards));
    }
    if (s.RunAt < all.RunAt) all.RunAt = s.RunAt;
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
  all.RealizedROI = round2(all.RealizedROI);
  return all;
}

Result<Summary> combineSummaryFiles(std::span<const std::string> paths,
                                    const std::optional<std::string>& output) {
  std::vector<Summary> shards;
  for (const std::string& path : paths) {
    auto text = readFile(path, kMaxSummaryBytes);
    if (!text) return std::unexpected(text.error());
    Summary s;
    if (auto read = readRecord(*text, s); !read) {
      return fail(fmt::format("{} is not a summary: {}", path, read.error().message));
    }
    shards.push_back(std::move(s));
  }
  return combineSummaries(shards, output);
}

}  // namespace fennick::report

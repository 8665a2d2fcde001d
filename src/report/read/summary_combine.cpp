// Combining the printed summaries of a sweep's shards, once they are known to be of one split.
#include "report/read/summary_combine.hpp"

#include <fmt/format.h>

#include <vector>

#include "base/file.hpp"
#include "format/record_read.hpp"
#include "format/shard_merge.hpp"

namespace fennick::report {

namespace {

// A printed summary is a few hundred bytes; anything far larger is not one.
constexpr std::size_t kMaxSummaryBytes = 1 << 20;

}  // namespace

Result<Summary> combineSummaries(std::span<const Summary> shards,
                                 const std::optional<std::string>& output) {
  if (shards.empty()) return fail("no summary given");
  for (const Summary& s : shards) {
    if (s.Shards != shards.front().Shards) {
      return fail(fmt::format("summaries of different splits: shards {} and {}",
                              shards.front().Shards, s.Shards));
    }
  }
  Summary all = mergeShards(shards);
  if (output) all.Output = *output;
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

// One summary for the shards of one sweep, from the summaries the shards printed: what
// scripts/sweep-parallel prints after merging the shards' files.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "base/error.hpp"
#include "format/records.hpp"

namespace fennick::report {

// The shards' summaries as one (mergeShards, format/shard_merge.hpp: the earliest run instant,
// the distinct hosts, the counters summed, the realized ROI the rounded sum of the shards'), with
// `output` when given. Summaries of different splits are refused.
Result<Summary> combineSummaries(std::span<const Summary> shards,
                                 const std::optional<std::string>& output);

// Reads the summary files (each the indented summary fennick printed) and combines them; the
// error names the file that is not a summary.
Result<Summary> combineSummaryFiles(std::span<const std::string> paths,
                                    const std::optional<std::string>& output);

}  // namespace fennick::report

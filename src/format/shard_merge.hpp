// The summaries of the shards of one run as the run's summary. Both the merged summary of a
// parallel sweep and the report's per-run totals are made here, so they agree by construction.
#pragma once

#include <span>

#include "format/records.hpp"

namespace fennick {

// `shards` (at least one) as one summary: "run_at" the earliest instant of the shards' (compared
// as instants, so a shard stamped in another zone is placed by when it started; a text that names
// no instant loses to one that does, two such compare as texts, and of equals the first is kept),
// "host" the distinct hosts joined by commas in order, "shard" -1 (all shards), "shards" and
// "output" as the first shard has them, the counters summed, and "realized_roi_pct" the sum of the
// shards' rounded to two decimals.
Summary mergeShards(std::span<const Summary> shards);

}  // namespace fennick

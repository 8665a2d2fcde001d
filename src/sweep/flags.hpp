// Command-line flags of a sweep run: shard, shards, out, trades-out, max-symbols, the snapshot
// directories, history mode with its candle store, and the version request.
// Parsing is pure: it returns the options (or a help request) or an error, never exits.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "base/error.hpp"

namespace fennick {

struct Options {
  std::int64_t shard = 0;
  std::int64_t shards = 1;
  std::string out = "sweep.jsonl";
  std::string tradesOut;
  std::int64_t maxSymbols = 0;
  std::string snapshotIn;        // replay the run from this snapshot directory
  std::string snapshotOut;       // record the exchange's answers into this new directory
  std::int64_t historyDays = 0;  // -history DAYS: months of candles per series; 0 = the latest 300
  std::string store;             // -store FILE: the candle store (needs -history)
  bool offline = false;          // -offline: sweep from the store alone (needs -store)
  bool version = false;          // -version: print the version and stop
  bool help = false;             // -h or -help: print flagUsage() and stop
};

// Parses the arguments after the program name. A flag takes one or two leading hyphens and its
// value after '=' or as the next argument (taken even if it starts with '-'). Parsing stops at
// the first argument that is not a flag (a lone "-" included) or after a lone "--"; what follows
// is ignored. A repeated flag keeps its last value. A yes/no flag (-version) takes no next
// argument; after '=' it takes 1, t, T, TRUE, true, True or 0, f, F, FALSE, false, False.
// Integers: an optional '+' or '-', then decimal digits, or a base prefix 0x/0X (16), 0o/0O or
// a bare leading 0 (8), 0b/0B (2). No underscores, no spaces; the result must fit int64.
// The error's text is the problem line followed by the flag list.
Result<Options> parseFlags(std::span<const std::string> args);

// The flags that only work together: -history from 1 to 3650 days (0 is no history), -store
// needs -history, -offline needs -store, and a replay (-snapshot-in) takes no store, as an
// -offline run records nothing. The error's text is the problem alone.
Result<void> checkHistoryFlags(const Options& options);

// The flag list: every flag with its kind and usage text in name order, and the default for
// flags whose default is not zero or empty.
std::string flagUsage();

}  // namespace fennick

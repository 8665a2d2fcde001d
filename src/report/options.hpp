// The command line of fennick-report: main files, trade files, the HTML page, the length of
// the leaderboard, the trading fee, the ranking, the minimum of trades, the combination of the
// per-symbol table and the comparison of two runs, with the help text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "format/grid.hpp"
#include "report/model/figures.hpp"
#include "report/model/report_model.hpp"

namespace fennick::report {

inline constexpr std::size_t kDefaultTop = 20;

struct Options {
  // With combineSummaries: the summary files; with compare: the OLD side's.
  std::vector<std::string> mainFiles;
  std::vector<std::string> tradeFiles;
  // Compare the files above (OLD) with these (NEW).
  bool compare = false;
  std::vector<std::string> newMainFiles;
  std::vector<std::string> newTradeFiles;
  std::optional<std::string> htmlFile;
  // A snapshot of the sweep's candles: the window from candle times, and the market's move.
  std::optional<std::string> snapshotDir;
  std::size_t top = kDefaultTop;  // 0 shows every combination
  ModelSettings settings;
  bool help = false;
  // Print one summary for the shards of a sweep instead of a report (scripts/sweep-parallel).
  bool combineSummaries = false;
  std::optional<std::string> output;  // the combined summary's "output"
};

// Parses the arguments after the program name. Flags take one or two hyphens and their value as
// the next argument or after '='; every other argument is a main file. "--" ends the flags; with
// --compare (given before it) the first "--" instead separates OLD's files from NEW's, a
// --trades flag belonging to the side it is written in, and a second "--" ends the flags.
// The error text says what is wrong; the caller adds the usage line.
Result<Options> parseOptions(std::span<const std::string> args);

// "strategy1_baseline/1h/0.2" as a combination of the grid.
Result<ComboId> parseCombo(std::string_view text);

std::string usageLine();
std::string helpText();

}  // namespace fennick::report

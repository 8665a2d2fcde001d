// The command line of fennick-report: main files, trade files, the HTML page, the length of
// the leaderboard and the trading fee, with the help text.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/error.hpp"

namespace fennick::report {

inline constexpr std::size_t kDefaultTop = 20;
inline constexpr double kDefaultFeePct = 0.05;

struct Options {
  std::vector<std::string> mainFiles;  // with combineSummaries: the summary files
  std::vector<std::string> tradeFiles;
  std::optional<std::string> htmlFile;
  std::size_t top = kDefaultTop;  // 0 shows every combination
  double feePct = kDefaultFeePct;
  bool help = false;
  // Print one summary for the shards of a sweep instead of a report (scripts/sweep-parallel).
  bool combineSummaries = false;
  std::optional<std::string> output;  // the combined summary's "output"
};

// Parses the arguments after the program name. Flags take one or two hyphens and their value as
// the next argument or after '='; "--" ends the flags; every other argument is a main file.
// The error text says what is wrong; the caller adds the usage line.
Result<Options> parseOptions(std::span<const std::string> args);

std::string usageLine();
std::string helpText();

}  // namespace fennick::report

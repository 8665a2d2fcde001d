// Parsing fennick-report's command line and its help text, which also states how fees are
// approximated and how profit factors without losses are shown.
#include "report/options.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "report/figures.hpp"

namespace fennick::report {

namespace {

Result<std::size_t> parseTop(std::string_view text) {
  std::size_t value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) {
    return fail(fmt::format("--top needs a whole number of rows, not \"{}\"", text));
  }
  return value;
}

Result<double> parseFee(std::string_view text) {
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      !std::isfinite(value) || value < 0 || value >= 100) {
    return fail(fmt::format("--fee-pct needs a percentage from 0 to below 100, not \"{}\"", text));
  }
  return value;
}

}  // namespace

Result<Options> parseOptions(std::span<const std::string> args) {
  Options o;
  bool flagsDone = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (flagsDone || arg.size() < 2 || arg[0] != '-') {
      o.mainFiles.push_back(arg);
      continue;
    }
    if (arg == "--") {
      flagsDone = true;
      continue;
    }
    std::string_view name = arg;
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    std::optional<std::string> value;
    if (const auto eq = name.find('='); eq != std::string_view::npos) {
      value = std::string(name.substr(eq + 1));
      name = name.substr(0, eq);
    }
    if (name == "h" || name == "help") {
      o.help = true;
      continue;
    }
    if (name == "combine-summaries") {
      o.combineSummaries = true;
      continue;
    }
    if (name != "trades" && name != "html" && name != "top" && name != "fee-pct" &&
        name != "output") {
      return fail(fmt::format("unknown flag {}", arg));
    }
    if (!value) {
      if (i + 1 >= args.size()) return fail(fmt::format("flag needs a value: {}", arg));
      value = args[++i];
    }
    if (name == "trades") {
      o.tradeFiles.push_back(*value);
    } else if (name == "html") {
      o.htmlFile = *value;
    } else if (name == "output") {
      o.output = *value;
    } else if (name == "top") {
      auto top = parseTop(*value);
      if (!top) return std::unexpected(top.error());
      o.top = *top;
    } else {
      auto fee = parseFee(*value);
      if (!fee) return std::unexpected(fee.error());
      o.feePct = *fee;
    }
  }
  if (!o.help && o.mainFiles.empty()) {
    return fail(o.combineSummaries ? "no summary file given" : "no main file given");
  }
  return o;
}

std::string usageLine() {
  return "usage: fennick-report [--trades FILE]... [--html FILE] [--top N] [--fee-pct P] "
         "MAIN_FILE...\n"
         "       fennick-report --combine-summaries [--output PATH] SUMMARY_FILE...\n";
}

std::string helpText() {
  return usageLine() + fmt::format(R"(
Summarises the files of one or more fennick sweeps. Each MAIN_FILE is a main output file
(fennick -out); several files, such as the shards of one sweep, are read as one.

  --trades FILE  a trade file (fennick -trades-out); may be given more than once. Adds profit
                 factor, expectancy, average holding bars and fee-net ROI to the leaderboard
                 rows, and exit reasons, take-profit levels and holding times per strategy.
  --html FILE    also write a self-contained HTML page (heatmaps, tables, charts; no network)
  --top N        rows of the terminal leaderboard (default {}; 0 shows every combination)
  --fee-pct P    trading fee in percent of the notional, per side (default {})
  -h, --help     show this text

  --combine-summaries  print, instead of a report, the one summary of the shards of a sweep
                 whose printed summaries are the SUMMARY_FILEs: counters summed, realized ROI
                 the rounded sum of the shards', "shard" -1, "host" the hosts joined by commas,
                 "output" the --output PATH (default: the first summary's)

Fees are an approximation: each trade is charged 2 x P x 5 ROI points, the fee for entry and
exit on the entry notional at leverage 5 ({} points at the default fee). Partial exits at the
take-profit levels and the change of the notional with the price are not modelled.

Profit factor is gross gains / gross losses of the trades' realized ROI: "inf" when there are
gains but no losses, "-" when there are neither. Expectancy is the mean realized ROI per trade.

A line that is not a valid row or trade is counted and listed with its file and line number;
it never stops the report. Exit status: 0 on success (also for empty files), 2 for a bad
command line or a file that cannot be read or written.
)",
                                   kDefaultTop, kDefaultFeePct, roundTripFeeRoi(kDefaultFeePct));
}

}  // namespace fennick::report

// Parsing fennick-report's command line and its help text, which also states how fees are
// approximated, how results are ranked and counted, and how runs are grouped.
#include "report/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "report/read/run_groups.hpp"

namespace fennick::report {

namespace {

// Turns the arguments of fennick-report into an Options value, or into an error text at the first
// thing it refuses. parseOptions scans for the compare flag, then walks the arguments, sending
// files to the old or new side and flags with a value through setFlag, which relies on the number
// parsers and parseCombo. Checks that involve several flags wait until the walk is over, so they
// see the final settings. The number parsers share one rule: the whole text must be consumed, so
// "20x" and an empty text are refused.
template <class T>
bool wholeNumber(std::string_view text, T& value) {
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// The value is a percentage, not a fraction: "0.05" means 0.05%. A fee of 0 is accepted and 100 is
// not. A trailing percent sign is refused because parsing stops in front of it, and NaN needs the
// isfinite test since it compares false with both limits.
Result<double> parseFee(std::string_view text) {
  double value = 0;
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || ec != std::errc() || ptr != text.data() + text.size() ||
      !std::isfinite(value) || value < 0 || value >= 100) {
    return fail(fmt::format("--fee-pct needs a percentage from 0 to below 100, not \"{}\"", text));
  }
  return value;
}

// The names here and the branches of setFlag have to match. parseOptions refuses a name missing
// from this list, and a name listed without its own branch would fall into setFlag's last one and
// be read as a fee.
constexpr std::string_view kValueFlags[] = {"trades",     "html", "top",   "fee-pct",  "output",
                                            "min-trades", "rank", "combo", "snapshot", "split"};

// Sets the flag `name` to `value` in `o`; `toNew` files --trades under NEW.
Result<void> setFlag(Options& o, std::string_view name, const std::string& value, bool toNew) {
  // Trade files accumulate over repeated flags, while the other flags overwrite, so the last value
  // given wins. Only this branch looks at toNew.
  if (name == "trades") {
    (toNew ? o.newTradeFiles : o.tradeFiles).push_back(value);
  } else if (name == "html") {
    o.htmlFile = value;
  } else if (name == "snapshot") {
    o.snapshotDir = value;
  } else if (name == "output") {
    o.output = value;
  } else if (name == "top") {
    // o.top is unsigned, so from_chars refuses "-1", and a number too large for the type fails as
    // out of range. 0 passes because it stands for every row.
    if (!wholeNumber(value, o.top))
      return fail(fmt::format("--top needs a whole number of rows, not \"{}\"", value));
  } else if (name == "min-trades") {
    std::int64_t n = 0;
    // Here the type is signed, so "-1" does parse and the range test is what refuses it, along
    // with 0.
    if (!wholeNumber(value, n) || n < 1)
      return fail(fmt::format("--min-trades needs a whole number from 1, not \"{}\"", value));
    o.settings.minTrades = n;
  } else if (name == "rank") {
    const auto rank = rankOf(value);
    if (!rank) {
      return fail(fmt::format("--rank needs gross, net, expectancy or lower, not \"{}\"", value));
    }
    o.settings.rank = *rank;
  } else if (name == "split") {
    const auto split = parseSplit(value);
    if (!split) {
      return fail(fmt::format(
          "--split needs a date (2022-02-01 or an RFC 3339 time) or a fraction between 0 and 1, "
          "not \"{}\"",
          value));
    }
    o.settings.split = *split;
  } else if (name == "combo") {
    auto combo = parseCombo(value);
    // The error is passed on unchanged because parseCombo already names the flag and quotes the
    // text.
    if (!combo) return std::unexpected(combo.error());
    o.settings.combo = *combo;
  } else {
    // This last branch serves fee-pct without testing the name, relying on the check against
    // kValueFlags in parseOptions.
    auto fee = parseFee(value);
    if (!fee) return std::unexpected(fee.error());
    o.settings.feePct = *fee;
  }
  return {};
}

// Compares the whole argument, hyphens included, because the first scan in parseOptions runs
// before names are stripped.
bool isCompareFlag(std::string_view arg) {
  return arg == "--compare" || arg == "-compare";
}

}  // namespace

// Cuts the text at its first two slashes and looks each part up in the grid. For
// "strategy1_baseline/1h/0.2" the slashes are at 18 and 21, so the interval is the 2 characters
// from 19 and the threshold starts at 22. The various ways to fail share one error text.
Result<ComboId> parseCombo(std::string_view text) {
  const auto refused = [&] {
    return fail(
        fmt::format("--combo needs strategy/interval/threshold of the grid, such as "
                    "strategy1_baseline/1h/0.2, not \"{}\"",
                    text));
  };
  const auto first = text.find('/');
  // A missing first slash is carried over as npos, so the single test below covers both slashes.
  const auto second = first == std::string_view::npos ? first : text.find('/', first + 1);
  if (second == std::string_view::npos) return refused();
  const auto strategy = strategyIndex(text.substr(0, first));
  const auto interval = intervalIndex(text.substr(first + 1, second - first - 1));
  const std::string_view thresholdText = text.substr(second + 1);
  double value = 0;
  const auto [ptr, ec] =
      std::from_chars(thresholdText.data(), thresholdText.data() + thresholdText.size(), value);
  // A third slash stays in the threshold part, where from_chars stops at it, so
  // "strategy1_baseline/1h/0.2/x" is refused by the end-pointer test.
  if (!strategy || !interval || thresholdText.empty() || ec != std::errc() ||
      ptr != thresholdText.data() + thresholdText.size()) {
    return refused();
  }
  // The lookup goes by number and not by spelling, so "0.20" finds the same threshold as "0.2".
  const auto threshold = thresholdIndex(value);
  if (!threshold) return refused();
  return ComboId{*strategy, *interval, *threshold};
}

Result<Options> parseOptions(std::span<const std::string> args) {
  Options o;
  // Settles o.compare before the main walk, which needs it to decide what the first "--" means.
  // The scan ends at "--", so a --compare written after it does not switch the mode on.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (isCompareFlag(arg)) o.compare = true;
  }
  bool flagsDone = false;
  // Traced for "--compare a -- --trades t b -- -c": a goes to mainFiles, the first "--" sets
  // newSide, t goes to newTradeFiles and b to newMainFiles, the second "--" sets flagsDone, and
  // "-c" is then a file name in newMainFiles.
  bool newSide = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" or an empty argument counts as a file. Once flagsDone is set, even "--" does.
    if (flagsDone || arg.size() < 2 || arg[0] != '-') {
      (newSide ? o.newMainFiles : o.mainFiles).push_back(arg);
      continue;
    }
    if (arg == "--") {
      if (o.compare && !newSide) {
        newSide = true;
      } else {
        flagsDone = true;
      }
      continue;
    }
    std::string_view name = arg;
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    std::optional<std::string> value;
    // Only the first '=' separates, so "--html=a=b" gives the value "a=b". "--html=" gives an
    // empty value that is still present, so the next argument is not consumed.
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
    // Already handled by the scan above; it must be skipped here because it takes no value and is
    // not in kValueFlags.
    if (name == "compare") continue;
    // Checked before a value is fetched, so a misspelled flag at the end of the line is reported
    // as unknown and not as lacking its value.
    if (std::find(std::begin(kValueFlags), std::end(kValueFlags), name) == std::end(kValueFlags)) {
      return fail(fmt::format("unknown flag {}", arg));
    }
    if (!value) {
      if (i + 1 >= args.size()) return fail(fmt::format("flag needs a value: {}", arg));
      // The next argument is taken even if it starts with a hyphen, so "--fee-pct -1" reaches
      // parseFee and fails on its range. Advancing i keeps the walk from reading the value again
      // as a file or flag.
      value = args[++i];
    }
    if (auto set = setFlag(o, name, *value, newSide); !set) return std::unexpected(set.error());
  }
  // Returns before the checks below, so --help works without a main file. An unknown flag or a bad
  // value anywhere in the walk still fails first.
  if (o.help) return o;
  if (o.combineSummaries && o.compare)
    return fail("--combine-summaries and --compare exclude each other");
  // In a comparison each side is ranked on its own trades, so both sides need trade files for the
  // lower bound.
  if (o.settings.rank == RankBy::kLowerBound &&
      (o.tradeFiles.empty() || (o.compare && o.newTradeFiles.empty()))) {
    return fail("--rank lower needs trade files (--trades)");
  }
  if (o.settings.split && o.tradeFiles.empty()) return fail("--split needs trade files (--trades)");
  if (o.compare) {
    if (o.settings.split) return fail("--split is not available with --compare");
    // This also catches a comparison without any "--", since the new side then stays empty.
    if (o.mainFiles.empty() || o.newMainFiles.empty())
      return fail("--compare needs main files on both sides of --: OLD_FILE... -- NEW_FILE...");
    if (o.htmlFile) return fail("--html is not available with --compare");
    if (o.snapshotDir) return fail("--snapshot is not available with --compare");
  } else if (o.mainFiles.empty()) {
    return fail(o.combineSummaries ? "no summary file given" : "no main file given");
  }
  return o;
}

// Ends with a line feed, which helpText relies on: its raw string opens with another one, and
// together they leave a blank line after the usage.
std::string usageLine() {
  return "usage: fennick-report [--trades FILE]... [--html FILE] [--top N] [--fee-pct P]\n"
         "                      [--rank R] [--min-trades N] [--combo S/I/T] [--snapshot DIR]\n"
         "                      [--split DATE|FRACTION]\n"
         "                      MAIN_FILE...\n"
         "       fennick-report --compare [--trades FILE]... OLD_FILE... -- [--trades FILE]... "
         "NEW_FILE...\n"
         "       fennick-report --combine-summaries [--output PATH] SUMMARY_FILE...\n";
}

std::string helpText() {
  // The five {} are filled in the order of the arguments at the end, so moving a paragraph that
  // holds one means moving its argument too. A literal brace in this text would have to be doubled
  // for fmt. Figures such as leverage 5 and the 95% interval are plain text and do not follow a
  // change in the code.
  return usageLine() + fmt::format(R"(
Summarises the files of one or more fennick sweeps. Each MAIN_FILE is a main output file
(fennick -out); several files, such as the shards of one sweep, are read as one.

  --trades FILE  a trade file (fennick -trades-out); may be given more than once. Adds profit
                 factor, expectancy, the 95% interval of the mean trade, average holding bars,
                 the uncertainty of each ranked result, its pooled book (equity, drawdown and
                 its duration, positions open at once, time in market, daily Sharpe and
                 Sortino), the book's equity of the top results, and exit reasons, take-profit
                 levels and holding times per strategy.
  --html FILE    also write a self-contained HTML page (heatmaps, tables, charts; no network)
  --top N        rows of the terminal tables (default {}; 0 shows every row)
  --fee-pct P    trading fee in percent of the notional, per side (default {})
  --rank R       order of the results: gross (total realized ROI), net (total ROI net of fees),
                 expectancy (mean ROI per trade net of fees) or lower (lower bound of the 95%
                 interval of the net mean trade; needs --trades). Default: net with trade
                 files, gross without.
  --min-trades N results with fewer trades over all symbols are listed apart, not ranked and
                 never called best (default {})
  --combo S/I/T  the combination of the per-symbol table, as strategy/interval/threshold
                 (strategy1_baseline/1h/0.2); default: the best result
  --snapshot DIR the snapshot the sweep was recorded into (fennick -snapshot-out) or replayed
                 from: each interval's window is then the first candle's open to the last
                 candle's close; the per-symbol table adds the market's own move over it, on
                 the strategy's side (buy or sell at the first candle's open, close at the last
                 candle's close, at leverage 5, no stop, no fees, liquidated at -100 once a low
                 or high wipes out the margin), and the results are set against it. A snapshot
                 that does not match the rows is warned about.
  --split S      walk-forward in one run (needs --trades): S is a date (2022-02-01, UTC
                 midnight, or an RFC 3339 time) or a fraction of each interval's span of the
                 trades (0.5: its first half). Trades entered before the split rank the
                 combinations (in-sample); the same combinations are scored on the trades
                 entered from it on (out-of-sample), with the persistence of the positive top
                 in-sample results and the number of trades each half rests on.
  --compare      compare two runs: OLD_FILE... -- NEW_FILE... (main files; a --trades flag
                 belongs to the side it is written in). Shows per combination and threshold
                 the ROI and rank in each, how many of OLD's positive top results (--top, at
                 least --min-trades trades) are still positive in NEW, and how many bars the
                 two runs' windows share per interval (a warning when they overlap).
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
The interval of the mean trade is a 95% t interval of the trades' ROI net of fees, clustered by
exit day (UTC): trades closing on one day count as one piece of evidence, with one degree of
freedom less than the exit days. A result whose interval includes 0, or that has none (fewer
than 2 exit days, or no spread), is marked with *. "How sure" lists per ranked result its exit
days, its end_of_window exits (closed only because the data ended), the one-sided p-value of a
net mean trade above 0 from the same clustered t statistic, and + for the results that survive
the Benjamini-Hochberg control of false discoveries at 5% among the ranked results, with how
many would clear the interval by chance alone (2.5% of the tests).

Results: combinations of one strategy and interval whose rows are identical at neighbouring
thresholds are shown once, with the range of thresholds (0.05-0.15).

Runs: rows with the same run_at and host are one source. Sources that started at most {}
minutes apart and hold disjoint symbols are the shards of one run, whatever their hosts. A
symbol and combination read more than once is counted once, from the newest source (by its
own run_at, then run_at text, then host; never by reading order), and a warning says so. Of a
symbol and interval only the newest source's outcome counts: rows, or a failed download.

A line that is not a valid row or trade is counted and listed with its file and line number;
it never stops the report. Exit status: 0 on success (also for empty files), 2 for a bad
command line, a file that cannot be read or written, or a snapshot that cannot be read.
)",
                                   kDefaultTop, kDefaultFeePct, kDefaultMinTrades,
                                   roundTripFeeRoi(kDefaultFeePct), kShardWindowSeconds / 60);
}

}  // namespace fennick::report

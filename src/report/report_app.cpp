// Running fennick-report: every input file is opened before any is read, so a missing file
// stops the run before it does any work; then the passes, the model and the outputs.
#include "report/report_app.hpp"

#include <algorithm>

#include <fmt/format.h>

#include "base/file.hpp"
#include "base/file_identity.hpp"
#include "format/record_json.hpp"
#include "report/model/report_model.hpp"
#include "report/model/snapshot_figures.hpp"
#include "report/options.hpp"
#include "report/read/input_pass.hpp"
#include "report/read/summary_combine.hpp"
#include "report/render/compare_text.hpp"
#include "report/render/html_report.hpp"
#include "report/render/text_report.hpp"

namespace fennick::report {

namespace {

ReportOutcome refused(const Error& error) {
  return ReportOutcome{2, {}, fmt::format("fennick-report: {}\n", error.message)};
}

// A failed file operation: "fennick-report: cannot open x.jsonl: No such file or directory".
ReportOutcome failed(const Error& error) {
  return refused(Error{"cannot " + error.message});
}

// The files in the order of their paths as text: what is read first never depends on the order
// the command line names them in, so neither do the sums, the lists of files and bad lines, nor
// which file names a run.
Result<std::vector<File>> openAll(std::vector<std::string> paths) {
  std::sort(paths.begin(), paths.end());
  std::vector<File> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) {
    auto file = File::openForReading(path);
    if (!file) return std::unexpected(file.error());
    files.push_back(std::move(*file));
  }
  return files;
}

// Reads one side's files into a model; the error is the failed file operation.
Result<ReportModel> readModel(const std::vector<std::string>& mainPaths,
                              const std::vector<std::string>& tradePaths,
                              const ModelSettings& settings) {
  auto mainFiles = openAll(mainPaths);
  if (!mainFiles) return std::unexpected(mainFiles.error());
  auto tradeFiles = openAll(tradePaths);
  if (!tradeFiles) return std::unexpected(tradeFiles.error());

  RowAggregator rows;
  TradeAggregator trades;
  BadLineLog bad;
  std::vector<FileStats> mainStats;
  std::vector<FileStats> tradeStats;
  for (const File& file : *mainFiles) {
    auto stats = readMainFile(file, rows, bad);
    if (!stats) return std::unexpected(stats.error());
    mainStats.push_back(std::move(*stats));
  }
  for (const File& file : *tradeFiles) {
    auto stats = readTradeFile(file, trades, bad);
    if (!stats) return std::unexpected(stats.error());
    tradeStats.push_back(std::move(*stats));
  }
  return buildModel(std::move(mainStats), std::move(tradeStats), rows,
                    tradePaths.empty() ? nullptr : &trades, bad, settings);
}

// The HTML page must not land on what the report reads: a file given as input (by path, or as
// the same file under another name) or anything inside the snapshot directory.
Result<void> checkPageIsNoInput(const Options& o) {
  if (!o.htmlFile) return {};
  const std::string& page = *o.htmlFile;
  for (const auto* files : {&o.mainFiles, &o.tradeFiles}) {
    for (const std::string& input : *files) {
      if (sameRegularFile(page, input)) {
        return fail("--html " + page + " is the input file " + input +
                    "; give the page a path of its own");
      }
    }
  }
  if (o.snapshotDir && liesInside(page, *o.snapshotDir)) {
    return fail("--html " + page + " lies inside the snapshot directory " + *o.snapshotDir +
                "; give the page a path outside it");
  }
  return {};
}

}  // namespace

ReportOutcome runReport(std::span<const std::string> args) {
  auto options = parseOptions(args);
  if (!options) {
    return ReportOutcome{2,
                         {},
                         fmt::format("fennick-report: {}\n{}Run fennick-report --help for more.\n",
                                     options.error().message, usageLine())};
  }
  if (options->help) return ReportOutcome{0, helpText(), {}};
  if (options->combineSummaries) {
    auto combined = combineSummaryFiles(options->mainFiles, options->output);
    if (!combined) return refused(combined.error());
    auto text = encodeSummaryIndented(*combined);
    if (!text) return refused(text.error());
    return ReportOutcome{0, *text + "\n", {}};
  }
  if (options->compare) {
    // Both sides rank alike: by the figures both have.
    ModelSettings settings = options->settings;
    if (!settings.rank) {
      settings.rank = !options->tradeFiles.empty() || !options->newTradeFiles.empty()
                          ? RankBy::kNet
                          : RankBy::kGross;
    }
    auto older = readModel(options->mainFiles, options->tradeFiles, settings);
    if (!older) return failed(older.error());
    auto newer = readModel(options->newMainFiles, options->newTradeFiles, settings);
    if (!newer) return failed(newer.error());
    return ReportOutcome{
        0, renderComparison(compareRuns(*older, *newer, options->top), *older, *newer), {}};
  }

  if (auto own = checkPageIsNoInput(*options); !own) return refused(own.error());
  auto model = readModel(options->mainFiles, options->tradeFiles, options->settings);
  if (!model) return failed(model.error());
  if (options->snapshotDir) {
    if (auto added = addSnapshotFigures(*model, *options->snapshotDir); !added) {
      return refused(added.error());
    }
  }
  ReportOutcome outcome{0, renderText(*model, options->top), {}};
  if (options->htmlFile) {
    if (auto written = replaceFile(*options->htmlFile, renderHtml(*model)); !written) {
      outcome.exitCode = 2;
      outcome.err = failed(written.error()).err;  // the terminal report still comes
    }
  }
  return outcome;
}

}  // namespace fennick::report

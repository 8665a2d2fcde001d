// Running fennick-report: every input file is opened before any is read, so a missing file
// stops the run before it does any work; then the passes, the model and the outputs.
#include "report_app.hpp"

#include <fmt/format.h>

#include "html_report.hpp"
#include "input_pass.hpp"
#include "options.hpp"
#include "output_text.hpp"
#include "report_model.hpp"
#include "text_report.hpp"

namespace fennick::report {

namespace {

ReportOutcome failed(std::string message) {
  return ReportOutcome{2, {}, fmt::format("fennick-report: {}\n", message)};
}

std::expected<std::vector<InputFile>, std::string> openAll(const std::vector<std::string>& paths) {
  std::vector<InputFile> files;
  files.reserve(paths.size());
  for (const std::string& path : paths) {
    auto file = InputFile::open(path);
    if (!file) return std::unexpected("cannot open " + file.error());
    files.push_back(std::move(*file));
  }
  return files;
}

}  // namespace

ReportOutcome runReport(std::span<const std::string> args) {
  auto options = parseOptions(args);
  if (!options) {
    return ReportOutcome{2,
                         {},
                         fmt::format("fennick-report: {}\n{}Run fennick-report --help for more.\n",
                                     options.error(), usageLine())};
  }
  if (options->help) return ReportOutcome{0, helpText(), {}};

  auto mainFiles = openAll(options->mainFiles);
  if (!mainFiles) return failed(mainFiles.error());
  auto tradeFiles = openAll(options->tradeFiles);
  if (!tradeFiles) return failed(tradeFiles.error());

  RowAggregator rows;
  TradeAggregator trades;
  BadLineLog bad;
  std::vector<FileStats> mainStats;
  std::vector<FileStats> tradeStats;
  for (const InputFile& file : *mainFiles) {
    auto stats = readMainFile(file, rows, bad);
    if (!stats) return failed("cannot read " + stats.error());
    mainStats.push_back(std::move(*stats));
  }
  for (const InputFile& file : *tradeFiles) {
    auto stats = readTradeFile(file, trades, bad);
    if (!stats) return failed("cannot read " + stats.error());
    tradeStats.push_back(std::move(*stats));
  }

  const bool hasTrades = !options->tradeFiles.empty();
  const ReportModel model = buildModel(std::move(mainStats), std::move(tradeStats), rows,
                                       hasTrades ? &trades : nullptr, bad, options->feePct);
  ReportOutcome outcome{0, renderText(model, options->top), {}};
  if (options->htmlFile) {
    auto written = writeWholeFile(*options->htmlFile, renderHtml(model));
    if (!written) {
      outcome.exitCode = 2;
      outcome.err = fmt::format("fennick-report: {}\n", written.error());
    }
  }
  return outcome;
}

}  // namespace fennick::report

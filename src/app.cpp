// The whole run of fennick behind main(): setup, the sweep, the summary and the exit status.
// Everything that touches the outside world comes in through RunEnv so tests can replace it.
#include "app.hpp"

#include <optional>

#include "fd_text.hpp"
#include "flags.hpp"
#include "jsonl_writer.hpp"
#include "market/json_fetch.hpp"
#include "output_file.hpp"
#include "progress_line.hpp"
#include "run_identity.hpp"
#include "summary_printer.hpp"
#include "symbols.hpp"

namespace fennick {

int runFennick(std::span<const std::string> args, const RunEnv& env) {
  FlagParse flags = parseFlags(args);
  if (flags.kind == FlagParse::Kind::Help) {
    writeText(env.stderrFd, flags.message);
    return 0;
  }
  if (flags.kind == FlagParse::Kind::Error) {
    writeText(env.stderrFd, flags.message);
    return 2;
  }
  const Options& opt = flags.options;

  const std::string host = hostName();
  const std::string runAt = formatRunAt(env.clock());

  auto instruments = market::fetchInstruments(env.restBase, env.sleep);
  if (!instruments) {
    writeText(env.stderrFd, "fetch instruments failed: " + instruments.error() + "\n");
    return 2;
  }
  const std::vector<std::string> symbols =
      selectSymbols(*instruments, opt.shard, opt.shards, opt.maxSymbols);
  instruments->clear();

  auto mainFile = OutputFile::create(opt.out);
  if (!mainFile) {
    writeText(env.stderrFd, mainFile.error() + "\n");
    return 2;
  }
  std::optional<OutputFile> tradeFile;
  if (!opt.tradesOut.empty()) {
    auto created = OutputFile::create(opt.tradesOut);
    if (!created) {
      (void)mainFile->close();
      writeText(env.stderrFd, created.error() + "\n");
      return 2;
    }
    tradeFile.emplace(std::move(*created));
  }

  Summary sum;
  sum.RunAt = runAt;
  sum.Host = host;
  sum.Shard = opt.shard;
  sum.Shards = opt.shards;
  sum.Symbols = static_cast<std::int64_t>(symbols.size());
  sum.Output = opt.out;

  JsonlWriter rowWriter(mainFile->fd(), mainFile->path());
  std::optional<JsonlWriter> tradeWriter;
  if (tradeFile) tradeWriter.emplace(tradeFile->fd(), tradeFile->path());

  // The status line appears only on a terminal; scripts reading stderr see nothing extra.
  std::optional<ProgressLine> progress;
  if (!env.observer && ::isatty(env.stderrFd) == 1) progress.emplace(env.stderrFd);
  SweepObserver* observer = env.observer ? env.observer : (progress ? &*progress : nullptr);

  runSweep(SweepInputs{runAt, host, symbols, env.restBase},
           SweepOutputs{rowWriter, tradeWriter ? &*tradeWriter : nullptr}, sum, env.sleep,
           observer);

  (void)printSummary(sum, env.stdoutFd);

  // A sweep whose output did not reach the disk is not a success: the rows are the product.
  std::vector<std::string> lost;
  if (tradeWriter && tradeWriter->failure()) lost.push_back(*tradeWriter->failure());
  if (rowWriter.failure()) lost.push_back(*rowWriter.failure());
  if (tradeFile) {
    if (auto closed = tradeFile->close(); !closed) lost.push_back(closed.error());
  }
  if (auto closed = mainFile->close(); !closed) lost.push_back(closed.error());
  for (const std::string& msg : lost) writeText(env.stderrFd, "fennick: " + msg + "\n");
  return lost.empty() ? 0 : 1;
}

}  // namespace fennick

// The whole run of fennick behind main(): flags, run identity, the instrument list and the
// symbols of this worker, the output files, the sweep, the summary and the exit status.
#include "app.hpp"

#include <optional>
#include <vector>

#include "base/display_text.hpp"
#include "base/file.hpp"
#include "flags.hpp"
#include "format/record_output.hpp"
#include "market/instruments.hpp"
#include "progress_line.hpp"
#include "run_stamp.hpp"
#include "sweep.hpp"
#include "symbols.hpp"

namespace fennick {
namespace {

void say(Env& env, std::string_view text) {
  (void)writeWhole(env.stderrFd(), text, "standard error");
}

}  // namespace

int runFennick(std::span<const std::string> args, Env& env, std::string_view restBase) {
  const Result<Options> flags = parseFlags(args);
  if (!flags) {
    say(env, flags.error().message);
    return 2;
  }
  const Options& opt = *flags;
  if (opt.help) {
    say(env, flagUsage());
    return 0;
  }
  // Two descriptors with their own offsets on one file would overwrite each other's lines.
  if (!opt.tradesOut.empty() && sameRegularFile(opt.out, opt.tradesOut)) {
    say(env, "fennick: -out and -trades-out name the same file, " + opt.out +
                 "; give the trade file a path of its own\n");
    return 2;
  }

  const std::string host = env.hostName();
  const std::string runAt = formatRunAt(env.now());

  auto instruments = market::fetchInstruments(env, restBase);
  if (!instruments) {
    // The text may quote the exchange's answer: a terminal sees its control bytes escaped.
    const std::string& why = instruments.error().message;
    say(env, "fetch instruments failed: " +
                 (env.isTerminal(env.stderrFd()) ? terminalSafe(why) : why) + "\n");
    return 2;
  }
  const std::vector<std::string> symbols =
      selectSymbols(*instruments, opt.shard, opt.shards, opt.maxSymbols);
  instruments->clear();

  auto mainFile = File::createForWriting(opt.out);
  if (!mainFile) {
    say(env, mainFile.error().message + "\n");
    return 2;
  }
  std::optional<File> tradeFile;
  if (!opt.tradesOut.empty()) {
    auto created = File::createForWriting(opt.tradesOut);
    if (!created) {
      (void)mainFile->close();
      say(env, created.error().message + "\n");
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
  if (env.isTerminal(env.stderrFd())) progress.emplace(env, env.stderrFd());

  runSweep(env, SweepInputs{runAt, host, symbols, std::string(restBase)},
           SweepOutputs{rowWriter, tradeWriter ? &*tradeWriter : nullptr}, sum,
           progress ? static_cast<SweepObserver&>(*progress) : quietObserver());

  (void)printSummary(sum, env.stdoutFd());

  // A sweep whose output did not reach the disk is not a success: the rows are the product.
  std::vector<Error> lost;
  if (tradeWriter && tradeWriter->failure()) lost.push_back(*tradeWriter->failure());
  if (rowWriter.failure()) lost.push_back(*rowWriter.failure());
  if (tradeFile) {
    if (auto closed = tradeFile->close(); !closed) lost.push_back(closed.error());
  }
  if (auto closed = mainFile->close(); !closed) lost.push_back(closed.error());
  for (const Error& e : lost) say(env, "fennick: " + e.message + "\n");
  return lost.empty() ? 0 : 1;
}

}  // namespace fennick

// The whole run of fennick behind main(): flags, run identity, the instrument list and the
// symbols of this worker, the output files, the sweep, the summary and the exit status.
#include "sweep/app.hpp"

#include <memory>
#include <optional>
#include <vector>

#include "base/display_text.hpp"
#include "base/file.hpp"
#include "base/file_identity.hpp"
#include "format/record_output.hpp"
#include "format/run_at.hpp"
#include "market/instruments.hpp"
#include "store/candle_store.hpp"
#include "sweep/exchange_source.hpp"
#include "sweep/flags.hpp"
#include "sweep/progress_line.hpp"
#include "sweep/sweep.hpp"
#include "sweep/symbols.hpp"
#include "version.hpp"

namespace fennick {
namespace {

void sayRaw(Env& env, std::string_view text) {
  (void)writeWhole(env.stderrFd(), text, "standard error");
}

// Messages quote texts from outside (an exchange's message, a file name read from a shared
// snapshot's manifest): a terminal sees each line with its control and invisible characters
// escaped; a file or pipe gets the bytes.
void say(Env& env, std::string_view text) {
  sayRaw(env, env.isTerminal(env.stderrFd()) ? terminalSafeLines(text) : std::string(text));
}

// An output file inside the snapshot directory the run reads or records into would overwrite
// the snapshot or leave it holding a stranger; the text says which, or is empty.
std::string outputInSnapshot(const Options& opt) {
  const std::pair<std::string_view, const std::string*> outputs[] = {
      {"-out", &opt.out}, {"-trades-out", &opt.tradesOut}};
  for (const auto& [flag, path] : outputs) {
    for (const std::string* dir : {&opt.snapshotIn, &opt.snapshotOut}) {
      if (path->empty() || dir->empty() || !liesInside(*path, *dir)) continue;
      return "fennick: " + std::string(flag) + " " + *path +
             " lies inside the snapshot directory " + *dir + "; write it outside\n";
    }
  }
  return {};
}

// The instruments of an -offline run: those the store holds, as live USDT swaps.
Result<std::vector<market::Instrument>> storedInstruments(store::CandleStore& store) {
  auto ids = store.instruments();
  if (!ids) return std::unexpected(std::move(ids.error()));
  std::vector<market::Instrument> out;
  out.reserve(ids->size());
  for (std::string& id : *ids) {
    market::Instrument i;
    i.InstID = std::move(id);
    i.State = "live";
    i.SettleCcy = "USDT";
    out.push_back(std::move(i));
  }
  return out;
}

}  // namespace

int runFennick(std::span<const std::string> args, Env& env, std::string_view restBase) {
  const Result<Options> flags = parseFlags(args);
  if (!flags) {
    sayRaw(env, flags.error().message);
    return 2;
  }
  const Options& opt = *flags;
  if (opt.help) {
    sayRaw(env, flagUsage());
    return 0;
  }
  if (opt.version) {
    (void)writeWhole(env.stdoutFd(), std::string(kVersionText) + "\n", "standard output");
    return 0;
  }
  if (auto combined = checkHistoryFlags(opt); !combined) {
    say(env, "fennick: " + combined.error().message + "\n");
    return 2;
  }
  // Two descriptors with their own offsets on one file would overwrite each other's lines.
  if (!opt.tradesOut.empty() && sameRegularFile(opt.out, opt.tradesOut)) {
    say(env, "fennick: -out and -trades-out name the same file, " + opt.out +
                 "; give the trade file a path of its own\n");
    return 2;
  }
  if (const std::string inside = outputInSnapshot(opt); !inside.empty()) {
    say(env, inside);
    return 2;
  }
  // An output file on the candle store would empty it.
  for (const std::string* path : {&opt.out, &opt.tradesOut}) {
    if (!opt.store.empty() && !path->empty() && sameRegularFile(*path, opt.store)) {
      say(env, "fennick: " + *path + " is the -store file; write the output elsewhere\n");
      return 2;
    }
  }

  // A file that is not a store of ours is refused before anything else is touched.
  std::optional<store::CandleStore> candleStore;
  if (!opt.store.empty()) {
    auto opened = store::CandleStore::open(opt.store, opt.offline);
    if (!opened) {
      say(env, "fennick: " + opened.error().message + "\n");
      return 2;
    }
    candleStore.emplace(std::move(*opened));
  }

  auto chosen = ExchangeSource::choose(opt, args, env, restBase);
  if (!chosen) {
    say(env, "fennick: " + chosen.error().message + "\n");
    return 2;
  }
  ExchangeSource& source = **chosen;
  Env& runEnv = source.env();
  const std::string& base = source.restBase();

  const std::string host = runEnv.hostName();
  const auto startedAt = runEnv.now();
  const std::string runAt = formatRunAt(startedAt, runEnv.utcOffset(startedAt));
  // A recording of a run that reached its end gets its manifest, whatever the exchange
  // answered; a failure to write it is said.
  auto finishRecording = [&]() -> std::optional<Error> {
    auto finished = source.finish(runAt, host);
    if (finished) return std::nullopt;
    return finished.error();
  };
  auto stopEarly = [&](const std::string& text) {
    say(env, text);
    if (auto lost = finishRecording()) say(env, "fennick: " + lost->message + "\n");
    return 2;
  };
  // A run stopped by a fault of its own (an output file it cannot make) never asked for the
  // rest of what it would have recorded: no manifest vouches for it, so its replay is refused
  // as incomplete instead of inventing errors the recording never saw.
  auto stopUnfinished = [&](const std::string& text) {
    say(env, text);
    return 2;
  };

  auto instruments =
      opt.offline ? storedInstruments(*candleStore) : market::fetchInstruments(runEnv, base);
  if (!instruments && opt.offline)
    return stopEarly("fennick: " + instruments.error().message + "\n");
  if (!instruments) {
    if (source.fault()) return stopEarly("fennick: " + source.fault()->message + "\n");
    source.instrumentsFailed(instruments.error());
    return stopEarly("fetch instruments failed: " + instruments.error().message + "\n");
  }
  const std::vector<std::string> symbols =
      selectSymbols(*instruments, opt.shard, opt.shards, opt.maxSymbols);
  instruments->clear();
  if (auto present = source.checkPresent(symbols); !present) {
    return stopEarly("fennick: " + present.error().message + "\n");
  } else if (!present->empty()) {
    say(env, "fennick: " + *present);
  }

  // Opened without truncating: only once the two are known to be distinct files that the run
  // does not read (whatever links led to them) are they emptied.
  auto mainFile = File::openForWritingKept(opt.out);
  if (!mainFile) return stopUnfinished(mainFile.error().message + "\n");
  std::optional<File> tradeFile;
  if (!opt.tradesOut.empty()) {
    auto created = File::openForWritingKept(opt.tradesOut);
    if (!created) return stopUnfinished(created.error().message + "\n");
    tradeFile.emplace(std::move(*created));
  }
  const auto mainId = regularFileIdOf(mainFile->fd());
  if (tradeFile && mainId && mainId == regularFileIdOf(tradeFile->fd())) {
    return stopUnfinished("fennick: -out and -trades-out name the same file, " + opt.out +
                          "; give the trade file a path of its own\n");
  }
  for (File* f : {&*mainFile, tradeFile ? &*tradeFile : nullptr}) {
    if (f == nullptr) continue;
    if (const auto id = regularFileIdOf(f->fd()); id && source.readsFile(*id)) {
      return stopUnfinished("fennick: " + f->path() + " is a file of the snapshot " +
                            opt.snapshotIn + "; write the output elsewhere\n");
    }
    if (auto emptied = f->truncate(); !emptied) {
      return stopUnfinished("fennick: " + emptied.error().message + "\n");
    }
  }

  Summary sum;
  sum.RunAt = runAt;
  sum.Host = host;
  sum.Shard = opt.shard;
  sum.Shards = opt.shards;
  sum.Symbols = static_cast<std::int64_t>(symbols.size());
  sum.Output = opt.out;
  sum.HistoryDays = opt.historyDays;

  const int days = static_cast<int>(opt.historyDays);
  std::unique_ptr<SeriesSource> series;
  if (opt.offline) {
    series = storedCandles(days, *candleStore);
  } else if (days > 0) {
    series = historyCandles(base, days, candleStore ? &*candleStore : nullptr);
  } else {
    series = latestCandles(base);
  }

  JsonlWriter rowWriter(mainFile->fd(), mainFile->path());
  std::optional<JsonlWriter> tradeWriter;
  if (tradeFile) tradeWriter.emplace(tradeFile->fd(), tradeFile->path());

  // The status line appears only on a terminal; scripts reading stderr see nothing extra.
  std::optional<ProgressLine> progress;
  if (env.isTerminal(env.stderrFd())) progress.emplace(env, env.stderrFd());

  runSweep(runEnv, SweepInputs{runAt, host, symbols, base, &source.fault(), series.get()},
           SweepOutputs{rowWriter, tradeWriter ? &*tradeWriter : nullptr}, sum,
           source.observer(progress ? static_cast<SweepObserver&>(*progress) : quietObserver()));
  if (source.fault()) {
    // A damaged snapshot: the rows so far stay in the files, but no summary vouches for them.
    say(env, "fennick: " + source.fault()->message + "\n");
    return 2;
  }
  if (series->fault()) {
    // A store that failed: the same.
    say(env, "fennick: " + series->fault()->message + "\n");
    return 2;
  }

  (void)printSummary(sum, env.stdoutFd());

  // A sweep whose output did not reach the disk is not a success: the rows are the product.
  std::vector<Error> lost;
  if (tradeWriter && tradeWriter->failure()) lost.push_back(*tradeWriter->failure());
  if (rowWriter.failure()) lost.push_back(*rowWriter.failure());
  if (tradeFile) {
    if (auto closed = tradeFile->close(); !closed) lost.push_back(closed.error());
  }
  if (auto closed = mainFile->close(); !closed) lost.push_back(closed.error());
  if (auto recorded = finishRecording()) lost.push_back(*recorded);
  for (const Error& e : lost) say(env, "fennick: " + e.message + "\n");
  return lost.empty() ? 0 : 1;
}

}  // namespace fennick

// Command-line front of the benchmark exchange: serves until SIGINT/SIGTERM or until standard input
// closes, then prints what it served as one JSON object on standard output.
#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>

#include "base/error.hpp"
#include "bench_exchange.hpp"

namespace {

using fennick::fail;
using fennick::Result;
using fennick::bench::BenchExchange;
using fennick::bench::ExchangeOptions;
using fennick::bench::ExchangeStats;

constexpr const char* kUsage =
    "usage: fennick_bench_exchange --symbols N [--latency-ms L] [--port P] [--port-file PATH] "
    "[--gzip]\n"
    "Serves a deterministic market of N live USDT swaps (300 candles per bar) on 127.0.0.1,\n"
    "sleeping L ms before every response. Runs until SIGINT/SIGTERM or end of standard\n"
    "input, then prints its counts as JSON on standard output.\n";

struct Args {
  ExchangeOptions exchange;
  std::string portFile;
};

// The whole text must be the number: "12ms" stops early at 'm' and is refused, as are an empty
// text, "-1" and a value too large for int.
Result<int> parseInt(std::string_view flag, std::string_view text) {
  int v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < 0) {
    return fail(fmt::format("{} wants a whole number >= 0, not \"{}\"", flag, text));
  }
  return v;
}

// Apart from --gzip, a flag takes the next argument as its value, and a repeated flag overwrites
// the earlier value.
Result<Args> parseArgs(int argc, char** argv) {
  Args a;
  bool haveSymbols = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view flag = argv[i];
    if (flag == "--gzip") {
      a.exchange.gzip = true;
      continue;
    }
    // Checked before the index moves on, so a flag at the end of the line is reported instead of
    // reading past the arguments.
    if (i + 1 >= argc) return fail(fmt::format("{} needs a value", flag));
    const std::string_view value = argv[++i];
    if (flag == "--port-file") {
      a.portFile = value;
      continue;
    }
    auto n = parseInt(flag, value);
    if (!n) return std::unexpected(n.error());
    if (flag == "--symbols") {
      a.exchange.symbols = *n;
      haveSymbols = true;
    } else if (flag == "--latency-ms") {
      a.exchange.latency = std::chrono::milliseconds(*n);
    } else if (flag == "--port") {
      a.exchange.port = *n;
    } else {
      return fail(fmt::format("unknown flag {}", flag));
    }
  }
  // Tracks whether the flag was given, not its value, so "--symbols 0" is accepted.
  if (!haveSymbols) return fail(std::string("--symbols is required"));
  return a;
}

// Writes the port under a temporary name first, so a reader never sees half a file.
Result<void> writePortFile(const std::string& path, int port) {
  // The temporary file sits beside the target, so the rename stays within one directory and
  // replaces the target in one step.
  const std::string tmp = path + ".tmp";
  std::FILE* f = std::fopen(tmp.c_str(), "w");
  if (!f) return fail("cannot create " + tmp);
  const bool written = std::fprintf(f, "%d\n", port) > 0;
  // Closed whether or not the print succeeded. Buffered output may only reach the file here, so a
  // full disk can show up in this result alone.
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed || std::rename(tmp.c_str(), path.c_str()) != 0) {
    return fail("cannot write " + path);
  }
  return {};
}

// A signalfd for SIGINT and SIGTERM, which are blocked for the whole process (the server's threads
// inherit the mask), closed on destruction.
class StopSignals {
 public:
  // Create this before any other thread starts, or that thread would not inherit the mask and a
  // signal could end the process before the counts are printed.
  StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals must be blocked for the descriptor to receive them in place of their default
    // action. If either call fails, fd_ stays -1, which main checks.
    if (pthread_sigmask(SIG_BLOCK, &set, nullptr) == 0) fd_ = signalfd(-1, &set, SFD_CLOEXEC);
  }
  ~StopSignals() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
};

// Returns on a stop signal or once standard input reaches its end (or fails).
void waitForStop(const StopSignals& signals) {
  // The poll has no timeout, so the thread sleeps until one of the two descriptors has something
  // to report.
  pollfd fds[2] = {{signals.fd(), POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    // The signal is not read from the descriptor; its arrival is all that matters.
    if (fds[0].revents != 0) return;
    if (fds[1].revents != 0) {
      char buf[256];
      // Input is read only to be thrown away: unread bytes would make poll return again at once.
      // Zero bytes means end of input, while an interrupted read or one without data just goes
      // round again.
      const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }
}

std::string statsJson(const Args& a, int port, const ExchangeStats& s) {
  // Doubled braces print as single ones. Latency is in milliseconds, but handler time is turned
  // into seconds: 1,500,000 ns prints as 0.001500.
  return fmt::format(
      R"({{"port":{},"symbols":{},"latency_ms":{},"gzip":{},"requests":{},)"
      R"("instrument_requests":{},"candle_requests":{},"unknown_requests":{},"connections":{},)"
      R"("body_bytes":{},"handler_seconds":{:.6f}}})",
      port, a.exchange.symbols, a.exchange.latency.count(), a.exchange.gzip, s.requests,
      s.instrumentRequests, s.candleRequests, s.unknownRequests, s.connections, s.bodyBytes,
      std::chrono::duration<double>(s.handlerTime).count());
}

}  // namespace

// Exits with 2 for bad arguments, 1 when setting up fails and 0 after a normal stop.
int main(int argc, char** argv) {
  auto args = parseArgs(argc, argv);
  if (!args) {
    std::fputs(fmt::format("fennick_bench_exchange: {}\n{}", args.error().message, kUsage).c_str(),
               stderr);
    return 2;
  }
  // Comes before the exchange starts, because the server's threads take over the signal mask in
  // force when they are created.
  StopSignals signals;
  if (signals.fd() < 0) {
    std::fputs("fennick_bench_exchange: cannot watch SIGINT/SIGTERM\n", stderr);
    return 1;
  }
  auto exchange = BenchExchange::start(args->exchange);
  if (!exchange) {
    std::fputs(fmt::format("fennick_bench_exchange: {}\n", exchange.error().message).c_str(),
               stderr);
    return 1;
  }
  // Asked of the server rather than taken from the arguments, since port 0 lets the system choose.
  const int port = (*exchange)->port();
  // Written once the server is listening, so a script that waits for the file can connect as soon
  // as it appears.
  if (!args->portFile.empty()) {
    if (auto ok = writePortFile(args->portFile, port); !ok) {
      std::fputs(fmt::format("fennick_bench_exchange: {}\n", ok.error().message).c_str(), stderr);
      return 1;
    }
  }
  waitForStop(signals);
  (*exchange)->stop();
  // The counts are read after stop has joined the server's threads, so no request can still change
  // them.
  std::puts(statsJson(*args, port, (*exchange)->stats()).c_str());
  return 0;
}

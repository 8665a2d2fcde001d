// The exchange that the sweep benchmark runs fennick against: a deterministic market of N symbols
// on 127.0.0.1, a set latency per response, and counts of requests, connections and handler time.
#include "bench_exchange.hpp"

#include <httplib.h>

#include <atomic>
#include <exception>
#include <functional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "grid.hpp"
#include "support/candle_body.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::bench {
namespace {

constexpr const char* kInstrumentsPath = "/api/v5/public/instruments";
constexpr const char* kCandlesPath = "/api/v5/market/candles";
constexpr const char* kUnknownInstrument =
    R"({"code":"51001","msg":"Instrument ID does not exist","data":[]})";
constexpr std::size_t kServerThreads = 4;

std::string candleKey(std::string_view instId, std::string_view bar) {
  std::string key(instId);
  key += '|';
  key += bar;
  return key;
}

// The server hands every accepted socket to its task queue, so counting enqueues counts accepts.
class CountingQueue : public httplib::TaskQueue {
 public:
  explicit CountingQueue(std::atomic<std::int64_t>& accepted)
      : accepted_(accepted), pool_(kServerThreads) {}
  void enqueue(std::function<void()> fn) override {
    accepted_.fetch_add(1, std::memory_order_relaxed);
    pool_.enqueue(std::move(fn));
  }
  void shutdown() override { pool_.shutdown(); }

 private:
  std::atomic<std::int64_t>& accepted_;
  httplib::ThreadPool pool_;
};

std::expected<std::string, std::string> gzipped(const std::string& body) {
  httplib::detail::gzip_compressor gz;
  std::string out;
  const bool ok =
      gz.compress(body.data(), body.size(), /*last=*/true, [&out](const char* data, std::size_t n) {
        out.append(data, n);
        return true;
      });
  if (!ok) return std::unexpected(std::string("gzip compression failed"));
  return out;
}

}  // namespace

struct BenchExchange::Impl {
  ExchangeOptions opts;
  std::string instrumentsBody;
  std::unordered_map<std::string, std::string> candleBodies;  // "instId|bar" -> body
  std::string unknownBody = kUnknownInstrument;

  httplib::Server server;
  int port = 0;
  std::thread thread;
  bool stopped = false;

  std::atomic<std::int64_t> requests{0};
  std::atomic<std::int64_t> instrumentRequests{0};
  std::atomic<std::int64_t> candleRequests{0};
  std::atomic<std::int64_t> unknownRequests{0};
  std::atomic<std::int64_t> connections{0};
  std::atomic<std::int64_t> bodyBytes{0};
  std::atomic<std::int64_t> handlerNanos{0};

  std::expected<void, std::string> buildMarket() {
    const std::vector<testing::InstrumentEntry> list =
        testing::instrumentList(opts.symbols, opts.seed);
    instrumentsBody = testing::instrumentEnvelope(list);
    for (const testing::InstrumentEntry& e : list) {
      if (!e.selectable) continue;
      for (const IntervalBar& iv : kIntervals) {
        candleBodies.emplace(
            candleKey(e.instId, iv.bar),
            testing::candleBodyOf(testing::walkCandles(e.instId, iv.bar, kCandleLimit)));
      }
    }
    if (!opts.gzip) return {};
    auto squeeze = [](std::string& body) -> std::expected<void, std::string> {
      auto z = gzipped(body);
      if (!z) return std::unexpected(z.error());
      body = std::move(*z);
      return {};
    };
    if (auto ok = squeeze(instrumentsBody); !ok) return ok;
    if (auto ok = squeeze(unknownBody); !ok) return ok;
    for (auto& [key, body] : candleBodies) {
      if (auto ok = squeeze(body); !ok) return ok;
    }
    return {};
  }

  // Sends a precomputed body as it is: a body of known length from a provider is never
  // compressed again by the server.
  void send(const std::string& body, httplib::Response& res) {
    if (opts.gzip) res.set_header("Content-Encoding", "gzip");
    const std::string* b = &body;
    res.set_content_provider(body.size(), "application/json",
                             [b](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                               sink.write(b->data() + offset, std::min(length, b->size() - offset));
                               return true;
                             });
    bodyBytes.fetch_add(static_cast<std::int64_t>(body.size()), std::memory_order_relaxed);
  }

  void serve(const httplib::Request& req, httplib::Response& res) {
    const auto entered = std::chrono::steady_clock::now();
    if (opts.latency.count() > 0) std::this_thread::sleep_for(opts.latency);
    requests.fetch_add(1, std::memory_order_relaxed);
    const std::string* body = nullptr;
    if (req.path == kInstrumentsPath) {
      instrumentRequests.fetch_add(1, std::memory_order_relaxed);
      body = &instrumentsBody;
    } else if (req.path == kCandlesPath) {
      candleRequests.fetch_add(1, std::memory_order_relaxed);
      auto it =
          candleBodies.find(candleKey(req.get_param_value("instId"), req.get_param_value("bar")));
      if (it != candleBodies.end()) body = &it->second;
    }
    if (!body) {
      unknownRequests.fetch_add(1, std::memory_order_relaxed);
      if (req.path != kCandlesPath) res.status = 404;
      body = &unknownBody;
    }
    send(*body, res);
    const auto spent = std::chrono::steady_clock::now() - entered;
    handlerNanos.fetch_add(std::chrono::duration_cast<std::chrono::nanoseconds>(spent).count(),
                           std::memory_order_relaxed);
  }
};

std::expected<std::unique_ptr<BenchExchange>, std::string> BenchExchange::start(
    const ExchangeOptions& opts) {
  if (opts.symbols < 0) return std::unexpected(std::string("--symbols must not be negative"));
  try {
    auto impl = std::make_unique<Impl>();
    impl->opts = opts;
    if (auto built = impl->buildMarket(); !built) return std::unexpected(built.error());

    Impl* p = impl.get();
    httplib::Server& s = impl->server;
    s.set_tcp_nodelay(true);
    s.set_keep_alive_max_count(1000000);
    s.set_keep_alive_timeout(30);
    s.new_task_queue = [p] { return new CountingQueue(p->connections); };
    s.Get(".*", [p](const httplib::Request& req, httplib::Response& res) { p->serve(req, res); });

    if (opts.port == 0) {
      impl->port = s.bind_to_any_port("127.0.0.1");
    } else if (s.bind_to_port("127.0.0.1", opts.port)) {
      impl->port = opts.port;
    }
    if (impl->port <= 0) {
      return std::unexpected("cannot listen on 127.0.0.1:" + std::to_string(opts.port));
    }
    impl->thread = std::thread([p] { p->server.listen_after_bind(); });
    // stop() does nothing before the accept loop runs, so wait for it.
    while (!s.is_running()) std::this_thread::yield();
    return std::unique_ptr<BenchExchange>(new BenchExchange(std::move(impl)));
  } catch (const std::exception& e) {
    return std::unexpected(std::string("cannot start the exchange: ") + e.what());
  }
}

BenchExchange::BenchExchange(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BenchExchange::~BenchExchange() {
  stop();
}

int BenchExchange::port() const {
  return impl_->port;
}

void BenchExchange::stop() {
  if (impl_->stopped) return;
  impl_->stopped = true;
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

ExchangeStats BenchExchange::stats() const {
  const Impl& i = *impl_;
  ExchangeStats s;
  s.requests = i.requests.load();
  s.instrumentRequests = i.instrumentRequests.load();
  s.candleRequests = i.candleRequests.load();
  s.unknownRequests = i.unknownRequests.load();
  s.connections = i.connections.load();
  s.bodyBytes = i.bodyBytes.load();
  s.handlerTime = std::chrono::nanoseconds(i.handlerNanos.load());
  return s;
}

}  // namespace fennick::bench

// The exchange that the sweep benchmark runs fennick against: a deterministic market of N symbols
// on 127.0.0.1, a set latency per response, and counts of requests, connections and handler time.
#include "bench_exchange.hpp"
#include "base/error.hpp"

#include <atomic>
#include <exception>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "format/grid.hpp"
#include "lean_http_server.hpp"
#include "snapshot/gzip_body.hpp"
#include "support/candle_body.hpp"
#include "support/sweep_dataset.hpp"

namespace fennick::bench {
namespace {

constexpr const char* kInstrumentsPath = "/api/v5/public/instruments";
constexpr const char* kCandlesPath = "/api/v5/market/candles";
constexpr const char* kUnknownInstrument =
    R"({"code":"51001","msg":"Instrument ID does not exist","data":[]})";

// Both the build and the look-up must make their keys here, so that they agree. Symbol "A" with
// bar "1H" gives "A|1H".
std::string candleKey(std::string_view instId, std::string_view bar) {
  std::string key(instId);
  key += '|';
  key += bar;
  return key;
}

}  // namespace

// The bodies are written only by buildMarket, before the server exists, and are only read
// afterwards, so the connection threads share them without a lock. The counters change on those
// threads and are therefore atomic. The server is declared after the bodies so that it is
// destroyed before them.
struct BenchExchange::Impl {
  ExchangeOptions opts;
  std::string instrumentsBody;
  std::unordered_map<std::string, std::string> candleBodies;  // "instId|bar" -> body
  // A string of its own rather than the constant, because the gzip option replaces its content.
  std::string unknownBody = kUnknownInstrument;

  std::unique_ptr<LeanHttpServer> server;

  std::atomic<std::int64_t> requests{0};
  std::atomic<std::int64_t> instrumentRequests{0};
  std::atomic<std::int64_t> candleRequests{0};
  std::atomic<std::int64_t> unknownRequests{0};
  std::atomic<std::int64_t> bodyBytes{0};

  // Has to finish before the server starts: serve hands out pointers into these strings, so they
  // may not change or move later.
  Result<void> buildMarket() {
    const std::vector<testing::InstrumentEntry> list =
        testing::instrumentList(opts.symbols, opts.seed);
    instrumentsBody = testing::instrumentEnvelope(list);
    for (const testing::InstrumentEntry& e : list) {
      // Such an entry stays in the instrument list but gets no candles, so asking for its candles
      // yields the unknown-instrument answer.
      if (!e.selectable) continue;
      for (const IntervalBar& iv : kIntervals) {
        candleBodies.emplace(
            candleKey(e.instId, iv.bar),
            testing::candleBodyOf(testing::walkCandles(e.instId, iv.bar, kCandleLimit)));
      }
    }
    if (!opts.gzip) return {};
    // Replaces a body by its compressed form; the first failure ends the build and is passed up to
    // start.
    auto squeeze = [](std::string& body) -> Result<void> {
      auto z = snapshot::gzipBody(body);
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

  // Answers from the precomputed bodies; the latency is slept before the answer is chosen.
  HttpResponse serve(const HttpRequest& req) {
    // Holds up only the calling connection, since each connection has its own thread; parallel
    // connections sleep side by side.
    if (opts.latency.count() > 0) std::this_thread::sleep_for(opts.latency);
    requests.fetch_add(1, std::memory_order_relaxed);
    HttpResponse res;
    res.gzip = opts.gzip;
    if (req.path == kInstrumentsPath) {
      instrumentRequests.fetch_add(1, std::memory_order_relaxed);
      res.body = &instrumentsBody;
    } else if (req.path == kCandlesPath) {
      candleRequests.fetch_add(1, std::memory_order_relaxed);
      auto it = candleBodies.find(
          candleKey(queryValue(req.query, "instId"), queryValue(req.query, "bar")));
      // A miss leaves the body null, which the next block takes as the sign of an unknown request.
      if (it != candleBodies.end()) res.body = &it->second;
    }
    if (!res.body) {
      unknownRequests.fetch_add(1, std::memory_order_relaxed);
      // Unknown candles keep status 200 and carry the error in the JSON code; other paths get 404.
      // A missed candle request therefore counts under both candleRequests and unknownRequests.
      if (req.path != kCandlesPath) res.status = 404;
      res.body = &unknownBody;
    }
    // With gzip on this is the compressed size; the response header is not included.
    bodyBytes.fetch_add(static_cast<std::int64_t>(res.body->size()), std::memory_order_relaxed);
    return res;
  }
};

Result<std::unique_ptr<BenchExchange>> BenchExchange::start(const ExchangeOptions& opts) {
  if (opts.symbols < 0) return fail(std::string("--symbols must not be negative"));
  try {
    auto impl = std::make_unique<Impl>();
    impl->opts = opts;
    if (auto built = impl->buildMarket(); !built) return std::unexpected(built.error());

    // The handler keeps a plain pointer because moving the unique_ptr leaves the Impl where it is.
    // Requests may arrive before the server field is set below, so serve must not use that field.
    Impl* p = impl.get();
    auto server =
        LeanHttpServer::start(opts.port, [p](const HttpRequest& req) { return p->serve(req); });
    if (!server) return std::unexpected(server.error());
    impl->server = std::move(*server);
    return std::unique_ptr<BenchExchange>(new BenchExchange(std::move(impl)));
  } catch (const std::exception& e) {
    return fail(std::string("cannot start the exchange: ") + e.what());
  }
}

BenchExchange::BenchExchange(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

BenchExchange::~BenchExchange() {
  stop();
}

int BenchExchange::port() const {
  return impl_->server->port();
}

// Leaves the server object in place, so port and stats still work afterwards.
void BenchExchange::stop() {
  impl_->server->stop();
}

// The counters are loaded one by one, so totals read while requests are running may not match each
// other; call stop first for final figures.
ExchangeStats BenchExchange::stats() const {
  const Impl& i = *impl_;
  ExchangeStats s;
  s.requests = i.requests.load();
  s.instrumentRequests = i.instrumentRequests.load();
  s.candleRequests = i.candleRequests.load();
  s.unknownRequests = i.unknownRequests.load();
  s.connections = i.server->connections();
  s.bodyBytes = i.bodyBytes.load();
  s.handlerTime = i.server->turnaround();
  return s;
}

}  // namespace fennick::bench

// A fake of the exchange's REST API on 127.0.0.1 for tests: handlers per path, a record of every
// request it served and the number of TCP connections it accepted.
#include "support/fake_exchange.hpp"

#include <algorithm>
#include <atomic>
#include <set>
#include <stdexcept>
#include <utility>

#include "snapshot/gzip_body.hpp"

namespace fennick::testing {
namespace {

std::string gzipped(const std::string& body) {
  auto z = snapshot::gzipBody(body);
  if (!z) throw std::runtime_error("fake exchange: " + z.error().message);
  return std::move(*z);
}

void writeReply(Reply reply, httplib::Response& res) {
  res.status = reply.status;
  for (const auto& [name, value] : reply.headers) res.set_header(name, value);
  if (reply.gzip) {
    // Compressed before the cut is worked out, so cutAfter counts compressed bytes.
    reply.body = gzipped(reply.body);
    res.set_header("Content-Encoding", "gzip");
  }
  if (reply.body.empty() && !reply.cutAfter) {
    res.set_content("", reply.contentType);
    return;
  }
  // A body of known length through a provider goes out as it is: the server compresses only
  // bodies it holds itself, so what the test asked for is what the client gets.
  auto body = std::make_shared<std::string>(std::move(reply.body));
  // A cut past the end is held to the body's size. With a 100-byte body and cutAfter 40, 100 bytes
  // are announced, the first call sends 40, and the next, at offset 40, returns false.
  const std::size_t cut = std::min(reply.cutAfter.value_or(body->size()), body->size());
  res.set_content_provider(
      body->size(), reply.contentType,
      [body, cut](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        if (offset >= cut) return false;  // drops the connection mid-body
        sink.write(body->data() + offset, std::min(length, cut - offset));
        return true;
      });
}

}  // namespace

FakeExchange::FakeExchange() {
  server_.set_tcp_nodelay(true);  // no 40 ms stall between the header and body writes
  // Set high so that the server does not end a connection the client keeps reusing, which would
  // raise connectionCount().
  server_.set_keep_alive_max_count(1000000);
  server_.set_keep_alive_timeout(10);
  // The pattern matches every path, so requests for unknown paths reach serve too and are
  // recorded.
  server_.Get(".*",
              [this](const httplib::Request& req, httplib::Response& res) { serve(req, res); });
  // Binding comes before the thread starts, so port_ is settled by the time base() can be called.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("fake exchange: cannot bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() does nothing before the accept loop runs, so wait for it.
  while (!server_.is_running()) std::this_thread::yield();
}

FakeExchange::~FakeExchange() {
  server_.stop();
  thread_.join();
}

std::string FakeExchange::base() const {
  return "http://127.0.0.1:" + std::to_string(port_);
}

// A second call for the same path replaces the handler, even while the server is running.
void FakeExchange::on(const std::string& path, Handler h) {
  std::lock_guard lock(mu_);
  handlers_[path] = std::move(h);
}

void FakeExchange::onInstruments(Handler h) {
  on(kInstrumentsPathOnly, std::move(h));
}

void FakeExchange::onCandles(CandlesHandler h) {
  on(kCandlesPathOnly, [h = std::move(h)](const httplib::Request& req) {
    return h(req.get_param_value("instId"), req.get_param_value("bar"));
  });
}

void FakeExchange::onInstruments(std::vector<Reply> replies) {
  onInstruments(replySequence(std::move(replies)));
}

void FakeExchange::onCandles(std::vector<Reply> replies) {
  on(kCandlesPathOnly, replySequence(std::move(replies)));
}

FakeExchange::Handler replySequence(std::vector<Reply> replies) {
  // With an empty list, size() - 1 below would wrap around and index out of range.
  if (replies.empty()) throw std::invalid_argument("replySequence: no replies");
  // serve copies the handler for each request, so the counter sits behind a shared pointer; a
  // counter held by value would start again in every copy.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  return [replies = std::move(replies), next](const httplib::Request&) {
    const std::size_t i = next->fetch_add(1);
    // With two replies, calls 0, 1 and 2 get replies 0, 1 and 1.
    return replies[std::min(i, replies.size() - 1)];
  };
}

std::string closedBase() {
  FakeExchange gone;
  return gone.base();
}

void FakeExchange::serve(const httplib::Request& req, httplib::Response& res) {
  Handler h;
  {
    // One lock covers both the limit check and the recording, so two requests arriving together
    // cannot both take the last free place.
    std::lock_guard lock(mu_);
    SeenRequest seen;
    seen.path = req.path;
    seen.target = req.target;
    seen.userAgent = req.get_header_value("User-Agent");
    seen.acceptEncoding = req.get_header_value("Accept-Encoding");
    // emplace keeps the first value of a repeated parameter.
    for (const auto& [k, v] : req.params) seen.params.emplace(k, v);
    seen.remotePort = req.remote_port;
    seen.at = std::chrono::steady_clock::now();
    if (auto limit = limits_.find(req.path); limit != limits_.end()) {
      const auto [count, window] = limit->second;
      // Refused requests do not use up the limit. With 2 per 1000 ms and requests at 0, 400, 900
      // and 1000 ms, the third is refused; the fourth is served, since the one at 0 is no longer
      // inside the window.
      const auto served = std::count_if(seen_.begin(), seen_.end(), [&](const SeenRequest& s) {
        return s.path == req.path && !s.refused && seen.at - s.at < window;
      });
      seen.refused = served >= count;
    }
    // Copied out because `seen` is moved away on the next line.
    const bool refused = seen.refused;
    seen_.push_back(std::move(seen));
    if (refused) {
      writeReply(Reply{429, kTooManyRequests}, res);
      return;
    }
    if (auto it = handlers_.find(req.path); it != handlers_.end()) h = it->second;
  }
  if (!h) {
    writeReply(Reply{404, R"({"code":404,"msg":"Not Found"})"}, res);
    return;
  }
  // The handler runs after the lock is released, so a slow one does not hold up other requests,
  // and it may itself call on() or the counters without a deadlock.
  writeReply(h(req), res);
}

void FakeExchange::limitPerIp(const std::string& path, int count,
                              std::chrono::milliseconds window) {
  std::lock_guard lock(mu_);
  limits_[path] = {count, window};
}

// Requests answered with 404 or 429 count as well, since they are recorded like the others.
int FakeExchange::requestCount(const std::string& path) const {
  std::lock_guard lock(mu_);
  return static_cast<int>(std::count_if(seen_.begin(), seen_.end(),
                                        [&](const SeenRequest& s) { return s.path == path; }));
}

int FakeExchange::instrumentRequests() const {
  return requestCount(kInstrumentsPathOnly);
}
int FakeExchange::candleRequests() const {
  return requestCount(kCandlesPathOnly);
}

int FakeExchange::connectionCount() const {
  std::lock_guard lock(mu_);
  std::set<int> ports;
  for (const SeenRequest& s : seen_) ports.insert(s.remotePort);
  return static_cast<int>(ports.size());
}

std::vector<SeenRequest> FakeExchange::requests() const {
  std::lock_guard lock(mu_);
  // Returns a copy, which the caller can go through while more requests arrive.
  return seen_;
}

}  // namespace fennick::testing

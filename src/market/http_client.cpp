// The live exchange: plain GET requests over libcurl with one handle per client, so that
// consecutive requests reuse the exchange's connection.
#include "market/http_client.hpp"

#include <curl/curl.h>
#include <fmt/format.h>

#include <utility>

namespace fennick::market {

// libcurl (7.84 and later, built thread-safe) initialises its global state on the first
// curl_easy_init, so no process-wide set-up is needed here.
struct HttpClient::Handle {
  CURL* curl = nullptr;
  std::string setupError;  // set when the handle could not be configured

  Handle() : curl(curl_easy_init()) {}
  ~Handle() {
    if (curl) curl_easy_cleanup(curl);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

namespace {

constexpr long kMaxRedirects = 10;

bool isSuccess(long status) {
  return status >= 200 && status <= 299;
}

// Collects the body of the final response of one request.
struct BodySink {
  CURL* curl = nullptr;
  std::optional<std::size_t> errorBodyLimit;
  std::size_t maxBody = 0;
  std::string body;
  bool started = false;
  std::size_t limit = 0;
  bool cutIsFine = false;  // stopping at `limit` ends the read, it does not fail it
  bool stoppedAtLimit = false;
  bool tooLarge = false;
};

// libcurl hands over only the body of the response it does not follow, so the status read here
// is the final one.
std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const std::size_t len = size * count;
  if (!sink.started) {
    sink.started = true;
    long status = 0;
    curl_easy_getinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
    sink.cutIsFine = sink.errorBodyLimit.has_value() && !isSuccess(status);
    sink.limit = sink.cutIsFine ? std::min(*sink.errorBodyLimit, sink.maxBody) : sink.maxBody;
  }
  const std::size_t room = sink.limit - sink.body.size();
  if (len <= room) {
    sink.body.append(data, len);
    return len;
  }
  if (sink.cutIsFine) {
    sink.body.append(data, room);
    sink.stoppedAtLimit = true;
  } else {
    sink.tooLarge = true;
  }
  return 0;  // anything but `len` ends the transfer
}

// Sets one option unless an earlier one failed; the first failure is kept in `err`.
template <class T>
void setOpt(CURL* curl, std::string& err, CURLoption opt, T value, const char* name) {
  if (!err.empty()) return;
  CURLcode rc = curl_easy_setopt(curl, opt, value);
  if (rc != CURLE_OK) err = fmt::format("setting {}: {}", name, curl_easy_strerror(rc));
}

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : handle_(std::make_unique<Handle>()), timeout_(timeout) {
  Handle& h = *handle_;
  if (!h.curl) {
    h.setupError = "cannot create a libcurl handle";
    return;
  }
  setOpt(h.curl, h.setupError, CURLOPT_HTTPGET, 1L, "CURLOPT_HTTPGET");
  setOpt(h.curl, h.setupError, CURLOPT_USERAGENT, kUserAgent, "CURLOPT_USERAGENT");
  setOpt(h.curl, h.setupError, CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
  setOpt(h.curl, h.setupError, CURLOPT_PROTOCOLS_STR, "http,https", "CURLOPT_PROTOCOLS_STR");
  setOpt(h.curl, h.setupError, CURLOPT_FOLLOWLOCATION, 1L, "CURLOPT_FOLLOWLOCATION");
  setOpt(h.curl, h.setupError, CURLOPT_MAXREDIRS, kMaxRedirects, "CURLOPT_MAXREDIRS");
  setOpt(h.curl, h.setupError, CURLOPT_REDIR_PROTOCOLS_STR, "http,https",
         "CURLOPT_REDIR_PROTOCOLS_STR");
  setOpt(h.curl, h.setupError, CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
  setOpt(h.curl, h.setupError, CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
  // Empty text: offer every encoding this libcurl decodes and decode the body transparently.
  setOpt(h.curl, h.setupError, CURLOPT_ACCEPT_ENCODING, "", "CURLOPT_ACCEPT_ENCODING");
  setOpt(h.curl, h.setupError, CURLOPT_WRITEFUNCTION, &writeBody, "CURLOPT_WRITEFUNCTION");
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

Result<HttpResponse> HttpClient::get(const std::string& url, const GetOptions& opts) {
  auto failed = [&url](std::string_view reason) {
    return fail(fmt::format("GET \"{}\": {}", url, reason));
  };
  if (!handle_) return failed("HTTP client was moved from");
  Handle& h = *handle_;
  if (!h.setupError.empty()) return failed(h.setupError);

  const std::chrono::milliseconds limit = opts.deadline.count() > 0 ? opts.deadline : timeout_;
  BodySink sink;
  sink.curl = h.curl;
  sink.errorBodyLimit = opts.errorBodyLimit;
  sink.maxBody = opts.maxBodyBytes;
  char errbuf[CURL_ERROR_SIZE] = {};

  setOpt(h.curl, h.setupError, CURLOPT_URL, url.c_str(), "CURLOPT_URL");
  setOpt(h.curl, h.setupError, CURLOPT_TIMEOUT_MS, static_cast<long>(limit.count()),
         "CURLOPT_TIMEOUT_MS");
  setOpt(h.curl, h.setupError, CURLOPT_WRITEDATA, static_cast<void*>(&sink), "CURLOPT_WRITEDATA");
  setOpt(h.curl, h.setupError, CURLOPT_ERRORBUFFER, errbuf, "CURLOPT_ERRORBUFFER");
  const CURLcode rc = h.setupError.empty() ? curl_easy_perform(h.curl) : CURLE_OK;
  // The handle outlives this call: it must not keep pointers into this frame.
  curl_easy_setopt(h.curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
  curl_easy_setopt(h.curl, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
  if (!h.setupError.empty()) return failed(std::exchange(h.setupError, std::string()));

  long status = 0;
  curl_easy_getinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);

  if (sink.tooLarge) return failed(fmt::format("response body larger than {} bytes", sink.maxBody));
  if (sink.stoppedAtLimit) return HttpResponse{status, std::move(sink.body)};
  if (rc != CURLE_OK) {
    // An unsuccessful response whose body breaks off keeps the bytes read up to then.
    const bool unsuccessful = status != 0 && (status < 200 || status > 399);
    if (opts.errorBodyLimit && unsuccessful) return HttpResponse{status, std::move(sink.body)};
    return failed(errbuf[0] != '\0' ? std::string_view(errbuf) : curl_easy_strerror(rc));
  }
  return HttpResponse{status, std::move(sink.body)};
}

Result<HttpResponse> LiveExchange::get(const std::string& url, const GetOptions& options) {
  std::unique_ptr<HttpClient>& client = options.deadline.count() > 0 ? listing_ : candles_;
  if (!client) {
    client = std::make_unique<HttpClient>(options.deadline.count() > 0
                                              ? std::chrono::milliseconds(0)
                                              : std::chrono::milliseconds(kCandleTimeout));
  }
  return client->get(url, options);
}

}  // namespace fennick::market

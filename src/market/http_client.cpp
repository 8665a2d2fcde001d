// The live exchange: plain GET requests over libcurl with one handle per client, so that
// consecutive requests reuse the exchange's connection. libcurl is loaded by the first client.
#include "market/http_client.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "market/curl_library.hpp"

namespace fennick::market {

// libcurl (7.84 and later, built thread-safe) initialises its global state on the first
// curl_easy_init, so no process-wide set-up is needed here.
struct HttpClient::Handle {
  std::unique_ptr<const CurlLibrary> lib;  // outlives `curl`
  CURL* curl = nullptr;
  std::string setupError;  // set when the handle could not be configured

  Handle() {
    auto loaded = CurlLibrary::load();
    if (!loaded) {
      setupError = loaded.error().message;
      return;
    }
    lib = std::move(*loaded);
    curl = lib->easyInit();
    if (!curl) setupError = "cannot create a libcurl handle";
  }
  ~Handle() {
    if (curl) lib->easyCleanup(curl);
  }
  // Sets one option unless an earlier one failed; the first failure is kept in `setupError`.
  template <class T>
  void set(CURLoption opt, T value, const char* name) {
    if (!setupError.empty()) return;
    const CURLcode rc = lib->easySetopt(curl, opt, value);
    if (rc != CURLE_OK) setupError = fmt::format("setting {}: {}", name, lib->easyStrerror(rc));
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

namespace {

constexpr long kMaxRedirects = 10;

bool isSuccess(long status) {
  return status >= 200 && status <= 299;
}

// Collects the body of one response. A redirect's body is counted but not kept.
struct BodySink {
  const CurlLibrary* lib = nullptr;
  CURL* curl = nullptr;
  std::optional<std::size_t> errorBodyLimit;
  std::size_t maxBody = 0;
  std::string body;
  bool started = false;
  bool redirecting = false;  // a 3xx answer with a place to go: its body is passed over
  std::size_t passedOver = 0;
  std::size_t limit = 0;
  bool cutIsFine = false;  // stopping at `limit` ends the read, it does not fail it
  bool stoppedAtLimit = false;
  bool tooLarge = false;
};

bool isRedirect(const CurlLibrary& lib, CURL* curl) {
  long status = 0;
  char* location = nullptr;
  lib.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  lib.easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location);
  return status >= 300 && status <= 399 && location != nullptr;
}

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto& sink = *static_cast<BodySink*>(user);
  const std::size_t len = size * count;
  if (!sink.started) {
    sink.started = true;
    long status = 0;
    sink.lib->easyGetinfo(sink.curl, CURLINFO_RESPONSE_CODE, &status);
    sink.redirecting = isRedirect(*sink.lib, sink.curl);
    sink.cutIsFine = sink.errorBodyLimit.has_value() && !isSuccess(status);
    sink.limit = sink.cutIsFine ? std::min(*sink.errorBodyLimit, sink.maxBody) : sink.maxBody;
  }
  if (sink.redirecting) {
    sink.passedOver += len;
    if (sink.passedOver <= sink.maxBody) return len;
    sink.tooLarge = true;
    return 0;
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

}  // namespace

HttpClient::HttpClient(std::chrono::milliseconds timeout)
    : handle_(std::make_unique<Handle>()), timeout_(timeout) {
  Handle& h = *handle_;
  if (!h.setupError.empty()) return;
  h.set(CURLOPT_HTTPGET, 1L, "CURLOPT_HTTPGET");
  h.set(CURLOPT_USERAGENT, kUserAgent, "CURLOPT_USERAGENT");
  h.set(CURLOPT_NOSIGNAL, 1L, "CURLOPT_NOSIGNAL");
  h.set(CURLOPT_PROTOCOLS_STR, "http,https", "CURLOPT_PROTOCOLS_STR");
  // Redirects are followed here, one hop at a time, and only within the address's own origin.
  h.set(CURLOPT_FOLLOWLOCATION, 0L, "CURLOPT_FOLLOWLOCATION");
  h.set(CURLOPT_SSL_VERIFYPEER, 1L, "CURLOPT_SSL_VERIFYPEER");
  h.set(CURLOPT_SSL_VERIFYHOST, 2L, "CURLOPT_SSL_VERIFYHOST");
  // Empty text: offer every encoding this libcurl decodes and decode the body transparently.
  h.set(CURLOPT_ACCEPT_ENCODING, "", "CURLOPT_ACCEPT_ENCODING");
  h.set(CURLOPT_WRITEFUNCTION, &writeBody, "CURLOPT_WRITEFUNCTION");
}

HttpClient::~HttpClient() = default;
HttpClient::HttpClient(HttpClient&&) noexcept = default;
HttpClient& HttpClient::operator=(HttpClient&&) noexcept = default;

namespace {

// The scheme, host and port of an address, lower-cased, the port filled in from the scheme.
std::optional<std::string> originOf(const CurlLibrary& lib, const std::string& address) {
  CURLU* u = lib.url();
  if (!u) return std::nullopt;
  std::optional<std::string> origin;
  if (lib.urlSet(u, CURLUPART_URL, address.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (lib.urlGet(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        lib.urlGet(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        lib.urlGet(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      std::string text = fmt::format("{}://{}:{}", scheme, host, port);
      std::transform(text.begin(), text.end(), text.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      origin = std::move(text);
    }
    lib.freeText(scheme);
    lib.freeText(host);
    lib.freeText(port);
  }
  lib.urlCleanup(u);
  return origin;
}

// A place named by the server, shown in an error text: at most a few hundred bytes of it.
std::string quoted(std::string_view place) {
  constexpr std::size_t kShown = 200;
  if (place.size() <= kShown) return fmt::format("\"{}\"", place);
  return fmt::format("\"{}...\"", place.substr(0, kShown));
}

}  // namespace

Result<HttpResponse> HttpClient::get(const std::string& url, const GetOptions& opts) {
  auto failed = [&url](std::string_view reason) {
    return fail(fmt::format("GET \"{}\": {}", url, reason));
  };
  if (!handle_) return failed("HTTP client was moved from");
  Handle& h = *handle_;
  if (!h.setupError.empty()) return failed(h.setupError);

  // One time limit for the whole request, redirects included.
  const std::chrono::milliseconds limit = opts.deadline.count() > 0 ? opts.deadline : timeout_;
  const auto started = std::chrono::steady_clock::now();
  std::string target = url;
  for (long hop = 0;; ++hop) {
    long timeoutMs = 0;  // none
    if (limit.count() > 0) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - started);
      timeoutMs = std::max<long>(1, static_cast<long>((limit - spent).count()));
    }
    BodySink sink;
    sink.lib = h.lib.get();
    sink.curl = h.curl;
    sink.errorBodyLimit = opts.errorBodyLimit;
    sink.maxBody = opts.maxBodyBytes;
    char errbuf[CURL_ERROR_SIZE] = {};

    h.set(CURLOPT_URL, target.c_str(), "CURLOPT_URL");
    h.set(CURLOPT_TIMEOUT_MS, timeoutMs, "CURLOPT_TIMEOUT_MS");
    h.set(CURLOPT_WRITEDATA, static_cast<void*>(&sink), "CURLOPT_WRITEDATA");
    h.set(CURLOPT_ERRORBUFFER, errbuf, "CURLOPT_ERRORBUFFER");
    const CURLcode rc = h.setupError.empty() ? h.lib->easyPerform(h.curl) : CURLE_OK;
    // The handle outlives this call: it must not keep pointers into this frame.
    h.lib->easySetopt(h.curl, CURLOPT_ERRORBUFFER, static_cast<char*>(nullptr));
    h.lib->easySetopt(h.curl, CURLOPT_WRITEDATA, static_cast<void*>(nullptr));
    if (!h.setupError.empty()) return failed(std::exchange(h.setupError, std::string()));

    long status = 0;
    h.lib->easyGetinfo(h.curl, CURLINFO_RESPONSE_CODE, &status);

    if (sink.tooLarge) {
      return failed(fmt::format("response body larger than {} bytes", sink.maxBody));
    }
    if (sink.stoppedAtLimit) return HttpResponse{status, std::move(sink.body)};
    if (rc != CURLE_OK) {
      // An unsuccessful response whose body breaks off keeps the bytes read up to then.
      const bool unsuccessful = status != 0 && (status < 200 || status > 399);
      if (opts.errorBodyLimit && unsuccessful) return HttpResponse{status, std::move(sink.body)};
      return failed(errbuf[0] != '\0' ? std::string_view(errbuf) : h.lib->easyStrerror(rc));
    }
    char* location = nullptr;
    h.lib->easyGetinfo(h.curl, CURLINFO_REDIRECT_URL, &location);
    if (status < 300 || status > 399 || location == nullptr) {
      return HttpResponse{status, std::move(sink.body)};
    }
    // A redirect: followed only to the same scheme, host and port, so that the answer still
    // comes from the exchange and over the same protocol.
    const std::string next = location;
    if (hop == kMaxRedirects) return failed(fmt::format("more than {} redirects", kMaxRedirects));
    const auto from = originOf(*h.lib, url);
    if (!from || originOf(*h.lib, next) != from) {
      return failed("redirect to another scheme, host or port refused: " + quoted(next));
    }
    target = next;
  }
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

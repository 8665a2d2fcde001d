// libcurl, loaded when the live exchange is first asked for something. A replay, an -offline
// run or -h never talks to the network, so they do not pay for mapping libcurl and the thirty
// libraries it pulls in (about 8 ms of CPU per process on a typical host).
#pragma once

#include <curl/curl.h>

#include <memory>

#include "base/error.hpp"

namespace fennick::market {

// The libcurl functions the live client calls. Holding one keeps libcurl loaded; it is never
// unloaded before the process ends (OpenSSL and friends do not survive an unload), so a second
// load is only a look-up.
class CurlLibrary {
 public:
  // Loads libcurl.so.4 and finds its functions; the error names what is missing.
  static Result<std::unique_ptr<const CurlLibrary>> load();

  ~CurlLibrary();
  CurlLibrary(const CurlLibrary&) = delete;
  CurlLibrary& operator=(const CurlLibrary&) = delete;

  decltype(&::curl_easy_init) easyInit = nullptr;
  decltype(&::curl_easy_cleanup) easyCleanup = nullptr;
  decltype(&::curl_easy_setopt) easySetopt = nullptr;
  decltype(&::curl_easy_getinfo) easyGetinfo = nullptr;
  decltype(&::curl_easy_perform) easyPerform = nullptr;
  decltype(&::curl_easy_strerror) easyStrerror = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_cleanup) urlCleanup = nullptr;
  decltype(&::curl_url_set) urlSet = nullptr;
  decltype(&::curl_url_get) urlGet = nullptr;
  decltype(&::curl_free) freeText = nullptr;

 private:
  explicit CurlLibrary(void* dl) : dl_(dl) {}
  void* dl_;
};

}  // namespace fennick::market

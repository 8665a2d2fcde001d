// Loading libcurl by its run-time name and finding the functions the live client calls.
#include "market/curl_library.hpp"

#include <dlfcn.h>

#include <string>

namespace fennick::market {

namespace {

constexpr const char* kSoname = "libcurl.so.4";

// Points `into` at the function `name`; the first one missing is kept in `missing`.
template <class F>
void find(void* dl, const char* name, F& into, std::string& missing) {
  void* sym = ::dlsym(dl, name);
  if (sym != nullptr) {
    into = reinterpret_cast<F>(sym);
  } else if (missing.empty()) {
    missing = name;
  }
}

}  // namespace

Result<std::unique_ptr<const CurlLibrary>> CurlLibrary::load() {
  // RTLD_NODELETE: closing the handle never unloads libcurl or what it brought in.
  void* dl = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (dl == nullptr) {
    const char* why = ::dlerror();
    return fail(std::string("cannot load ") + kSoname + ": " + (why ? why : "unknown reason"));
  }
  std::unique_ptr<CurlLibrary> lib(new CurlLibrary(dl));
  std::string missing;
  find(dl, "curl_easy_init", lib->easyInit, missing);
  find(dl, "curl_easy_cleanup", lib->easyCleanup, missing);
  find(dl, "curl_easy_setopt", lib->easySetopt, missing);
  find(dl, "curl_easy_getinfo", lib->easyGetinfo, missing);
  find(dl, "curl_easy_perform", lib->easyPerform, missing);
  find(dl, "curl_easy_strerror", lib->easyStrerror, missing);
  find(dl, "curl_url", lib->url, missing);
  find(dl, "curl_url_cleanup", lib->urlCleanup, missing);
  find(dl, "curl_url_set", lib->urlSet, missing);
  find(dl, "curl_url_get", lib->urlGet, missing);
  find(dl, "curl_free", lib->freeText, missing);
  if (!missing.empty()) return fail(std::string(kSoname) + " has no " + missing);
  return lib;
}

CurlLibrary::~CurlLibrary() {
  if (dl_ != nullptr) ::dlclose(dl_);
}

}  // namespace fennick::market

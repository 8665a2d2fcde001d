// Headless Chromium driven through chromedriver (WebDriver on 127.0.0.1) for the page tests:
// navigate, run a script, read the console log, take a screenshot; it stops all it starts.
#pragma once

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "base/error.hpp"

// POSIX leaves this declaration to the program. start() hands it to posix_spawn, so the driver
// inherits the test's environment.
extern char** environ;

namespace fennick::report::testing {

// The first executable called one of `names` on PATH, or at the path in `envOverride`.
inline std::optional<std::string> findExecutable(const std::vector<std::string>& names,
                                                 const char* envOverride) {
  // A non-empty override is final: if it is not executable the answer is nullopt, with no fallback
  // to PATH. An empty value counts as unset.
  if (const char* forced = std::getenv(envOverride); forced && *forced) {
    if (::access(forced, X_OK) == 0) return std::string(forced);
    return std::nullopt;
  }
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  // Names are the outer loop, so an earlier name in a late directory beats a later name in an
  // early one. For names a, b and PATH /x:/y the order is /x/a, /y/a, /x/b, /y/b.
  for (const std::string& name : names) {
    std::size_t from = 0;
    while (from <= dirs.size()) {
      // The last entry has no colon, so find gives npos and min cuts it to the length. In "/a:/b"
      // the entries span 0 to 2 and 3 to 5; then from becomes 6, past the size of 5, and the loop
      // ends.
      const std::size_t to = std::min(dirs.find(':', from), dirs.size());
      const std::string candidate = dirs.substr(from, to - from) + "/" + name;
      // An empty entry is skipped; without the length test it would probe "/name" in the root
      // directory.
      if (to > from && ::access(candidate.c_str(), X_OK) == 0) return candidate;
      from = to + 1;
    }
  }
  return std::nullopt;
}

// A port on 127.0.0.1 that was free a moment ago.
inline int freeLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the kernel pick an unused port, which getsockname then reads back. If any step
  // fails the result is -1.
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  int port = -1;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0) {
    port = ntohs(addr.sin_port);
  }
  ::close(fd);
  return port;
}

// Collects six bits per character and emits a byte once eight are waiting. "TWE=" has values 19,
// 22 and 4: after two characters 12 bits are held and the top eight give 77, 'M'; the third makes
// 10 bits and gives 97, 'a'. The two bits left over are dropped.
inline std::string base64Decode(const std::string& in) {
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  std::string out;
  int bits = 0;
  unsigned buffer = 0;
  for (char c : in) {
    const int v = value(c);
    if (v < 0) continue;  // padding and line breaks
    // Used bits are never cleared: they move up and fall off the unsigned value, and the 0xFF mask
    // below keeps them out of the output.
    buffer = (buffer << 6) | static_cast<unsigned>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  return out;
}

// chromedriver as a child process, with one browser session.
class BrowserSession {
 public:
  BrowserSession() = default;
  BrowserSession(const BrowserSession&) = delete;
  BrowserSession& operator=(const BrowserSession&) = delete;
  ~BrowserSession() { stop(); }

  // Starts chromedriver and a headless Chromium with a fresh profile in `profileDir`.
  Result<void> start(const std::string& chromium, const std::string& driver,
                     const std::string& profileDir, const std::string& logPath) {
    port_ = freeLoopbackPort();
    if (port_ <= 0) return fail("no free port on 127.0.0.1");
    std::vector<std::string> args{driver, "--port=" + std::to_string(port_),
                                  "--allowed-ips=127.0.0.1", "--log-path=" + logPath};
    // These pointers lead into the strings of args, so args must stay unchanged until posix_spawn
    // returns. The null pointer ends the list, as exec requires.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // Sends the driver's standard streams to /dev/null, which keeps its output out of the test's
    // own; its log goes to logPath.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawn does not search PATH, so driver must be a path, such as findExecutable returns.
    // It reports failure through its return value; the pid is then reset so that stop() has
    // nothing to signal.
    const int spawned =
        posix_spawn(&driverPid_, driver.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
      driverPid_ = -1;
      return fail("cannot start " + driver);
    }
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    client_->set_connection_timeout(5);
    client_->set_read_timeout(120);
    client_->set_write_timeout(30);
    bool ready = false;
    // Up to 300 tries with 50 ms pauses, so about 15 seconds of waiting. A refused connection
    // while the driver is still starting gives an empty result and simply counts as not ready.
    for (int attempt = 0; attempt < 300 && !ready; ++attempt) {
      if (auto res = client_->Get("/status"); res && res->status == 200) {
        ready = nlohmann::json::parse(res->body, nullptr, false)
                    .value("/value/ready"_json_pointer, false);
      }
      if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // From here on a failed start leaves the child running; stop() or the destructor ends it.
    if (!ready) return fail("chromedriver did not become ready");

    // The browser logging preference is what gives consoleLog() entries of every level to read.
    const nlohmann::json caps = {
        {"capabilities",
         {{"alwaysMatch",
           {{"browserName", "chrome"},
            {"goog:loggingPrefs", {{"browser", "ALL"}}},
            {"goog:chromeOptions",
             {{"binary", chromium},
              {"args",
               {"--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--disable-dev-shm-usage", "--hide-scrollbars", "--window-size=1400,1000",
                "--user-data-dir=" + profileDir}}}}}}}}};
    // Uses call() because command() needs the session id that this answer brings. session_ stays
    // empty until then, so stop() sends no DELETE for a session that was never created.
    auto created = call("POST", "/session", caps);
    if (!created) return fail("cannot create a browser session: " + created.error().message);
    session_ = created->value("sessionId", "");
    if (session_.empty()) return fail("no session id in " + created->dump());
    return {};
  }

  // A WebDriver command; the error carries the driver's message.
  Result<nlohmann::json> call(const std::string& method, const std::string& path,
                              const nlohmann::json& body = nlohmann::json::object()) {
    // Only POST sends the body; GET and DELETE ignore it, and any other method name is sent as a
    // POST.
    if (!client_) return fail("not started");
    httplib::Result res = method == "GET" ? client_->Get(path.c_str())
                          : method == "DELETE"
                              ? client_->Delete(path.c_str())
                              : client_->Post(path.c_str(), body.dump(), "application/json");
    if (!res) return fail(method + " " + path + ": " + httplib::to_string(res.error()));
    // Parsed before the status is checked, so that an error answer's JSON can go into the message.
    // On success the WebDriver wrapper is removed and just its "value" member is returned, or null
    // if it is absent.
    const auto json = nlohmann::json::parse(res->body, nullptr, false);
    if (json.is_discarded()) return fail(method + " " + path + ": not JSON: " + res->body);
    if (res->status != 200) {
      return fail(method + " " + path + ": " + std::to_string(res->status) + " " + json.dump());
    }
    return json.value("value", nlohmann::json());
  }

  // `what` starts with a slash and is appended to the session's own path.
  Result<nlohmann::json> command(const std::string& method, const std::string& what,
                                 const nlohmann::json& body = nlohmann::json::object()) {
    return call(method, "/session/" + session_ + what, body);
  }

  Result<void> open(const std::string& url) {
    auto r = command("POST", "/url", {{"url", url}});
    if (!r) return std::unexpected(r.error());
    return {};
  }

  // The script is run as a function body, so it must use `return` to give back a value, as the one
  // in screenshotOfPage() does.
  Result<nlohmann::json> run(const std::string& script) {
    return command("POST", "/execute/sync",
                   {{"script", script}, {"args", nlohmann::json::array()}});
  }

  // The browser's console entries since the last call.
  Result<nlohmann::json> consoleLog() {
    // Two paths for the same request, so a driver that knows just one of them still answers. If
    // both fail, the caller sees the second error.
    auto log = command("POST", "/se/log", {{"type", "browser"}});
    if (!log) log = command("POST", "/log", {{"type", "browser"}});
    return log;
  }

  // A PNG of the whole page: the window is first made as large as the page.
  Result<std::string> screenshotOfPage() {
    auto size = run(
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight];");
    if (!size) return std::unexpected(size.error());
    // Both sizes are held within limits: a page of 500 by 20000 gets a window of 800 by 16000, and
    // whatever lies below that is not in the picture.
    const int width = std::min(4000, std::max(800, (*size)[0].get<int>()));
    const int height = std::min(16000, std::max(600, (*size)[1].get<int>()));
    if (auto r = command("POST", "/window/rect", {{"width", width}, {"height", height}}); !r) {
      return std::unexpected(r.error());
    }
    auto shot = command("GET", "/screenshot");
    if (!shot) return std::unexpected(shot.error());
    return base64Decode(shot->get<std::string>());
  }

  // The session is deleted while the driver can still answer, which closes the browser; only then
  // is the driver told to end. A failed DELETE is ignored, since the driver is stopped anyway.
  void stop() {
    if (client_ && !session_.empty()) (void)call("DELETE", "/session/" + session_);
    session_.clear();
    client_.reset();
    if (driverPid_ > 0) {
      ::kill(driverPid_, SIGTERM);
      int status = 0;
      // Waits until the child is gone, so no zombie remains, and tries again when a signal
      // interrupts the wait.
      while (::waitpid(driverPid_, &status, 0) < 0 && errno == EINTR) {
      }
      // Makes a second stop() harmless, so a test may call it before the destructor does.
      driverPid_ = -1;
    }
  }

 private:
  int port_ = -1;
  // Stays -1 while no child runs. stop() tests for a positive value because kill(-1) would signal
  // every process it may reach.
  pid_t driverPid_ = -1;
  std::unique_ptr<httplib::Client> client_;
  std::string session_;
};

}  // namespace fennick::report::testing

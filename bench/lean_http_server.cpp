// A small HTTP/1.1 server for GET requests on 127.0.0.1: blocking reads, one thread per connection,
// each response handed to the socket in one gathered write and its turnaround summed from the
// kernel's arrival stamp of the request.
#include "lean_http_server.hpp"
#include "base/error.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <time.h>

#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace fennick::bench {
namespace {

// Limit on what may pile up without a complete header block; it is tested before each further
// read, so the buffer can pass it by up to one chunk.
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;
// Stands in for a null body in respond, which keeps a reference and so needs a string that
// outlives the call.
const std::string kEmptyBody;

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Turns '+' into a space and "%2F" into 2 * 16 + 15 = 47, which is '/'. A '%' without two hex
// digits after it is kept as it is.
std::string percentDecoded(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2]));
      // Skips the two digits; the loop's own step passes the '%'.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

const char* reasonOf(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 400:
      return "Bad Request";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 431:
      return "Request Header Fields Too Large";
    default:
      return "Error";
  }
}

// Case-insensitive search for a header line "name: value" whose value contains `token`.
bool headerHas(std::string_view head, std::string_view name, std::string_view token) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  const std::string h = lower(head);
  // The leading line break ties the name to the start of a line, so "Connection" does not match
  // inside "Proxy-Connection". The first header matches too, as the request line precedes it.
  const std::string needle = "\r\n" + lower(name) + ":";
  const std::size_t at = h.find(needle);
  if (at == std::string::npos) return false;
  // Relies on `head` keeping the line break of its last header, which serve makes sure of. Only
  // the first header of that name is examined.
  const std::size_t end = h.find("\r\n", at + needle.size());
  return h.substr(at + needle.size(), end - at - needle.size()).find(lower(token)) !=
         std::string::npos;
}

// Sends every byte of the header and the body; false once the peer is gone.
bool sendAll(int fd, const std::string& head, const std::string& body) {
  iovec iov[2] = {{const_cast<char*>(head.data()), head.size()},
                  {const_cast<char*>(body.data()), body.size()}};
  iovec* next = iov;
  int count = body.empty() ? 1 : 2;
  while (count > 0) {
    msghdr msg{};
    msg.msg_iov = next;
    msg.msg_iovlen = static_cast<std::size_t>(count);
    // MSG_NOSIGNAL makes a closed peer show up as an error here instead of a SIGPIPE that would
    // end the process.
    const ssize_t n = ::sendmsg(fd, &msg, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // The socket may take only part. With a 100-byte header, a 50-byte body and 120 bytes sent,
    // the header is dropped, 20 bytes remain to skip, and the next round sends the body's last 30.
    auto left = static_cast<std::size_t>(n);
    while (count > 0 && left >= next->iov_len) {
      left -= next->iov_len;
      ++next;
      --count;
    }
    if (count > 0) {
      next->iov_base = static_cast<char*>(next->iov_base) + left;
      next->iov_len -= left;
    }
  }
  return true;
}

// Has to be the realtime clock, because the kernel's receive stamps use it and the two are
// subtracted.
timespec realtimeNow() {
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME, &t);
  return t;
}

// The nanosecond part may be negative: from 1.9 s to 2.1 s is 1,000,000,000 - 800,000,000 =
// 200,000,000.
std::int64_t nanosBetween(const timespec& from, const timespec& to) {
  return (static_cast<std::int64_t>(to.tv_sec) - from.tv_sec) * 1'000'000'000 +
         (static_cast<std::int64_t>(to.tv_nsec) - from.tv_nsec);
}

// recv(2) that also takes the kernel's receive time stamp of the bytes, when there is one.
ssize_t receive(int fd, char* data, std::size_t size, std::optional<timespec>& arrived) {
  iovec iov{data, size};
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  const ssize_t n = ::recvmsg(fd, &msg, 0);
  // At end of stream or on an error, `arrived` keeps its earlier value.
  if (n <= 0) return n;
  for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c != nullptr; c = CMSG_NXTHDR(&msg, c)) {
    if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
      timespec t;
      // Copied bytewise, as the control data need not be aligned for a timespec.
      std::memcpy(&t, CMSG_DATA(c), sizeof t);
      arrived = t;
    }
  }
  return n;
}

}  // namespace

// Goes through the pairs from left to right and returns the first match. Names are decoded before
// comparing, and a name without '=' counts as present with an empty value, which callers can't
// tell from an absent one.
std::string queryValue(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    const std::size_t eq = pair.find('=');
    if (percentDecoded(pair.substr(0, eq)) == key) {
      return eq == std::string_view::npos ? std::string() : percentDecoded(pair.substr(eq + 1));
    }
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return {};
}

// The acceptor thread adds a Connection for each socket and starts its thread, which serves it
// until either side closes. A list is used because those threads hold references to their entries,
// which must not move as others are added. Finished entries stay, with fd -1, until the Impl is
// destroyed.
struct LeanHttpServer::Impl {
  struct Connection {
    int fd;
    std::thread thread;
  };

  HttpHandler handler;
  int listenFd = -1;
  int port = 0;
  std::thread acceptor;
  std::atomic<bool> stopping{false};
  std::mutex mu;  // guards conns and every Connection::fd
  std::list<Connection> conns;
  std::atomic<std::int64_t> accepted{0};
  std::atomic<std::int64_t> turnaroundNanos{0};

  void acceptLoop() {
    for (;;) {
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) {
        if (stopping.load()) return;
        // An interrupted call, or a client that gave up before being accepted, is no reason to
        // stop listening.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;
      }
      accepted.fetch_add(1, std::memory_order_relaxed);
      // TCP_NODELAY sends small responses without waiting for earlier ones to be acknowledged;
      // SO_TIMESTAMPNS makes the kernel attach the stamps that receive picks up.
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &one, sizeof one);
      std::lock_guard lock(mu);
      // Looked at again for a connection that was accepted just as stop began; it is closed
      // without getting a thread.
      if (stopping.load()) {
        ::close(fd);
        return;
      }
      Connection& c = conns.emplace_back(Connection{fd, {}});
      // Started with the lock held. The new thread first takes the same lock, so it can't go on
      // before its handle is stored.
      c.thread = std::thread([this, &c] { serve(c); });
    }
  }

  // Each round either takes one complete request from the buffer or reads more bytes. Bytes beyond
  // a request stay in the buffer, so requests sent back to back are answered in order.
  void serve(Connection& c) {
    int fd;
    {
      std::lock_guard lock(mu);
      // The local copy stays valid for the whole loop, as only this thread closes the descriptor.
      fd = c.fd;
    }
    std::string buf;
    char chunk[16384];
    // When the latest bytes reached this host's socket, as the kernel stamped them: a request's
    // turnaround starts when it arrives, however late this thread wakes up to read it.
    std::optional<timespec> arrived;
    bool open = true;
    while (open) {
      std::size_t end = buf.find("\r\n\r\n");
      if (end == std::string::npos) {
        if (buf.size() > kMaxHeaderBytes) {
          respond(fd, HttpResponse{431, nullptr, false}, false);
          break;
        }
        const ssize_t n = receive(fd, chunk, sizeof chunk, arrived);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        buf.append(chunk, static_cast<std::size_t>(n));
        continue;
      }
      // Without a stamp the time starts now. Requests that came in one read share its stamp, so
      // the second one's turnaround includes the answering of the first.
      const timespec received = arrived.value_or(realtimeNow());
      // Keeps the last header's line break and drops the blank line. For "GET / HTTP/1.1", "Host:
      // a" and a blank line, `end` is 23: the head is 25 bytes long and 27 leave the buffer.
      const std::string head = buf.substr(0, end + 2);
      buf.erase(0, end + 4);
      open = answer(fd, head);
      turnaroundNanos.fetch_add(nanosBetween(received, realtimeNow()), std::memory_order_relaxed);
    }
    // Closing and marking the descriptor under the lock keeps stop from shutting down a number the
    // system has already given to another socket.
    std::lock_guard lock(mu);
    ::close(c.fd);
    c.fd = -1;
  }

  // Answers one request whose header block is `head`; false when the connection should close.
  bool answer(int fd, std::string_view head) {
    const std::size_t lineEnd = head.find("\r\n");
    const std::string_view line = head.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    // A missing first space carries over, so one test below catches both malformed cases.
    const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    if (sp2 == std::string_view::npos) {
      respond(fd, HttpResponse{400, nullptr, false}, false);
      return false;
    }
    const std::string_view method = line.substr(0, sp1);
    const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    const std::string_view version = line.substr(sp2 + 1);
    // HTTP/1.1 keeps a connection open unless told to close it; older versions close unless the
    // client asks to keep it.
    const bool keepAlive = version == "HTTP/1.1" ? !headerHas(head, "Connection", "close")
                                                 : headerHas(head, "Connection", "keep-alive");
    if (method != "GET") return respond(fd, HttpResponse{405, nullptr, false}, keepAlive);
    HttpRequest req;
    const std::size_t q = target.find('?');
    req.path = std::string(target.substr(0, q));
    if (q != std::string_view::npos) req.query = std::string(target.substr(q + 1));
    // The handler runs on this connection's thread, so it must cope with calls from several
    // threads at once.
    return respond(fd, handler(req), keepAlive);
  }

  // Returns true only if everything was sent and the connection is to stay open. Content-Length is
  // always given, as the client needs it to find the end of a body on a kept connection.
  static bool respond(int fd, const HttpResponse& res, bool keepAlive) {
    const std::string& body = res.body ? *res.body : kEmptyBody;
    std::string head =
        "HTTP/1.1 " + std::to_string(res.status) + " " + reasonOf(res.status) +
        "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
        "\r\n";
    if (res.gzip) head += "Content-Encoding: gzip\r\n";
    if (!keepAlive) head += "Connection: close\r\n";
    head += "\r\n";
    return sendAll(fd, head, body) && keepAlive;
  }
};

Result<std::unique_ptr<LeanHttpServer>> LeanHttpServer::start(int port, HttpHandler handler) {
  auto impl = std::make_unique<Impl>();
  impl->handler = std::move(handler);
  const std::string where = "127.0.0.1:" + std::to_string(port);
  impl->listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (impl->listenFd < 0) return fail("cannot open a socket: " + std::string(std::strerror(errno)));
  // Lets a fixed port be bound again while old connections on it are still in TIME_WAIT.
  const int one = 1;
  ::setsockopt(impl->listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // getsockname overwrites the address with the one actually bound, which is how a port picked by
  // the system becomes known.
  socklen_t len = sizeof addr;
  if (::bind(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::listen(impl->listenFd, 64) != 0 ||
      ::getsockname(impl->listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    // Taken before the close, which may change errno.
    const std::string reason = std::strerror(errno);
    ::close(impl->listenFd);
    return fail("cannot listen on " + where + ": " + reason);
  }
  impl->port = ntohs(addr.sin_port);
  // The thread starts last, when the handler and listening socket are set, and its plain pointer
  // stays good as the Impl never moves.
  Impl* p = impl.get();
  impl->acceptor = std::thread([p] { p->acceptLoop(); });
  return std::unique_ptr<LeanHttpServer>(new LeanHttpServer(std::move(impl)));
}

LeanHttpServer::LeanHttpServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

LeanHttpServer::~LeanHttpServer() {
  stop();
}

int LeanHttpServer::port() const {
  return impl_->port;
}

std::int64_t LeanHttpServer::connections() const {
  return impl_->accepted.load();
}

std::chrono::nanoseconds LeanHttpServer::turnaround() const {
  return std::chrono::nanoseconds(impl_->turnaroundNanos.load());
}

void LeanHttpServer::stop() {
  Impl& i = *impl_;
  // Only the first call does the work; a later one returns at once.
  if (i.stopping.exchange(true)) return;
  ::shutdown(i.listenFd, SHUT_RDWR);  // wakes the blocked accept
  // Once the acceptor has ended, no connection can be added. The listening socket is closed after
  // that, so accept never runs on a reused descriptor number.
  if (i.acceptor.joinable()) i.acceptor.join();
  ::close(i.listenFd);
  {
    std::lock_guard lock(i.mu);
    for (Impl::Connection& c : i.conns) {
      if (c.fd >= 0) ::shutdown(c.fd, SHUT_RDWR);  // wakes the blocked reads
    }
  }
  // Joined without the lock, because each connection thread takes it to close its socket and would
  // otherwise wait forever.
  for (Impl::Connection& c : i.conns) {
    if (c.thread.joinable()) c.thread.join();
  }
}

}  // namespace fennick::bench

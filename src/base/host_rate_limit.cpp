// The host-wide rate limit's state file: its layout, the lock held while a slot is taken, and
// where the file lives.
#include "base/host_rate_limit.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fennick {
namespace {

// The file: a magic word, then per lane kMaxPerWindow times (monotonic milliseconds, 0 unused).
constexpr std::uint64_t kMagic = 0x31544d4c4b4e4646ULL;  // "FFNKLMT1"
using Lane = std::array<std::int64_t, kMaxPerWindow>;
struct State {
  std::uint64_t magic = kMagic;
  std::array<Lane, kRateLanes> lanes{};
};

// flock held for the life of the object.
class Locked {
 public:
  explicit Locked(int fd) : fd_(fd) {
    while ((ok_ = ::flock(fd_, LOCK_EX) == 0) == false && errno == EINTR) {
    }
  }
  ~Locked() {
    if (ok_) ::flock(fd_, LOCK_UN);
  }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;
  bool ok() const { return ok_; }

 private:
  int fd_;
  bool ok_ = false;
};

}  // namespace

Result<HostRateLimit> HostRateLimit::open(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  return HostRateLimit(File(fd, path));
}

Result<std::chrono::milliseconds> HostRateLimit::tryTake(
    int lane, int count, std::chrono::milliseconds window,
    std::chrono::steady_clock::time_point now) {
  using std::chrono::milliseconds;
  const std::int64_t nowMs =
      std::chrono::duration_cast<milliseconds>(now.time_since_epoch()).count();
  const int fd = file_.fd();
  Locked lock(fd);
  if (!lock.ok()) return std::unexpected(systemError("lock", file_.path(), errno));
  State state;
  const ssize_t got = ::pread(fd, &state, sizeof state, 0);
  if (got != static_cast<ssize_t>(sizeof state) || state.magic != kMagic) state = State();

  Lane& times = state.lanes[static_cast<std::size_t>(std::clamp(lane, 0, kRateLanes - 1))];
  const auto n = static_cast<std::size_t>(std::clamp(count, 1, kMaxPerWindow));
  // The oldest of the last n slots; a time in the future is from before a restart: free.
  std::size_t oldest = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (times[i] > nowMs) times[i] = 0;
    if (times[i] < times[oldest]) oldest = i;
  }
  const std::int64_t freeAt = times[oldest] == 0 ? 0 : times[oldest] + window.count();
  if (freeAt > nowMs) return milliseconds(freeAt - nowMs);
  times[oldest] = std::max<std::int64_t>(nowMs, 1);
  if (::pwrite(fd, &state, sizeof state, 0) != static_cast<ssize_t>(sizeof state)) {
    return std::unexpected(systemError("write", file_.path(), errno));
  }
  return milliseconds(0);
}

std::string hostRateLimitPath() {
  if (const char* run = std::getenv("XDG_RUNTIME_DIR"); run != nullptr && run[0] == '/') {
    struct stat st {};
    if (::stat(run, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()) {
      return std::string(run) + "/fennick-rate-limits";
    }
  }
  const std::string dir = "/tmp/fennick-" + std::to_string(::getuid());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return {};
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid() ||
      (st.st_mode & 077) != 0) {
    return {};
  }
  return dir + "/rate-limits";
}

}  // namespace fennick

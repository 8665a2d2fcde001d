// Files as fennick uses them: opening, closing, whole-text writes and the error texts of failed
// file operations. Every descriptor has one owner and is closed exactly once.
#include "base/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

namespace fennick {

Error systemError(std::string_view operation, std::string_view name, int errnum) {
  std::string text(operation);
  text += ' ';
  text.append(name);
  text += ": ";
  text += std::generic_category().message(errnum);
  return Error{std::move(text)};
}

namespace {

Result<File> openFile(const std::string& path, int flags) {
  int fd = -1;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  return File(fd, path);
}

// After a failed write that left the first `written` bytes of a text in the file: removes them
// again when `fd` is a regular file that ends exactly where those bytes end, that is when nothing
// else has written to it since. Pipes, terminals and the like cannot be cut back.
void cutBack(int fd, std::size_t written) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
  const off_t end = ::lseek(fd, 0, SEEK_CUR);
  const auto bytes = static_cast<off_t>(written);
  if (end < bytes || st.st_size != end) return;
  if (::ftruncate(fd, end - bytes) == 0) (void)::lseek(fd, end - bytes, SEEK_SET);
}

}  // namespace

Result<File> File::openForReading(const std::string& path) {
  auto file = openFile(path, O_RDONLY);
  if (file) (void)::posix_fadvise(file->fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
  return file;
}

Result<File> File::createForWriting(const std::string& path) {
  return openFile(path, O_WRONLY | O_CREAT | O_TRUNC);
}

Result<File> File::openForWritingKept(const std::string& path) {
  return openFile(path, O_WRONLY | O_CREAT);
}

Result<void> File::truncate() {
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return std::unexpected(systemError("truncate", path_, errno));
  if (!S_ISREG(st.st_mode)) return {};
  if (::ftruncate(fd_, 0) != 0) return std::unexpected(systemError("truncate", path_, errno));
  return {};
}

File::File(File&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    (void)close();
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

File::~File() {
  (void)close();
}

Result<void> File::close() {
  if (fd_ < 0) return {};
  // The descriptor is released whatever close(2) reports; retrying could close a reused one.
  const int fd = std::exchange(fd_, -1);
  if (::close(fd) != 0) return std::unexpected(systemError("close", path_, errno));
  return {};
}

Result<void> writeWhole(int fd, std::string_view text, std::string_view name) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    const int err = n < 0 ? errno : EIO;  // no progress: give up rather than spin
    if (written > 0) cutBack(fd, written);
    return std::unexpected(systemError("write", name, err));
  }
  return {};
}

bool sameRegularFile(const std::string& a, const std::string& b) {
  struct stat sa {};
  struct stat sb {};
  const bool aExists = ::stat(a.c_str(), &sa) == 0;
  const bool bExists = ::stat(b.c_str(), &sb) == 0;
  if (aExists && bExists) {
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino && S_ISREG(sa.st_mode);
  }
  if (aExists != bExists) return false;
  // Neither exists yet: both would be created as regular files.
  std::error_code ec;
  const auto ca = std::filesystem::weakly_canonical(std::filesystem::absolute(a, ec), ec);
  if (ec) return false;
  const auto cb = std::filesystem::weakly_canonical(std::filesystem::absolute(b, ec), ec);
  if (ec) return false;
  return ca.lexically_normal() == cb.lexically_normal();
}

Result<void> writeFile(const std::string& path, std::string_view text) {
  auto file = File::createForWriting(path);
  if (!file) return std::unexpected(file.error());
  if (auto written = writeWhole(file->fd(), text, path); !written) return written;
  return file->close();
}

Result<void> replaceFile(const std::string& path, std::string_view text) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return writeFile(path, text);
  // A link is followed: the file it names is replaced, and the link stays.
  std::error_code ec;
  std::filesystem::path named = path;
  if (std::filesystem::is_symlink(named, ec)) {
    named = std::filesystem::weakly_canonical(named, ec);
    if (ec) return std::unexpected(systemError("open", path, ec.value()));
  }
  const std::string target = named.string();
  const std::string temp = target + "." + std::to_string(::getpid()) + ".tmp";
  // Errors name the file the user asked for, not the temporary one.
  int fd = -1;
  do {
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  File file(fd, path);
  auto written = writeWhole(fd, text, path);
  if (written) written = file.close();
  if (written && ::rename(temp.c_str(), target.c_str()) != 0) {
    written = std::unexpected(systemError("rename", path, errno));
  }
  if (!written) (void)::unlink(temp.c_str());
  return written;
}

Result<std::string> readFile(const std::string& path, std::size_t maxBytes) {
  auto file = File::openForReading(path);
  if (!file) return std::unexpected(file.error());
  std::string text;
  char buf[65536];
  for (;;) {
    const ssize_t n = ::read(file->fd(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(systemError("read", path, errno));
    if (n == 0) return text;
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      return fail("read " + path + ": larger than " + std::to_string(maxBytes) + " bytes");
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
}

}  // namespace fennick

// A snapshot directory on disk: every file is reached with openat() from the directory's own
// descriptor and O_NOFOLLOW, so neither a name nor a link planted inside leads anywhere else.
#include "snapshot/snapshot_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace fennick::snapshot {
namespace {

// openat() with close-on-exec, tried again after an interruption; -1 and errno on failure.
int openAt(int dir, const std::string& name, int flags) {
  int fd = -1;
  do {
    // The mode matters only when O_CREAT is among the flags, and the process's umask still reduces
    // it.
    fd = ::openat(dir, name.c_str(), flags | O_CLOEXEC, 0666);
  } while (fd < 0 && errno == EINTR);
  return fd;
}

Result<File> openDirectory(const std::string& path) {
  const int fd = openAt(AT_FDCWD, path, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return std::unexpected(systemError("open", path, errno));
  return File(fd, path);
}

// A descriptor's errno text, with the refusal of a link said plainly.
Error fileError(std::string_view op, const std::string& shown, int err) {
  // With O_NOFOLLOW, open reports a link in the last place of the path as ELOOP, whose usual text
  // would speak of too many levels of links.
  if (err == ELOOP) {
    return Error{std::string(op) + " " + shown +
                 ": a symbolic link, which a snapshot does not follow"};
  }
  return systemError(op, shown, err);
}

Result<bool> isEmptyDirectory(const File& dir) {
  // fdopendir takes over the descriptor it is given: hand it a copy.
  const int copy = ::fcntl(dir.fd(), F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(systemError("read", dir.path(), errno));
  // The copy shares its read position with `dir`, which does no harm: the class uses that
  // descriptor only as a base for other names and for syncing, not for listing.
  DIR* d = ::fdopendir(copy);
  if (d == nullptr) {
    // close() may change errno, so it is kept first.
    const int err = errno;
    ::close(copy);
    return std::unexpected(systemError("read", dir.path(), err));
  }
  bool empty = true;
  // readdir() returns null both at the end and on an error, and only errno tells them apart, so it
  // has to be zero before the loop.
  errno = 0;
  while (const dirent* e = ::readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") {
      empty = false;
      break;
    }
  }
  const int err = errno;
  ::closedir(d);
  // An error matters only while nothing has been found; a single entry already settles that the
  // directory is not empty.
  if (empty && err != 0) return std::unexpected(systemError("read", dir.path(), err));
  return empty;
}

}  // namespace

Result<SnapshotDir> SnapshotDir::createEmpty(const std::string& path) {
  if (path.empty()) return fail("snapshot directory: the name is empty");
  // EEXIST is let through whatever has the name: a plain file is then refused by O_DIRECTORY in
  // openDirectory(), and a directory still has to pass the check for emptiness.
  if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST) {
    return std::unexpected(systemError("mkdir", path, errno));
  }
  auto dir = openDirectory(path);
  if (!dir) return std::unexpected(dir.error());
  auto empty = isEmptyDirectory(*dir);
  if (!empty) return std::unexpected(empty.error());
  if (!*empty) {
    return fail("snapshot directory " + path +
                " is not empty; a recording goes into a new or empty directory");
  }
  return SnapshotDir(std::move(*dir), path);
}

Result<SnapshotDir> SnapshotDir::open(const std::string& path) {
  if (path.empty()) return fail("snapshot directory: the name is empty");
  auto dir = openDirectory(path);
  if (!dir) return std::unexpected(dir.error());
  return SnapshotDir(std::move(*dir), path);
}

Result<std::pair<int, std::string_view>> SnapshotDir::locate(std::string_view name, bool create) {
  // "candles/A.1H.gz" splits into the folder "candles" and the leaf "A.1H.gz"; "manifest.json" has
  // no slash and is looked up in the snapshot directory itself. The leaf is a view into `name`, so
  // callers copy it into a string to get the terminating zero that the system calls need.
  const std::size_t slash = name.find('/');
  if (slash == std::string_view::npos) return std::pair{dir_.fd(), name};
  const std::string folder(name.substr(0, slash));
  const std::string_view leaf = name.substr(slash + 1);
  // A folder's descriptor stays open after its first use, so later files come from that same
  // directory even if its name has since been given to another.
  for (const auto& [n, f] : folders_) {
    if (n == folder) return std::pair{f.fd(), leaf};
  }
  const std::string shown = path_ + "/" + folder;
  // As in createEmpty(), EEXIST is no failure yet: the open below decides whether what is there is
  // a real folder.
  if (create && ::mkdirat(dir_.fd(), folder.c_str(), 0777) != 0 && errno != EEXIST) {
    return std::unexpected(systemError("mkdir", shown, errno));
  }
  const int fd = openAt(dir_.fd(), folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    // fstatat() may overwrite errno, and the first error is the one to report unless the name
    // proves to be a link.
    int err = errno;
    // O_DIRECTORY reports a link as "not a directory": say what it is.
    struct stat st {};
    if (err == ENOTDIR && ::fstatat(dir_.fd(), folder.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISLNK(st.st_mode)) {
      err = ELOOP;
    }
    return std::unexpected(fileError("open", shown, err));
  }
  // folders_ keeps the descriptor; callers get the bare number and must not close it.
  folders_.emplace_back(folder, File(fd, shown));
  return std::pair{folders_.back().second.fd(), leaf};
}

Result<void> SnapshotDir::writeNew(std::string_view name, std::string_view data) {
  auto at = locate(name, true);
  if (!at) return std::unexpected(at.error());
  const std::string shown = path_ + "/" + std::string(name);
  const std::string leaf(at->second);
  // O_EXCL makes the check for an existing name and the creation one step, so no file recorded
  // earlier can be overwritten.
  const int fd = openAt(at->first, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(fileError("create", shown, errno));
  File file(fd, shown);
  if (auto written = writeWhole(fd, data, shown); !written) return written;
  // The result of closing is passed on, as some file systems report a failed write only then.
  return file.close();
}

Result<std::string> SnapshotDir::read(std::string_view name, std::size_t maxBytes) {
  auto at = locate(name, false);
  if (!at) return std::unexpected(at.error());
  const std::string shown = path_ + "/" + std::string(name);
  const std::string leaf(at->second);
  // O_NONBLOCK: opening a FIFO planted in the directory would otherwise wait for a writer for
  // good. The check below refuses it; a regular file reads the same either way.
  const int fd = openAt(at->first, leaf, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return std::unexpected(fileError("open", shown, errno));
  File file(fd, shown);
  struct stat st {};
  // The open descriptor is examined, not the name, so the file that is checked is the file that is
  // read even if the name changes hands in between.
  if (::fstat(fd, &st) != 0) return std::unexpected(systemError("stat", shown, errno));
  if (!S_ISREG(st.st_mode)) return fail("open " + shown + ": not a regular file");
  // The size is compared before any memory is taken for it; a file of exactly maxBytes is
  // accepted.
  if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
    return fail("read " + shown + ": larger than " + std::to_string(maxBytes) + " bytes");
  }
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  // read() may return fewer bytes than asked for, so it is repeated until the size seen by fstat()
  // is reached. Bytes added to the file after that are not read, and an early end is reported
  // below as shrinking.
  while (got < text.size()) {
    const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return std::unexpected(systemError("read", shown, errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got != text.size()) return fail("read " + shown + ": the file shrank while it was read");
  return text;
}

Result<FileId> SnapshotDir::regularFile(std::string_view name) {
  auto at = locate(name, false);
  if (!at) return std::unexpected(at.error());
  const std::string shown = path_ + "/" + std::string(name);
  const std::string leaf(at->second);
  struct stat st {};
  // The file is looked up without being opened, so this also works for one the process may not
  // read. The error still says "open", so that it reads like the one from read().
  if (::fstatat(at->first, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return std::unexpected(systemError("open", shown, errno));
  }
  if (S_ISLNK(st.st_mode)) return std::unexpected(fileError("open", shown, ELOOP));
  if (!S_ISREG(st.st_mode)) return fail("open " + shown + ": not a regular file");
  // Device and inode together identify the file, so a hard link elsewhere gives the same FileId.
  return FileId{st.st_dev, st.st_ino};
}

bool SnapshotDir::missing(std::string_view name) {
  auto at = locate(name, false);
  if (!at) return true;
  const std::string leaf(at->second);
  struct stat st {};
  // Only ENOENT counts as missing. Another error, such as a refused permission, gives false and is
  // left for the later open to report.
  return ::fstatat(at->first, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
}

std::optional<FileId> SnapshotDir::fileId(std::string_view name) {
  auto at = locate(name, false);
  if (!at) return std::nullopt;
  const std::string leaf(at->second);
  struct stat st {};
  // Unlike regularFile(), this accepts whatever kind of file has the name and gives no reason when
  // it finds none.
  if (::fstatat(at->first, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

Result<void> SnapshotDir::publish(std::string_view name, std::string_view data) {
  // The name must be a plain one: everything here is relative to the snapshot directory itself and
  // does not go through locate().
  const std::string final(name);
  const std::string temp = final + ".tmp";
  const std::string shown = path_ + "/" + temp;
  // O_TRUNC rather than O_EXCL, so that a temporary file left by an interrupted run is reused
  // instead of blocking this one.
  const int fd = openAt(dir_.fd(), temp, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW);
  if (fd < 0) return std::unexpected(fileError("create", shown, errno));
  File file(fd, shown);
  if (auto written = writeWhole(fd, data, shown); !written) return written;
  // Every body written before must be on the disk before the manifest can name it.
  if (::syncfs(dir_.fd()) != 0) return std::unexpected(systemError("sync", path_, errno));
  // The content must be on the disk before the rename; otherwise a power loss could leave the
  // final name on an empty or partial file.
  if (::fsync(fd) != 0) return std::unexpected(systemError("sync", shown, errno));
  if (auto closed = file.close(); !closed) return closed;
  // Within one directory the rename is a single step and replaces any file of the final name, so a
  // reader sees the old state or the whole new file.
  if (::renameat(dir_.fd(), temp.c_str(), dir_.fd(), final.c_str()) != 0) {
    return std::unexpected(systemError("rename", shown, errno));
  }
  // The rename is a change to the directory, which needs its own sync to survive a power loss.
  if (::fsync(dir_.fd()) != 0) return std::unexpected(systemError("sync", path_, errno));
  return {};
}

}  // namespace fennick::snapshot

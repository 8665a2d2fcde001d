// Telling files apart by device and inode and by normalised path.
#include "base/file_identity.hpp"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

namespace fennick {
namespace {

namespace fs = std::filesystem;

// Answers identity questions in two ways: by device and inode through fstat or stat, and by
// normalised path text. liesInside compares path components first, then climbs the parents of the
// path and compares their ids with the directory's. Normalising falls back to a purely lexical
// form when the file system gives an error, so it always yields a path.
fs::path normalised(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::absolute(path, ec);
  if (ec) return fs::path(path).lexically_normal();
  fs::path c = fs::weakly_canonical(p, ec);
  if (ec) return p.lexically_normal();
  return c.lexically_normal();
}

}  // namespace

std::optional<FileId> regularFileIdOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

std::optional<FileId> fileIdAt(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

bool liesInside(const std::string& path, const std::string& dir) {
  const fs::path p = normalised(path);
  fs::path d = normalised(dir);
  if (d.has_relative_path() && d.filename().empty()) d = d.parent_path();  // "snap/"
  // Component by component, so that "snap-old" is not inside "snap".
  auto pi = p.begin();
  bool prefix = true;
  for (auto di = d.begin(); di != d.end(); ++di, ++pi) {
    if (pi == p.end() || *pi != *di) {
      prefix = false;
      break;
    }
  }
  if (prefix) return true;
  const auto dirId = fileIdAt(dir);
  if (!dirId) return false;
  // A parent that does not exist has no id and cannot match, so a path still to be created is
  // judged by its existing folders.
  for (fs::path at = p; at.has_relative_path(); at = at.parent_path()) {
    if (fileIdAt(at.string()) == dirId) return true;
  }
  return false;
}

}  // namespace fennick

// A snapshot directory on disk: made (or found empty) for a recording, opened for a replay, and
// its files written and read relative to it, never through a symbolic link inside it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.hpp"
#include "base/file.hpp"
#include "base/file_identity.hpp"

namespace fennick::snapshot {

class SnapshotDir {
 public:
  // For a recording: makes the directory `path` (its parent must exist) or takes an existing
  // empty one; a directory holding anything is refused ("... is not empty").
  static Result<SnapshotDir> createEmpty(const std::string& path);
  // For reading: `path` must be a directory (a link naming one is followed: the user chose it).
  static Result<SnapshotDir> open(const std::string& path);

  const std::string& path() const { return path_; }

  // `name` is "file" or "folder/file", each part a plain component (entry_name.hpp). Errors
  // read like "open <path>/<name>: No such file or directory".

  // Writes a new file; the folder is made on first use. An existing file or link is an error.
  Result<void> writeNew(std::string_view name, std::string_view data);
  // The whole regular file; a symbolic link, anything but a regular file, and a file larger than
  // `maxBytes` are refused.
  Result<std::string> read(std::string_view name, std::size_t maxBytes);
  // Which file it is, when the file is there as a regular file (a symbolic link is not one);
  // nothing is read.
  Result<FileId> regularFile(std::string_view name);
  // Whether nothing at all (not even a link) has the name; a folder that cannot be opened
  // counts as missing.
  bool missing(std::string_view name);
  // The file of that name itself (a link is not followed); nothing when it is not there.
  std::optional<FileId> fileId(std::string_view name);
  // Writes `name` whole as "<name>.tmp", forces everything written into the directory so far
  // onto the disk, and renames the file into place: `name` appears last, whole, or not at all.
  Result<void> publish(std::string_view name, std::string_view data);

 private:
  SnapshotDir(File dir, std::string path) : dir_(std::move(dir)), path_(std::move(path)) {}
  // The descriptor of the folder `name` lies in (the directory itself for a plain name) and the
  // file's own component; makes the folder when `create` is set.
  Result<std::pair<int, std::string_view>> locate(std::string_view name, bool create);

  File dir_;
  std::string path_;
  std::vector<std::pair<std::string, File>> folders_;  // opened once, by name
};

}  // namespace fennick::snapshot

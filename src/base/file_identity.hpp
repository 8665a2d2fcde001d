// Which file a path or a descriptor names, so that a program can tell whether an output it is
// about to write would land on one of its inputs: the same device and inode, the same
// normalised path, or a place inside a directory it reads or records into.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace fennick {

struct FileId {
  dev_t dev = 0;
  ino_t ino = 0;
  bool operator==(const FileId&) const = default;
};

// The regular file an open descriptor refers to; nothing for a pipe, a terminal or another
// device, which two writers can share without overwriting each other's lines.
std::optional<FileId> regularFileIdOf(int fd);
// Whatever `path` names (a file, a folder, a device), its links followed; nothing when there
// is none.
std::optional<FileId> fileIdAt(const std::string& path);

// Whether `path` is the directory `dir` or lies anywhere below it: its normalised path starts
// with the directory's, or one of the folders it lies in is the directory itself (same device
// and inode, as through a link or a second mount).
bool liesInside(const std::string& path, const std::string& dir);

}  // namespace fennick

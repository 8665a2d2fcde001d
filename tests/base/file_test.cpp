// Files: creating write-only and truncating, closing once, moving ownership, and whole-text
// writes that cut a partly written text back out of a regular file.
#include "base/file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>

#include "support/scratch_dir.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return dir_.pathOf(name); }
  static std::string contents(const std::string& path) { return testing::slurp(path); }

  testing::ScratchDir dir_;
};

TEST_F(FileTest, CreateMakesAnEmptyWriteOnlyFile) {
  const std::string path = pathOf("sweep.jsonl");
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_GE(file->fd(), 0);
  EXPECT_EQ(file->path(), path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(fs::file_size(path), 0u);

  // Opened for writing only (a pipe given as the path is then not held open for reading by
  // fennick itself), and not inherited across exec.
  const int flags = ::fcntl(file->fd(), F_GETFL);
  EXPECT_EQ(flags & O_ACCMODE, O_WRONLY);
  EXPECT_TRUE(::fcntl(file->fd(), F_GETFD) & FD_CLOEXEC);

  // Permission bits are 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

TEST_F(FileTest, CreateTruncatesAnExistingFile) {
  const std::string path = pathOf("old.jsonl");
  std::ofstream(path) << "previous run\nmore lines\n";
  ASSERT_GT(fs::file_size(path), 0u);
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(fs::file_size(path), 0u);
}

TEST_F(FileTest, CreateInMissingDirectoryNamesOperationPathAndReason) {
  const std::string path = pathOf("no-such-dir/sweep.jsonl");
  auto file = File::createForWriting(path);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, "open " + path + ": No such file or directory");
}

TEST_F(FileTest, CloseIsIdempotentAndMovesTransferOwnership) {
  auto created = File::createForWriting(pathOf("a.jsonl"));
  ASSERT_TRUE(created) << created.error();
  const int fd = created->fd();

  File moved = std::move(*created);
  EXPECT_EQ(moved.fd(), fd);
  EXPECT_EQ(created->fd(), -1);  // NOLINT(bugprone-use-after-move): moved-from state is defined
  EXPECT_TRUE(created->close());

  ASSERT_TRUE(moved.close());
  EXPECT_EQ(moved.fd(), -1);
  EXPECT_TRUE(moved.close());
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);  // really closed
}

TEST_F(FileTest, DestructorClosesTheDescriptor) {
  int fd = -1;
  {
    auto file = File::createForWriting(pathOf("b.jsonl"));
    ASSERT_TRUE(file) << file.error();
    fd = file->fd();
    EXPECT_NE(::fcntl(fd, F_GETFD), -1);
  }
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST_F(FileTest, MoveAssignmentClosesTheTargetsOwnFile) {
  auto first = File::createForWriting(pathOf("first.jsonl"));
  auto second = File::createForWriting(pathOf("second.jsonl"));
  ASSERT_TRUE(first && second);
  const int firstFd = first->fd();
  const int secondFd = second->fd();
  *first = std::move(*second);
  EXPECT_EQ(first->fd(), secondFd);
  EXPECT_EQ(first->path(), pathOf("second.jsonl"));
  EXPECT_EQ(::fcntl(firstFd, F_GETFD), -1);
}

// The checks of a forked child, whose file size limit must not touch the test process: the exit
// status is the number of the first check that failed, 0 when all held.
int inChildWithFileSizeLimit(rlim_t bytes, const std::function<int()>& checks) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const rlimit limit{bytes, bytes};
    ::signal(SIGXFSZ, SIG_IGN);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(100);
    ::_exit(checks());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

TEST_F(FileTest, AWriteThatFailsPartWayIsCutBackOutOfTheFile) {
  const std::string path = pathOf("rows.jsonl");
  const std::string first = "{\"line\":1}\n";
  const std::string second(200, 'x');  // crosses the 100-byte limit part-way
  const int failed = inChildWithFileSizeLimit(100, [&] {
    auto file = File::createForWriting(path);
    if (!file) return 1;
    if (!writeWhole(file->fd(), first, path)) return 2;
    auto refused = writeWhole(file->fd(), second, path);
    if (refused) return 3;
    if (refused.error().message != "write " + path + ": File too large") return 4;
    // The next text lands where the refused one began.
    if (!writeWhole(file->fd(), first, path)) return 5;
    return 0;
  });
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(contents(path), first + first);
}

TEST_F(FileTest, AnAppendingDescriptorIsCutBackToWhatWasThere) {
  // Standard output appended to a log (>>): the summary either lands whole or not at all.
  const std::string path = pathOf("summaries.log");
  std::ofstream(path) << "earlier run\n";
  const int failed = inChildWithFileSizeLimit(64, [&] {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    if (fd < 0) return 1;
    if (writeWhole(fd, std::string(100, 'y'), "summary")) return 2;
    ::close(fd);
    return 0;
  });
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(contents(path), "earlier run\n");
}

}  // namespace
}  // namespace fennick

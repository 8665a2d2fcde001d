// Reading files line by line through a small buffer: lines cut by chunk boundaries, a last line
// without a line feed, overlong lines, empty files and missing files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/read/line_reader.hpp"
#include "support/report_fixtures.hpp"

namespace fennick::report {
namespace {

using testing::ScratchDir;

// An owned copy of one line, so that a whole file can be compared with a single ==. An overlong
// line is expected with empty text.
struct ReadLine {
  std::int64_t number;
  std::string text;
  bool overlong;
  bool operator==(const ReadLine&) const = default;
};

// Drains the file through one reader. A read error is recorded as a test failure and ends the
// loop, and the lines gathered before it are still returned.
std::vector<ReadLine> readAll(const std::string& path, LineReaderLimits limits) {
  auto file = File::openForReading(path);
  EXPECT_TRUE(file) << file.error();
  std::vector<ReadLine> out;
  LineReader reader(*file, limits);
  Line line;
  for (;;) {
    auto more = reader.next(line);
    EXPECT_TRUE(more) << more.error();
    // The order counts: *more may be read only once more is known to hold a value.
    if (!more || !*more) break;
    // The same Line goes back into next(), so its text is copied out first.
    out.push_back({line.number, std::string(line.text), line.overlong});
  }
  return out;
}

TEST(LineReader, FindsEveryLineWhateverTheChunkSize) {
  ScratchDir dir;
  const std::string text = "first\nsecond line\n\nfourth\r\nfifth without line feed";
  const std::string path = dir.write("lines.txt", text);
  const std::vector<ReadLine> expected{{1, "first", false},
                                       {2, "second line", false},
                                       {3, "", false},
                                       {4, "fourth\r", false},
                                       {5, "fifth without line feed", false}};
  // The text is 50 bytes long: chunk 1 cuts inside the words, while 64 and 4096 can take it in
  // whole. No line comes near the limit of 100.
  for (std::size_t chunk : {1, 2, 3, 5, 7, 64, 4096}) {
    EXPECT_EQ(readAll(path, {chunk, 100}), expected) << "chunk " << chunk;
  }
}

TEST(LineReader, DropsOverlongLinesAndGoesOn) {
  ScratchDir dir;
  const std::string path =
      dir.write("long.txt", "short\n" + std::string(50, 'x') + "\nafter\n" + std::string(30, 'y'));
  for (std::size_t chunk : {1, 4, 16, 1000}) {
    EXPECT_EQ(readAll(path, {chunk, 20}),
              (std::vector<ReadLine>{
                  {1, "short", false}, {2, "", true}, {3, "after", false}, {4, "", true}}))
        << "chunk " << chunk;
  }
  // A line exactly at the limit is kept.
  const std::string exact = dir.write("exact.txt", std::string(20, 'z') + "\n");
  // The line feed does not count towards the limit: 20 characters and a feed still pass at 20.
  EXPECT_EQ(readAll(exact, {3, 20}), (std::vector<ReadLine>{{1, std::string(20, 'z'), false}}));
}

TEST(LineReader, EmptyFileHasNoLines) {
  ScratchDir dir;
  EXPECT_TRUE(readAll(dir.write("empty.txt", ""), {}).empty());
  // A lone line feed ends one empty line and starts no second one.
  EXPECT_EQ(readAll(dir.write("newline.txt", "\n"), {}), (std::vector<ReadLine>{{1, "", false}}));
}

TEST(LineReader, OpenAndReadErrorsNameThePath) {
  ScratchDir dir;
  const std::string missing = (dir.path() / "missing.jsonl").string();
  auto file = File::openForReading(missing);
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().message, "open " + missing + ": No such file or directory");

  // On POSIX a directory can be opened for reading and only the read fails, so this error has to
  // come out of next().
  auto directory = File::openForReading(dir.path().string());
  ASSERT_TRUE(directory);
  LineReader reader(*directory);
  Line line;
  auto more = reader.next(line);
  ASSERT_FALSE(more);
  EXPECT_EQ(more.error().message, "read " + dir.path().string() + ": Is a directory");
}

TEST(LineReader, CountsTheBytesRead) {
  ScratchDir dir;
  auto file = File::openForReading(dir.write("bytes.txt", "abc\ndefg\n"));
  ASSERT_TRUE(file);
  LineReader reader(*file, {2, 10});
  Line line;
  // Ends on an error as well as at the end of the file; an early stop would show in the count.
  // With chunks of 2, the 9 bytes (4 + 5, line feeds included) end in a half-filled chunk, which
  // must not count as 2.
  while (reader.next(line).value_or(false)) {
  }
  EXPECT_EQ(reader.bytesRead(), 9u);
}

}  // namespace
}  // namespace fennick::report

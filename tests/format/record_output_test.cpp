// Tests of the output side of a run: the JSON Lines writers with their refused records and
// sticky write failures, and the summary printer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <utility>

#include "base/file.hpp"
#include "format/record_json.hpp"
#include "format/record_output.hpp"
#include "support/record_samples.hpp"
#include "support/scratch_dir.hpp"

namespace fennick {
namespace {

namespace fs = std::filesystem;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class OutputWriting : public ::testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return dir_.pathOf(name); }
  static std::string contents(const std::string& path) { return testing::slurp(path); }

  testing::ScratchDir dir_;
};

// A descriptor that is closed at the end of a test.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }

 private:
  int fd_;
};

// A combination row at 5m with two trades, and an ETH trade at 5m, from the shared samples.
Row row(std::string_view inst, std::string_view strategy, double threshold) {
  return testing::comboRow(inst, "5m", strategy, threshold, 2, 1, 3.25, 1.5);
}

Trade trade(double roi) {
  return testing::trade("5m", "strategy1_baseline", 0.05, roi, 4, 0, "tp_full", "ETH-USDT-SWAP");
}

std::string line(const Row& r) {
  return *encodeRow(r) + "\n";
}
std::string line(const Trade& t) {
  return *encodeTrade(t) + "\n";
}

TEST_F(OutputWriting, FileGrowsOneWholeLinePerRecord) {
  const std::string path = pathOf("rows.jsonl");
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  JsonlWriter writer(file->fd(), file->path());

  std::string expected;
  const Row rows[] = {row("BTC-USDT-SWAP", "strategy1_baseline", 0.05),
                      row("BTC-USDT-SWAP", "strategy1_baseline", 0.1),
                      row("BTC-USDT-SWAP", "strategy1_refined", 0.5)};
  for (const Row& r : rows) {
    ASSERT_TRUE(writer.write(r));
    expected += line(r);
    // Nothing is held back: after each write the file holds exactly the lines so far.
    EXPECT_EQ(contents(path), expected);
  }
  EXPECT_FALSE(writer.failure());
}

TEST_F(OutputWriting, RefusedRecordWritesNothingAndWriterGoesOn) {
  const std::string path = pathOf("rows.jsonl");
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  JsonlWriter writer(file->fd(), file->path());

  const Row first = row("BTC-USDT-SWAP", "strategy1_baseline", 0.05);
  Row bad = row("BTC-USDT-SWAP", "strategy1_baseline", 0.1);
  bad.Metrics.RealizedROI = kNaN;
  const Row third = row("BTC-USDT-SWAP", "strategy1_baseline", 0.15);

  ASSERT_TRUE(writer.write(first));
  auto refused = writer.write(bad);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().message.find("realized_roi_pct"), std::string::npos) << refused.error();
  EXPECT_EQ(contents(path), line(first));
  EXPECT_FALSE(writer.failure());  // a refusal is not a write failure
  ASSERT_TRUE(writer.write(third));
  EXPECT_EQ(contents(path), line(first) + line(third));
}

TEST_F(OutputWriting, TradeWriterWritesTradeLines) {
  const std::string path = pathOf("trades.jsonl");
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  JsonlWriter writer(file->fd(), file->path());
  Trade bad = trade(-1.5);
  bad.ExitPrice = kNaN;
  ASSERT_TRUE(writer.write(trade(4.5)));
  EXPECT_FALSE(writer.write(bad));
  ASSERT_TRUE(writer.write(trade(-0.0)));
  EXPECT_EQ(contents(path), line(trade(4.5)) + line(trade(-0.0)));
}

TEST_F(OutputWriting, FailedWriteSticks) {
  const std::string path = pathOf("readonly.jsonl");
  std::ofstream(path) << "";
  Fd readOnly(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(readOnly.get(), 0);
  JsonlWriter writer(readOnly.get(), path);

  auto failed = writer.write(row("BTC-USDT-SWAP", "strategy1_baseline", 0.05));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "write " + path + ": Bad file descriptor");
  ASSERT_TRUE(writer.failure());
  EXPECT_EQ(*writer.failure(), failed.error());

  // Every later write, of either record kind and even a refusable one, reports the same error.
  Row bad = row("BTC-USDT-SWAP", "strategy1_baseline", 0.1);
  bad.Threshold = kNaN;
  const auto later = {writer.write(row("ETH-USDT-SWAP", "strategy1_baseline", 0.1)),
                      writer.write(trade(1.0)), writer.write(bad)};
  for (const auto& result : later) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), failed.error());
  }
  EXPECT_EQ(contents(path), "");
}

TEST_F(OutputWriting, FailedWriteStopsOnlyThatWriterEvenOnceTheFileRecovers) {
  // The first write fails on a read-only descriptor; the same descriptor number is then made to
  // refer to a writable file: the writer must still not start writing again.
  const std::string path = pathOf("recover.jsonl");
  std::ofstream(path) << "";
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(fd.get(), 0);
  JsonlWriter writer(fd.get(), path);
  ASSERT_FALSE(writer.write(row("A-USDT-SWAP", "strategy1_baseline", 0.05)));
  {
    Fd writable(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
    ASSERT_GE(writable.get(), 0);
    ASSERT_EQ(::dup2(writable.get(), fd.get()), fd.get());
  }
  EXPECT_FALSE(writer.write(row("B-USDT-SWAP", "strategy1_baseline", 0.05)));
  EXPECT_FALSE(writer.write(trade(1.0)));
  EXPECT_EQ(contents(path), "");

  // Another writer on a good file is unaffected.
  auto other = File::createForWriting(pathOf("other.jsonl"));
  ASSERT_TRUE(other) << other.error();
  JsonlWriter otherWriter(other->fd(), other->path());
  EXPECT_TRUE(otherWriter.write(trade(2.0)));
}

TEST_F(OutputWriting, PartlyWrittenLineCountsAsFailedWrite) {
  // A non-blocking pipe that nobody drains takes part of a long line, then refuses the rest.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
  Fd readEnd(ends[0]);
  Fd writeEnd(ends[1]);
  const int capacity = ::fcntl(writeEnd.get(), F_GETPIPE_SZ);
  ASSERT_GT(capacity, 0);

  Row longRow = row("BTC-USDT-SWAP", "", 0);
  longRow.Error = std::string(static_cast<std::size_t>(capacity) * 2, 'x');
  JsonlWriter writer(writeEnd.get(), "pipe");
  auto failed = writer.write(longRow);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "write pipe: Resource temporarily unavailable");

  // Once drained the pipe would take more, but the writer has stopped for good.
  std::string drained(static_cast<std::size_t>(capacity) * 3, '\0');
  const ssize_t got = ::read(readEnd.get(), drained.data(), drained.size());
  EXPECT_GT(got, 0);
  EXPECT_LT(got, static_cast<ssize_t>(line(longRow).size()));
  auto later = writer.write(row("ETH-USDT-SWAP", "strategy1_baseline", 0.05));
  ASSERT_FALSE(later);
  EXPECT_EQ(later.error(), failed.error());
  EXPECT_EQ(::read(readEnd.get(), drained.data(), drained.size()), -1);  // nothing new arrived
}

TEST_F(OutputWriting, WriteToFullDeviceFails) {
  Fd full(::open("/dev/full", O_WRONLY | O_CLOEXEC));
  if (full.get() < 0) GTEST_SKIP() << "/dev/full is not available";
  JsonlWriter writer(full.get(), "/dev/full");
  auto failed = writer.write(trade(1.0));
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().message, "write /dev/full: No space left on device");
  EXPECT_TRUE(writer.failure());
}

TEST_F(OutputWriting, SummaryIsPrintedIndentedWithNewline) {
  const std::string path = pathOf("stdout.txt");
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  Summary s;
  s.RunAt = "2024-05-01T12:00:00Z";
  s.Shards = 1;
  s.RealizedROI = -0.0;
  s.Output = "a&b.jsonl";
  ASSERT_TRUE(printSummary(s, file->fd()));
  EXPECT_EQ(contents(path),
            "{\n"
            "  \"run_at\": \"2024-05-01T12:00:00Z\",\n"
            "  \"host\": \"\",\n"
            "  \"shard\": 0,\n"
            "  \"shards\": 1,\n"
            "  \"symbols\": 0,\n"
            "  \"combos\": 0,\n"
            "  \"failed\": 0,\n"
            "  \"trades\": 0,\n"
            "  \"wins\": 0,\n"
            "  \"losses\": 0,\n"
            "  \"realized_roi_pct\": -0,\n"
            "  \"output\": \"a\\u0026b.jsonl\"\n"
            "}\n");
}

TEST_F(OutputWriting, SummaryWithNonFiniteRoiPrintsAnEmptyLine) {
  const std::string path = pathOf("stdout.txt");
  auto file = File::createForWriting(path);
  ASSERT_TRUE(file) << file.error();
  Summary s;
  s.RealizedROI = kNaN;
  auto printed = printSummary(s, file->fd());
  ASSERT_FALSE(printed);
  EXPECT_NE(printed.error().message.find("realized_roi_pct"), std::string::npos) << printed.error();
  EXPECT_EQ(contents(path), "\n");
}

TEST_F(OutputWriting, SummaryWriteFailureIsReported) {
  const std::string path = pathOf("stdout.txt");
  std::ofstream(path) << "";
  Fd readOnly(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_GE(readOnly.get(), 0);
  auto printed = printSummary(Summary{}, readOnly.get());
  ASSERT_FALSE(printed);
  EXPECT_NE(printed.error().message.find("Bad file descriptor"), std::string::npos)
      << printed.error();
}

}  // namespace
}  // namespace fennick

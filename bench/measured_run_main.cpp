// Runs one command and reports its wall time, CPU time and peak resident memory as JSON.
// A small launcher of its own keeps a large parent's memory out of the child's peak figure.
#include <fmt/format.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>

namespace {

constexpr const char* kUsage = "usage: fennick_bench_measure --report PATH -- COMMAND [ARGS...]\n";

double seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
}

bool writeReport(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  if (!f) return false;
  const bool written = std::fputs(text.c_str(), f) >= 0;
  return std::fclose(f) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5 || std::string_view(argv[1]) != "--report" || std::string_view(argv[3]) != "--") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string report = argv[2];
  char** command = argv + 4;

  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("fennick_bench_measure: fork");
    return 2;
  }
  if (pid == 0) {
    ::execvp(command[0], command);
    std::perror("fennick_bench_measure: exec");
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      std::perror("fennick_bench_measure: wait4");
      return 2;
    }
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - started;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  // ru_maxrss is in KiB on Linux.
  const std::string json = fmt::format(
      R"({{"exit":{},"wall_seconds":{:.6f},"user_seconds":{:.6f},"sys_seconds":{:.6f},)"
      R"("max_rss_kib":{}}})"
      "\n",
      code, wall.count(), seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss);
  if (!writeReport(report, json)) {
    std::fprintf(stderr, "fennick_bench_measure: cannot write %s\n", report.c_str());
    return 2;
  }
  return code;
}

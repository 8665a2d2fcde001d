// Runs a program as a child process with extra environment variables and captures its output.
// Used by the tests that check the built executables from the outside.
#include "support/child_process.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Starts a program with posix_spawn, waits for it to end and returns its exit code and output. The
// output goes to temporary files, not pipes, so a child that writes a lot cannot block on a full
// pipe while the parent waits.
extern char** environ;

namespace fennick::testing {
namespace {

std::string slurp(std::FILE* f) {
  std::string text;
  // The child wrote through the same open file, which left the shared position at the end.
  std::rewind(f);
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  return text;
}

}  // namespace

ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& extraEnv, int stderrFd) {
  ChildResult result;
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  if (!out || !err) return result;

  std::vector<std::string> envText;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    // An inherited variable that extraEnv also sets is dropped, so the child does not get two
    // values for it.
    if (!extraEnv.contains(key)) envText.push_back(kv);
  }
  for (const auto& [k, v] : extraEnv) envText.push_back(k + "=" + v);

  std::vector<char*> argv;
  std::string prog = program;
  argv.push_back(prog.data());
  std::vector<std::string> argCopy = args;
  for (std::string& a : argCopy) argv.push_back(a.data());
  argv.push_back(nullptr);
  // Like argv, this holds bare pointers into strings owned by this function, so those must not
  // change or go away before the spawn.
  std::vector<char*> envp;
  for (std::string& kv : envText) envp.push_back(kv.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, stderrFd != -1 ? stderrFd : fileno(err),
                                   STDERR_FILENO);
  // A child that reads its input gets end of file at once and does not wait on a terminal.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  pid_t pid = 0;
  if (posix_spawn(&pid, prog.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    pid_t waited = 0;
    do {
      // A signal can interrupt the wait without the child having ended, so that case is tried
      // again.
      waited = waitpid(pid, &status, 0);
    } while (waited < 0 && errno == EINTR);
    // A child killed by a signal, or one that could not be started, leaves exitCode at -1.
    if (waited == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  result.out = slurp(out);
  result.err = slurp(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

}  // namespace fennick::testing

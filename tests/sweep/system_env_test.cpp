// The system environment: the host name as the system reports it, and a terminal check that
// tells a pipe from a terminal.
#include "sweep/system_env.hpp"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

namespace fennick {
namespace {

TEST(SystemEnv, HostNameMatchesTheSystemsName) {
  char buf[256] = {};
  ASSERT_EQ(gethostname(buf, sizeof buf - 1), 0);
  SystemEnv env;
  EXPECT_EQ(env.hostName(), std::string(buf));
}

TEST(SystemEnv, TellsATerminalFromAPipe) {
  SystemEnv env;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  EXPECT_FALSE(env.isTerminal(fds[1]));
  ::close(fds[0]);
  ::close(fds[1]);
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  EXPECT_TRUE(env.isTerminal(slave));
  ::close(master);
  ::close(slave);
}

}  // namespace
}  // namespace fennick

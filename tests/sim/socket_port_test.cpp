// The simulator on a unix socket: the host end of a serial device in a
// virtual machine, which connects and reconnects as the guest's adapter
// comes and goes.
#include "sim/socket_port.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>

#include "child_process.h"
#include "files.h"
#include "sim_process.h"
#include "temp_dir.h"

namespace {

using tw::test::ChildProcess;
using tw::test::SimProcess;
using tw::test::StateValue;
using tw::test::TempDir;
using Clock = std::chrono::steady_clock;

// A connected client, or -1.
int Connect(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    fd = -1;
  }
  return fd;
}

// Sends `command` and reads until the answer ends in `ending` or `limit` passes.
std::string Ask(int fd, const std::string& command, const std::string& ending = "OK\r\n",
                std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  if (write(fd, command.data(), command.size()) != static_cast<ssize_t>(command.size())) return "<write failed>";
  std::string answer;
  const auto end = Clock::now() + limit;
  while (!answer.ends_with(ending) && Clock::now() < end) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    answer.append(buffer, static_cast<std::size_t>(n));
  }
  return answer;
}

TEST(SimOnASocket, AnswersEachClientInTurnAndKeepsWhatTheFirstSet) {
  TempDir dir;
  const std::string sock = (dir / "module.sock").string();
  const std::string state = (dir / "state").string();
  SimProcess sim(TW_SIM_EXE, {"--model", "VX-60", "--socket", sock, "--state", state}, dir.Path());
  ASSERT_TRUE(sim.Started()) << sim.Failure();
  EXPECT_EQ(sim.Port(), sock);

  int first = Connect(sock);
  ASSERT_GE(first, 0);
  EXPECT_EQ(Ask(first, "AT+NAME=Bench\r\n"), "OK\r\n");
  // A second client waits while the first holds the line: one device on
  // one line, as the adapter in the guest is.
  int second = Connect(sock);
  ASSERT_GE(second, 0);
  EXPECT_EQ(Ask(second, "AT+NAME?\r\n", "\n", std::chrono::milliseconds(300)), "") << "answered a client while another held the line";
  close(first);
  // Once the first is gone the second is heard, its question included.
  EXPECT_EQ(Ask(second, "", "OK\r\n"), "+NAME:Bench\r\nOK\r\n");
  close(second);

  int third = Connect(sock);
  ASSERT_GE(third, 0);
  EXPECT_EQ(Ask(third, "AT+NAME?\r\n"), "+NAME:Bench\r\nOK\r\n");
  close(third);
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_EQ(StateValue(state, "name"), "Bench");
  EXPECT_FALSE(std::filesystem::exists(sock)) << "the socket file outlived its simulator";
}

TEST(SimOnASocket, TakesOverOnlyASocketThatNobodyListensOn) {
  TempDir dir;
  std::string error;
  const std::string sock = (dir / "module.sock").string();
  {
    // Left behind as a killed simulator leaves it: the file stays, nobody listens.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, sock.c_str(), sizeof address.sun_path - 1);
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    close(fd);
  }
  tw::sim::SocketPort revived;
  ASSERT_TRUE(revived.Listen(sock, error)) << error;

  tw::sim::SocketPort second;
  EXPECT_FALSE(second.Listen(sock, error)) << "took a socket another simulator serves";
  EXPECT_NE(error.find("taken"), std::string::npos) << error;
  int client = Connect(sock);
  EXPECT_GE(client, 0) << "the first simulator lost its socket to the second";
  if (client >= 0) close(client);

  const std::string file = (dir / "notes").string();
  std::ofstream(file) << "not a socket";
  tw::sim::SocketPort third;
  EXPECT_FALSE(third.Listen(file, error));
  EXPECT_EQ(tw::test::ReadWhole(file), "not a socket");
}

TEST(SimOnASocket, RefusesARateItCannotHear) {
  // A socket carries no rate: --baud would have it ignore every byte.
  TempDir dir;
  ChildProcess sim({TW_SIM_EXE, "--socket", (dir / "s").string(), "--baud", "9600"},
                   {.out = (dir / "out").string(), .err = (dir / "err").string()});
  EXPECT_EQ(sim.Wait(std::chrono::seconds(15)), 2);
  EXPECT_NE(tw::test::ReadWhole((dir / "err").string()).find("--socket takes neither --baud"), std::string::npos);
}

}  // namespace

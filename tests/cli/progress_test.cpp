// The progress lines on a terminal: a block rewritten in place while it fits
// the terminal's height, plain lines when it does not.
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/output.h"

namespace tw::cli {
namespace {

struct BoardCase {
  std::size_t ports;
  bool inPlace;
};

class ProgressOnATerminal : public testing::TestWithParam<BoardCase> {};

// What the board writes to a pty of 24 rows and 80 columns.
std::string Drawn(std::size_t ports) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 24;
  size.ws_col = 80;
  if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return "openpty failed";
  std::FILE* out = fdopen(slave, "w");
  {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < ports; ++i) names.push_back("/dev/ttyUSB" + std::to_string(i));
    ProgressBoard board(names, out, true);
    for (std::size_t i = 0; i < ports; ++i) board.Show(i, "write 1/19 name");
    board.Show(ports - 1, "ok");
  }
  std::fclose(out);
  std::string drawn;
  char buffer[4096];
  for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) drawn.append(buffer, static_cast<std::size_t>(n));
  close(master);
  return drawn;
}

TEST_P(ProgressOnATerminal, RewritesInPlaceOnlyWhatFits) {
  const BoardCase& c = GetParam();
  const std::string drawn = Drawn(c.ports);
  const std::string last = "/dev/ttyUSB" + std::to_string(c.ports - 1);
  if (c.inPlace) {
    EXPECT_NE(drawn.find("\x1b[1A\r\x1b[2K" + last + "  ok"), std::string::npos) << drawn;
    return;
  }
  EXPECT_EQ(drawn.find('\x1b'), std::string::npos) << drawn;
  // The pty turns each line end into CR LF.
  EXPECT_NE(drawn.find("/dev/ttyUSB0: write 1/19 name\r\n"), std::string::npos) << drawn;
  EXPECT_NE(drawn.find(last + ": write 1/19 name\r\n" + last + ": ok\r\n"), std::string::npos) << drawn;
}

INSTANTIATE_TEST_SUITE_P(Cli, ProgressOnATerminal,
                         testing::Values(BoardCase{30, false}, BoardCase{24, false}, BoardCase{23, true},
                                         BoardCase{3, true}),
                         [](const auto& info) { return std::to_string(info.param.ports) + "PortsOn24Rows"; });

}  // namespace
}  // namespace tw::cli

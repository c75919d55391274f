// tarnwick-cli on the real kernel drivers: ftdi_sio for the USB adapter,
// 8250 for the UART, each with a simulated VX-60 on the far end.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "files.h"
#include "guest_kit.h"
#include "platform/serial_port.h"
#include "temp_dir.h"

namespace {

using tw::rig::kUart;
using tw::rig::kUsb;
using tw::rig::RunCli;
using tw::test::ReadWhole;
using tw::test::TempDir;
using tw::test::WriteFile;

class CliOnRealDrivers : public testing::Test {
 protected:
  void TearDown() override { tw::rig::RestoreAdapter(); }
};

TEST_F(CliOnRealDrivers, ReadsAndWritesAVerifiedProfileThroughTheUsbAdapterAndTheUart) {
  for (const std::string& port : {kUsb, kUart}) {
    SCOPED_TRACE(port);
    TempDir dir;
    const std::string read = (dir / "read.profile").string();
    const tw::rig::CliRun first = RunCli({"read", "--port", port, "--model", "VX-60", "-o", read}, dir.Path());
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_NE(ReadWhole(read).find("\nname=VX-60\n"), std::string::npos) << ReadWhole(read);

    const std::string name = "Rig " + port.substr(5);
    const std::string wanted = (dir / "wanted.profile").string();
    WriteFile(wanted, "model=VX-60\nname=" + name + "\npin=4321\n");
    const tw::rig::CliRun write = RunCli({"write", "--port", port, "--profile", wanted, "--verify"}, dir.Path());
    EXPECT_EQ(write.status, 0) << write.out << write.err;
    EXPECT_TRUE(std::regex_search(write.out, std::regex("\n" + port + " +VX-60 +ok"))) << write.out;

    // A process of its own reads back what the module now holds.
    const tw::rig::CliRun again = RunCli({"read", "--port", port, "--model", "VX-60", "-o", read}, dir.Path());
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    const std::string profile = ReadWhole(read);
    EXPECT_NE(profile.find("\nname=" + name + "\n"), std::string::npos) << profile;
    EXPECT_NE(profile.find("\npin=4321\n"), std::string::npos) << profile;
  }
}

TEST_F(CliOnRealDrivers, FailsAPortWhoseDriverDoesNotApplyTheRateAndSaysAtWhichItRuns) {
  for (const std::string& port : {kUsb, kUart}) {
    SCOPED_TRACE(port);
    TempDir dir;
    const tw::rig::CliRun run = RunCli({"read", "--port", port, "--model", "VX-60", "--baud", "3686400"}, dir.Path());
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    std::smatch said;
    const std::string both = run.out + run.err;
    ASSERT_TRUE(std::regex_search(both, said,
                                  std::regex(port + " runs at ([0-9]+) Bd, not at the 3686400 Bd chosen: its driver "
                                                    "does not apply that rate\\. The port is closed; choose another "
                                                    "rate\\.")))
        << both;
    // What the driver makes of that rate when asked directly: the program
    // said what the driver holds, not what it was asked for.
    const int fd = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(tw::platform::tw_set_custom_baud(fd, 3686400), 0) << "the driver refused outright";
    const int held = tw::platform::tw_get_custom_baud(fd);
    ::close(fd);
    EXPECT_EQ(said[1].str(), std::to_string(held));
    EXPECT_FALSE(tw::platform::HoldsRate(3686400, held));
  }
}

TEST_F(CliOnRealDrivers, AWriteOnTwoPortsSaysThePulledOutOneIsGoneAndFinishesTheOther) {
  TempDir dir;
  const std::string wanted = (dir / "wanted.profile").string();
  WriteFile(wanted, "model=VX-60\nname=Pair\npin=2468\n");
  bool pulled = false;
  const tw::rig::CliRun write = RunCli({"write", "--port", kUsb, "--port", kUart, "--profile", wanted}, dir.Path(),
                                       [&](const std::string& err) {
                                         // Once it is setting fields on the adapter, not before.
                                         if (pulled || err.find(kUsb + ": write 2/") == std::string::npos) return;
                                         tw::rig::AskHost("unplug");
                                         pulled = true;
                                       });
  ASSERT_TRUE(pulled) << "the write ended before it wrote the adapter's second field:\n" << write.err;
  EXPECT_EQ(write.status, 1) << write.out << write.err;
  EXPECT_TRUE(std::regex_search(write.out, std::regex("\n" + kUsb + " +VX-60 +gone"))) << write.out;
  EXPECT_TRUE(std::regex_search(write.out, std::regex("\n" + kUart + " +VX-60 +ok"))) << write.out;
  EXPECT_NE(write.out.find(kUsb + ": " + kUsb + " went away: "), std::string::npos) << write.out;

  const std::string read = (dir / "read.profile").string();
  const tw::rig::CliRun back = RunCli({"read", "--port", kUart, "--model", "VX-60", "-o", read}, dir.Path());
  ASSERT_EQ(back.status, 0) << back.out << back.err;
  EXPECT_NE(ReadWhole(read).find("\nname=Pair\n"), std::string::npos) << ReadWhole(read);
}

}  // namespace

// The port of a window that simulates a module: the module under its name,
// the serial port under every other, one at a time.
#include "simulated/port_by_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "scripted_port.h"

namespace tw::simulated {
namespace {

using namespace std::chrono_literals;
using Woke = platform::Port::Woke;

struct Fixture {
  test::ScriptedLine line;  // the serial port's line, played by the test
  PortByName port{std::make_unique<SimulatedPort>(*sim::FindModel("QM-31D")),
                  std::make_unique<test::ScriptedPort>(line)};

  void Say(std::string_view bytes) { ASSERT_EQ(port.Write(bytes.data(), int(bytes.size())), int(bytes.size())); }
  std::string TakeWaiting() {
    char buffer[256];
    const int n = port.Read(buffer, int(sizeof buffer));
    return std::string(buffer, std::size_t(n));
  }
};

TEST(PortByName, TheSimulatedNameOpensTheModuleAndAnyOtherTheSerialPort) {
  Fixture f;
  ASSERT_TRUE(f.port.Open("Simulated QM-31D"));
  ASSERT_TRUE(f.port.Configure(9600));
  f.Say("AT+NAME?\r\n");
  ASSERT_EQ(f.port.Wait(true, 10000), Woke::Readable);
  EXPECT_EQ(f.TakeWaiting(), "+NAME:QM-31D\r\nOK\r\n");
  EXPECT_EQ(f.line.TakeWritten(), "") << "the query went to the serial port too";
  EXPECT_FALSE(f.port.Open("/dev/ttyUSB0")) << "a second port opened over the first";
  EXPECT_TRUE(f.port.IsOpen());
  f.port.Close();
  EXPECT_FALSE(f.port.IsOpen());

  ASSERT_TRUE(f.port.Open("/dev/ttyUSB0"));
  ASSERT_TRUE(f.port.Configure(38400));
  EXPECT_EQ(f.port.Rate(), 38400) << "the rate of the module, not the serial port's";
  f.Say("AT+NAME?\r\n");
  EXPECT_EQ(f.line.TakeWritten(), "AT+NAME?\r\n");
  f.line.Send("+NAME:Wired\r\n");
  ASSERT_EQ(f.port.Wait(true, 10000), Woke::Readable);
  EXPECT_EQ(f.TakeWaiting(), "+NAME:Wired\r\n");
  f.port.Close();

  // The serial port says why a name opens nothing.
  EXPECT_FALSE(f.port.Open("COM3"));
  EXPECT_EQ(f.port.LastOpenFailure().cause, platform::OpenFailure::Cause::kVanished);
}

TEST(PortByName, AKickWakesTheWaitOfWhicheverIsOpen) {
  for (const char* name : {"Simulated QM-31D", "/dev/ttyUSB0"}) {
    SCOPED_TRACE(name);
    Fixture f;
    ASSERT_TRUE(f.port.Open(name));
    f.port.Kick();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(f.port.Wait(true, 20000), Woke::Kick);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    f.port.Close();
  }
}

}  // namespace
}  // namespace tw::simulated

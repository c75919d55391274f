// The Windows serial port's parts that need no device: the line settings
// it hands the driver, the name it opens, and what each open failure means
// to the user. The port on a line runs end to end under Wine.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/open_failure.h"
#include "platform/serial_port_win.h"

namespace tw::platform {
namespace {

// Everything a previous program may have left in the port's settings.
DCB Dirty() {
  DCB d{};
  d.DCBlength = sizeof d;
  d.BaudRate = 300;
  d.ByteSize = 7;
  d.Parity = EVENPARITY;
  d.StopBits = TWOSTOPBITS;
  d.fBinary = FALSE;
  d.fParity = TRUE;
  d.fOutxCtsFlow = TRUE;
  d.fOutxDsrFlow = TRUE;
  d.fDtrControl = DTR_CONTROL_HANDSHAKE;
  d.fDsrSensitivity = TRUE;
  d.fTXContinueOnXoff = FALSE;
  d.fOutX = TRUE;
  d.fInX = TRUE;
  d.fErrorChar = TRUE;
  d.fNull = TRUE;
  d.fRtsControl = RTS_CONTROL_TOGGLE;
  d.fAbortOnError = TRUE;
  d.XonChar = 0x11;
  d.XoffChar = 0x13;
  return d;
}

TEST(SerialPortWin, LineSettingsAre8N1RawWithoutFlowControlAndModemLinesLowAtEveryRate) {
  for (int baud : {2400, 9600, 115200, 921600, 1382400, 3686400}) {
    const DCB d = DcbFor(Dirty(), baud);
    EXPECT_EQ(d.DCBlength, sizeof(DCB));
    EXPECT_EQ(d.BaudRate, DWORD(baud));
    EXPECT_EQ(d.ByteSize, 8) << baud;
    EXPECT_EQ(d.Parity, NOPARITY) << baud;
    EXPECT_EQ(d.StopBits, ONESTOPBIT) << baud;
    EXPECT_TRUE(d.fBinary) << baud;
    EXPECT_FALSE(d.fParity) << baud;
    EXPECT_FALSE(d.fOutxCtsFlow || d.fOutxDsrFlow || d.fDsrSensitivity) << baud;
    EXPECT_FALSE(d.fOutX || d.fInX) << "XON/XOFF would eat the module's 0x11 and 0x13 at " << baud;
    EXPECT_EQ(d.fDtrControl, DWORD(DTR_CONTROL_DISABLE)) << baud;
    EXPECT_EQ(d.fRtsControl, DWORD(RTS_CONTROL_DISABLE)) << baud;
    EXPECT_FALSE(d.fNull) << "zero bytes would vanish from the log at " << baud;
    EXPECT_FALSE(d.fErrorChar) << baud;
    EXPECT_FALSE(d.fAbortOnError) << "a framing error would stop every read at " << baud;
  }
}

TEST(SerialPortWin, OpensEveryPortThroughTheDeviceNamespace) {
  EXPECT_EQ(DeviceNameOf("COM1"), "\\\\.\\COM1");
  EXPECT_EQ(DeviceNameOf("COM10"), "\\\\.\\COM10");  // CreateFile("COM10") finds no device
  EXPECT_EQ(DeviceNameOf("\\\\.\\COM3"), "\\\\.\\COM3");
}

TEST(SerialPortWin, EverySpellingOfAPortMakesTheSameClaim) {
  EXPECT_EQ(ClaimNameOf("COM3"), "Global\\Tarnwick.port.COM3");
  EXPECT_EQ(ClaimNameOf("com3"), ClaimNameOf("COM3"));
  EXPECT_EQ(ClaimNameOf("\\\\.\\COM3"), ClaimNameOf("COM3"));
  EXPECT_NE(ClaimNameOf("COM3"), ClaimNameOf("COM30"));
}

TEST(SerialPortWin, APortClaimedByAnotherTarnwickIsInUseAndNotOpened) {
  // What the window holds while COM231 is open in it, seen from the CLI.
  const HANDLE other = ::CreateEventA(nullptr, TRUE, FALSE, ClaimNameOf("COM231").c_str());
  ASSERT_NE(other, nullptr);
  SerialPort port;
  EXPECT_FALSE(port.Open("com231"));
  EXPECT_EQ(port.LastOpenFailure().cause, OpenFailure::Cause::kInUse);
  ::CloseHandle(other);
  // Let go, the name is free again: the port is then simply not there.
  EXPECT_FALSE(port.Open("COM231"));
  EXPECT_EQ(port.LastOpenFailure().cause, OpenFailure::Cause::kVanished);
}

TEST(SerialPortWin, OpenFailuresMeanWhatTheUserCanActOn) {
  using C = OpenFailure::Cause;
  const struct {
    DWORD error;
    C cause;
  } cases[] = {
      {ERROR_ACCESS_DENIED, C::kInUse},  // another program holds it
      {ERROR_SHARING_VIOLATION, C::kInUse},
      {ERROR_FILE_NOT_FOUND, C::kVanished},  // no such port, or unplugged
      {ERROR_PATH_NOT_FOUND, C::kVanished},
      {ERROR_DEVICE_NOT_CONNECTED, C::kVanished},
      {ERROR_INVALID_NAME, C::kNotAPort},
      {ERROR_GEN_FAILURE, C::kOther},
  };
  for (const auto& c : cases) {
    const OpenFailure f = DiagnoseOpenError("COM7", int(c.error));
    EXPECT_EQ(f.cause, c.cause) << c.error;
    EXPECT_EQ(f.error, int(c.error));
  }
}

TEST(SerialPortWin, ErrorsReadAsTheSystemSaysThemWithoutItsLineEnd) {
  const std::string text = ErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
  EXPECT_NE(text.back(), '.') << text;
}

TEST(SerialPortWin, APortThatIsNotThereAndADeviceThatIsNoPortAreTold) {
  SerialPort port;
  EXPECT_FALSE(port.Open("COM231"));
  EXPECT_EQ(port.LastOpenFailure().cause, OpenFailure::Cause::kVanished);
  EXPECT_FALSE(port.IsOpen());
  // NUL is a character device that takes every byte and never answers.
  EXPECT_FALSE(port.Open("NUL"));
  EXPECT_EQ(port.LastOpenFailure().cause, OpenFailure::Cause::kNotAPort);
  EXPECT_FALSE(port.IsOpen());
}

TEST(SerialPortWin, AKickEndsAWaitWithNoPortAndCountsOnceUntilTaken) {
  SerialPort port;
  port.Kick();
  port.Kick();
  EXPECT_EQ(port.Wait(true, 1000), Port::Woke::Kick);
  EXPECT_EQ(port.Wait(true, 50), Port::Woke::Timeout);
}

}  // namespace
}  // namespace tw::platform

// What only real drivers show of a port: its modem lines, and what sysfs
// says of the device behind it.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "e2e_fixture.h"
#include "guest_kit.h"
#include "platform/port_description.h"
#include "platform/port_list.h"
#include "platform/serial_port.h"

namespace {

using tw::rig::kUart;
using tw::rig::kUsb;

int ModemLines(int fd) {
  int lines = -1;
  return ::ioctl(fd, TIOCMGET, &lines) == 0 ? lines : -1;
}

TEST(LinesOnRealDrivers, DtrAndRtsAreOffOnceThePortIsOpen) {
  for (const std::string& port : {kUsb, kUart}) {
    SCOPED_TRACE(port);
    tw::platform::SerialPort serial;
    ASSERT_TRUE(serial.Open(port));
    // The kernel raises both as it opens a device: what Configure must undo
    // (a module may reset or change its mode on either).
    EXPECT_EQ(ModemLines(serial.Fd()) & (TIOCM_DTR | TIOCM_RTS), TIOCM_DTR | TIOCM_RTS);
    ASSERT_TRUE(serial.Configure(9600));
    const int lines = ModemLines(serial.Fd());
    ASSERT_GE(lines, 0) << "TIOCMGET failed";
    EXPECT_EQ(lines & TIOCM_DTR, 0) << "DTR still on";
    EXPECT_EQ(lines & TIOCM_RTS, 0) << "RTS still on";
  }
}

// The 8250 driver's own account of ttyS1's output lines ("RTS|DTR"), read
// without opening the port: every open raises both again.
std::string UartOutputLines() {
  std::ifstream in("/proc/tty/driver/serial");
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("1: ")) continue;
    std::string raised;
    for (const std::string name : {"RTS", "DTR"}) {
      if (!std::regex_search(line, std::regex("[ |]" + name + "(\\||$)"))) continue;
      raised += (raised.empty() ? "" : "|") + name;
    }
    return raised;
  }
  return "<no ttyS1>";
}

TEST(LinesOnRealDrivers, TheWindowHoldsTheUartWithDtrAndRtsOff) {
  {
    // The driver's account follows the lines: an open raises them.
    const int fd = ::open(kUart.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(UartOutputLines(), "RTS|DTR");
    ::close(fd);
  }
  const tw::e2e::ScratchDir scratch;
  tw::e2e::Window w(scratch.path + "/settings");
  w.Pick("ComboBoxModelNo", "VX-60");
  w.Pick("ComboBoxUartPort", QString::fromStdString(kUart));
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  EXPECT_EQ(UartOutputLines(), "");
  ASSERT_TRUE(w.form.SendText("AT\r\n"));
  EXPECT_TRUE(w.WaitFor([&] { return w.LogHasLine("OK", qRgb(0, 0, 255)); })) << "the UART carries nothing";
  EXPECT_EQ(UartOutputLines(), "") << "a write raised them";
}

TEST(PortListOnRealDrivers, TheFtdiAdapterIsListedWithWhatItsSysfsSaysAndTheUartAsBuiltIn) {
  const std::vector<std::string> ports = tw::platform::ListSerialPorts();
  auto listed = [&](const std::string& p) { return std::find(ports.begin(), ports.end(), p) != ports.end(); };
  EXPECT_TRUE(listed(kUsb));
  EXPECT_TRUE(listed(kUart));
  // The kernel makes ttyS2 and ttyS3 with no chip behind them.
  EXPECT_FALSE(listed("/dev/ttyS2"));
  EXPECT_FALSE(listed("/dev/ttyS3"));

  const std::string product = tw::rig::UsbAttribute(kUsb, "product");
  const std::string maker = tw::rig::UsbAttribute(kUsb, "manufacturer");
  ASSERT_FALSE(product.empty());
  ASSERT_FALSE(maker.empty());
  ASSERT_EQ(tw::rig::UsbAttribute(kUsb, "serial"), "RIG0001");
  const std::string usb = tw::platform::DescribePort(kUsb);
  EXPECT_TRUE(usb.starts_with(product)) << usb;
  EXPECT_NE(usb.find(maker), std::string::npos) << usb;  // QEMU's product names its maker already
  EXPECT_TRUE(usb.ends_with(", serial RIG0001, " + tw::rig::UsbAttribute(kUsb, "idVendor") + ":" +
                            tw::rig::UsbAttribute(kUsb, "idProduct")))
      << usb;
  EXPECT_EQ(tw::platform::DescribePort(kUart), "built-in UART");

  // And so the window's list shows it, beside the path.
  const tw::e2e::ScratchDir scratch;
  tw::e2e::Window w(scratch.path + "/settings");
  auto* combo = w.Widget<QComboBox>("ComboBoxUartPort");
  combo->showPopup();
  QApplication::processEvents();
  const int item = combo->findText(QString::fromStdString(kUsb));
  ASSERT_GE(item, 0);
  EXPECT_EQ(combo->itemData(item, Qt::ToolTipRole).toString().toStdString(), usb);
  combo->hidePopup();
}

}  // namespace

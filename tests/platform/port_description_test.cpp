#include "platform/port_description.h"

#include "platform/device_identity.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "pty_pair.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;
using tw::test::PtyPair;

// A machine in miniature: /sys/devices and /sys/class/tty, udev's database,
// /dev and the simulators' directory, all under one scratch directory.
struct FakeMachine {
  fs::path top, devices, tty, udev, dev, virt;
  FakeMachine() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "tw-describe-XXXXXX").string();
    top = ::mkdtemp(tmpl.data());
    devices = top / "sys/devices";
    tty = top / "sys/class/tty";
    udev = top / "run/udev/data";
    dev = top / "dev";
    virt = top / "virt";
    for (const fs::path& d : {devices, tty, udev, dev, virt}) fs::create_directories(d);
  }
  ~FakeMachine() { fs::remove_all(top); }

  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }

  // A tty whose device sits at devices/<device> (none when empty), numbered
  // major:minor, with a node in /dev.
  fs::path Tty(const std::string& name, const std::string& device, const std::string& number) {
    const fs::path entry = tty / name;
    fs::create_directories(entry);
    Write(entry / "dev", number + "\n");
    if (!device.empty()) {
      fs::create_directories(devices / device);
      fs::create_directory_symlink(devices / device, entry / "device");
    }
    Write(dev / name, "");
    return entry;
  }
  // A USB device at devices/<at> with its descriptor's attributes as sysfs
  // shows them (each a line of its own).
  void UsbDevice(const std::string& at, const std::map<std::string, std::string>& attributes) {
    fs::create_directories(devices / at);
    for (const auto& [name, value] : attributes) Write(devices / at / name, value + "\n");
  }
  void UdevRecord(const std::string& number, const std::vector<std::string>& properties) {
    std::ofstream out(udev / ("c" + number));
    out << "I:123456\n";
    for (const std::string& p : properties) out << "E:" << p << "\n";
    out << "G:systemd\n";
  }

  std::string Describe(const fs::path& path) const {
    return DescribePort(path, {.sysClassTty = tty, .udevData = udev, .virtualDir = virt});
  }
};

TEST(PortDescription, SaysWhatEachPortIs) {
  FakeMachine m;
  PtyPair pty;
  const std::string usb = "pci0000:00/0000:00:14.0/usb1";

  // USB serial: the port hangs off the interface, two levels below the device.
  m.UsbDevice(usb + "/1-1", {{"idVendor", "10c4"}, {"idProduct", "ea60"}, {"manufacturer", "Silicon Labs"},
                             {"product", "CP2102 USB to UART Bridge Controller"}, {"serial", "0001"}});
  m.Tty("ttyUSB0", usb + "/1-1/1-1:1.0/ttyUSB0", "188:0");
  // The udev record of a device that speaks for itself changes nothing.
  m.UdevRecord("188:0", {"ID_VENDOR_FROM_DATABASE=Silicon Laboratories, Inc.",
                         "ID_MODEL_FROM_DATABASE=CP210x UART Bridge", "ID_SERIAL_SHORT=9999"});

  // CDC ACM: the tty's device is the interface itself.
  m.UsbDevice(usb + "/1-2", {{"idVendor", "2e8a"}, {"idProduct", "000a"}, {"manufacturer", "Raspberry Pi"},
                             {"product", "Pico"}, {"serial", "E6614C311B4A6E2C"}});
  m.Tty("ttyACM0", usb + "/1-2/1-2:1.0", "166:0");

  // No strings of its own: udev's database names it, and knows the serial.
  m.UsbDevice(usb + "/1-3", {{"idVendor", "1a86"}, {"idProduct", "7523"}});
  m.Tty("ttyUSB1", usb + "/1-3/1-3:1.0/ttyUSB1", "188:1");
  m.UdevRecord("188:1", {"ID_BUS=usb", "ID_VENDOR_FROM_DATABASE=QinHeng Electronics",
                         "ID_MODEL_FROM_DATABASE=CH340 serial converter", "ID_SERIAL_SHORT=5&1d2c"});

  // Nothing known but its numbers.
  m.UsbDevice(usb + "/1-4", {{"idVendor", "0403"}, {"idProduct", "6001"}});
  m.Tty("ttyUSB2", usb + "/1-4/1-4:1.0/ttyUSB2", "188:2");

  // A maker the product already names is not said twice; stray control
  // characters do not break the line.
  m.UsbDevice(usb + "/1-5", {{"idVendor", "0403"}, {"idProduct", "6015"}, {"manufacturer", "FTDI"},
                             {"product", "FTDI\tFT230X\rBasic UART "}, {"serial", "DK0AB3CD"}});
  m.Tty("ttyUSB3", usb + "/1-5/1-5:1.0/ttyUSB3", "188:3");

  // Bluetooth, bound but not connected (no device yet) and connected.
  m.Tty("rfcomm0", "", "216:0");
  m.Tty("rfcomm1", "virtual/bluetooth/hci0/hci0:12", "216:1");

  // A UART of the machine's own, and one on a PCI card udev has names for.
  m.Tty("ttyS0", "pnp0/00:01/00:01:0/00:01:0.0", "4:64");
  FakeMachine::Write(m.tty / "ttyS0/type", "4\n");
  m.Tty("ttyS4", "pci0000:00/0000:00:1c.0/0000:02:00.0/0000:02:00.0:0/0000:02:00.0:0.0", "4:68");
  FakeMachine::Write(m.tty / "ttyS4/type", "4\n");
  m.UdevRecord("4:68", {"ID_VENDOR_FROM_DATABASE=Oxford Semiconductor Ltd",
                        "ID_MODEL_FROM_DATABASE=OXPCIe952 Dual Native 950 UART"});

  // Virtual ports: a socat-style link in /dev, and simulators' links.
  fs::create_symlink(pty.path(), m.dev / "ttyV0");
  for (const char* name : {"sim-VX-60", "sim-QM-31D-2", "sim-VX-15-12", "bench-port"})
    fs::create_symlink(pty.path(), m.virt / name);

  // A node nothing in sysfs knows of.
  FakeMachine::Write(m.dev / "ttyGhost", "");

  struct Case {
    fs::path path;
    const char* expected;
  };
  const Case cases[] = {
      {m.dev / "ttyUSB0", "CP2102 USB to UART Bridge Controller \u2014 Silicon Labs, serial 0001, 10c4:ea60"},
      {m.dev / "ttyACM0", "Pico \u2014 Raspberry Pi, serial E6614C311B4A6E2C, 2e8a:000a"},
      {m.dev / "ttyUSB1", "CH340 serial converter \u2014 QinHeng Electronics, serial 5&1d2c, 1a86:7523"},
      {m.dev / "ttyUSB2", "USB device, 0403:6001"},
      {m.dev / "ttyUSB3", "FTDI FT230X Basic UART, serial DK0AB3CD, 0403:6015"},
      {m.dev / "rfcomm0", "Bluetooth"},
      {m.dev / "rfcomm1", "Bluetooth"},
      {m.dev / "ttyS0", "built-in UART"},
      {m.dev / "ttyS4", "OXPCIe952 Dual Native 950 UART \u2014 Oxford Semiconductor Ltd"},
      {m.dev / "ttyV0", "virtual (pseudo-terminal)"},
      {m.virt / "sim-VX-60", "simulated VX-60"},
      {m.virt / "sim-QM-31D-2", "simulated QM-31D"},
      {m.virt / "sim-VX-15-12", "simulated VX-15"},
      {m.virt / "bench-port", "simulated module"},
      {m.dev / "ttyGhost", ""},
      {m.dev / "ttyNothing", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(m.Describe(c.path), c.expected) << c.path;
}

// The list names ports as /dev/<name>; a by-id link names the same device.
TEST(PortDescription, ALinkToADeviceDescribesTheDevice) {
  FakeMachine m;
  m.UsbDevice("usb1/1-1", {{"idVendor", "10c4"}, {"idProduct", "ea60"}, {"product", "CP2102"}});
  m.Tty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "188:0");
  fs::create_directories(m.dev / "serial/by-id");
  const fs::path byId = m.dev / "serial/by-id/usb-CP2102-if00-port0";
  fs::create_symlink("../../ttyUSB0", byId);
  EXPECT_EQ(m.Describe(byId), "CP2102, 10c4:ea60");
}

// The same adapter is known by its serial number whatever name leads to it;
// another adapter of the same make is not; one without a serial number is
// known by the hub port it sits in.
TEST(DeviceIdentity, TellsAdaptersApartByWhatTheyAre) {
  FakeMachine m;
  m.UsbDevice("usb1/1-1", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", "A1"}});
  m.UsbDevice("usb1/1-2", {{"idVendor", "0403"}, {"idProduct", "6001"}, {"serial", "B2"}});
  m.UsbDevice("usb1/1-3", {{"idVendor", "0403"}, {"idProduct", "6001"}});
  m.Tty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0", "188:0");
  m.Tty("ttyUSB1", "usb1/1-2/1-2:1.0/ttyUSB1", "188:1");
  m.Tty("ttyUSB2", "usb1/1-3/1-3:1.0/ttyUSB2", "188:2");
  m.Tty("ttyS4", "pnp0/00:05/tty/ttyS4", "4:68");
  fs::create_directories(m.dev / "serial/by-id");
  const fs::path byId = m.dev / "serial/by-id/usb-FTDI_FT232R_A1-if00-port0";
  fs::create_symlink("../../ttyUSB0", byId);
  auto id = [&](const fs::path& p) { return IdentifyDevice(p, {.sysClassTty = m.tty}).device; };

  EXPECT_EQ(id(m.dev / "ttyUSB0"), "usb:0403:6001:serial:A1");
  EXPECT_EQ(id(byId), id(m.dev / "ttyUSB0")) << "a by-id link names the device it leads to";
  EXPECT_NE(id(m.dev / "ttyUSB1"), id(m.dev / "ttyUSB0")) << "another adapter of the same make";
  EXPECT_EQ(id(m.dev / "ttyUSB2"), "usb:0403:6001:at:1-3");
  EXPECT_EQ(id(m.dev / "ttyS4").rfind("tty:", 0), 0u) << id(m.dev / "ttyS4");
  EXPECT_EQ(id(m.dev / "ttyUSB9"), "") << "nothing there";
}

// A pseudo-terminal is new every time: only its link made again says the
// module is back; the old link leading through a reused number does not,
// and a terminal named by its number alone is never known again.
TEST(DeviceIdentity, APseudoTerminalIsKnownByItsLinkMadeAgain) {
  PtyPair first{{.link = true}};
  const std::string link = first.path();
  const DeviceIdentity then = IdentifyDevice(link);
  ASSERT_EQ(then.device, "pty-link:" + link);
  EXPECT_FALSE(CameBack(then, IdentifyDevice(link))) << "the old link is not the module back";
  const std::string target = fs::read_symlink(link).string();
  EXPECT_EQ(IdentifyDevice(target).device, "") << "a number alone";

  PtyPair second;
  fs::remove(link);
  fs::create_symlink(second.path(), link);
  EXPECT_TRUE(CameBack(then, IdentifyDevice(link)));
  fs::remove(link);
  fs::create_symlink("/dev/null", link);
  EXPECT_FALSE(CameBack(then, IdentifyDevice(link))) << "no terminal at all under the name";
}

}  // namespace
}  // namespace tw::platform

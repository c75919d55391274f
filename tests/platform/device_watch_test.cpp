#include "platform/device_watch.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <filesystem>

#include "temp_dir.h"

namespace tw::platform {
namespace {

namespace fs = std::filesystem;

bool Said(DeviceWatch& w, int ms = 2000) {
  pollfd p{w.Fd(), POLLIN, 0};
  return ::poll(&p, 1, ms) == 1 && w.TakeChanges();
}

// A port published, removed, and one in a directory that did not exist when
// the watch began (/dev/serial/by-id appears with the first USB adapter):
// each is said without asking, and nothing is said while nothing changes.
TEST(DeviceWatch, SaysPortsComingAndGoingAndWatchesDirectoriesThatAppear) {
  tw::test::TempDir top;
  const fs::path dev = top.Path() + "/dev", byId = dev / "serial/by-id";
  fs::create_directories(dev);
  const auto watch = WatchDirectories({dev.string(), (dev / "serial").string(), byId.string()});
  ASSERT_GE(watch->Fd(), 0);
  EXPECT_FALSE(Said(*watch, 50)) << "nothing changed";

  fs::create_symlink("/dev/null", dev / "ttyV0");
  EXPECT_TRUE(Said(*watch));
  fs::remove(dev / "ttyV0");
  EXPECT_TRUE(Said(*watch));

  fs::create_directory(dev / "serial");
  EXPECT_TRUE(Said(*watch));
  fs::create_directory(byId);
  EXPECT_TRUE(Said(*watch));
  fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_A1-if00-port0");
  EXPECT_TRUE(Said(*watch)) << "a link in a directory made after the watch began";
  EXPECT_FALSE(Said(*watch, 50));
}

}  // namespace
}  // namespace tw::platform

// The window's watch on Windows' port list: a port named or removed under
// SERIALCOMM reaches the GUI thread's loop.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <string>

#include "platform/port_list_win.h"
#include "qtview/port_watch.h"

namespace tw::qt {
namespace {

// Runs the event loop until `done` or 5 s have passed.
template <typename Done>
bool LoopUntil(Done done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  return done();
}

TEST(PortWatchWin, APortNamedOrRemovedUnderSerialCommIsSaid) {
  int argc = 1;
  char name[] = "port_watch_win_test";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, platform::kSerialCommKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    GTEST_SKIP() << "SERIALCOMM takes no values from this user";
  }
  int changes = 0;
  const std::shared_ptr<void> watch = WatchPorts([&] { ++changes; });
  const std::string device = "\\Device\\TarnwickTest" + std::to_string(::GetCurrentProcessId());
  const char port[] = "COM250";
  ASSERT_EQ(::RegSetValueExA(key, device.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(port), sizeof port),
            ERROR_SUCCESS);
  EXPECT_TRUE(LoopUntil([&] { return changes >= 1; })) << "a new port was not said";
  const int before = changes;
  ASSERT_EQ(::RegDeleteValueA(key, device.c_str()), ERROR_SUCCESS);
  // Each change is said, not only the first: the watch asks again each time.
  EXPECT_TRUE(LoopUntil([&] { return changes > before; })) << "a removed port was not said";
  ::RegCloseKey(key);
}

}  // namespace
}  // namespace tw::qt

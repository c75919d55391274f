// Tarnwick's own program started with --simulate, on the tests' X server:
// found, clicked and read back through X alone, as a person meets it. No
// port, pseudo-terminal or simulator process anywhere.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "child_process.h"
#include "e2e_fixture.h"
#include "hid_e2e_kit.h"
#include "inks.h"
#include "wait_for.h"
#include "x11_program.h"

namespace tw::e2e {
namespace {

using namespace std::chrono_literals;

// Places in the window, from the form's layout (the window is the form).
const QRect kLog(8, 81, 305, 316);
const QRect kAddress(601, 82, 106, 21);
const QPoint kOpen(259, 49);
const QPoint kReadAll(369, 643);

// Pixels of dark text inside an edit, its frame left out.
int DarkPixels(const QImage& shot, const QRect& edit) {
  int n = 0;
  const QRect inside = edit.adjusted(4, 4, -4, -4);
  for (int y = inside.top(); y <= inside.bottom(); ++y)
    for (int x = inside.left(); x <= inside.right(); ++x) n += qGray(shot.pixel(x, y)) < 100;
  return n;
}

TEST(SimulateOnScreen, TheProgramStartedWithSimulateReadsAllFromItsOwnModule) {
  const ScratchDir scratch;
  FakeInput input;
  ASSERT_TRUE(input.Ok());
  auto click = [&](const ProgramWindow& w, QPoint at) {
    const QPoint p = w.OnScreen(at);
    input.MoveTo(p.x(), p.y());
    input.Button(1, true);
    input.Button(1, false);
  };
  test::ChildProcess tarnwick({TW_TARNWICK_EXE, "--simulate", "QM-31D"},
                              {.out = scratch.path + "/out", .err = scratch.path + "/err"},
                              {"XDG_CONFIG_HOME=" + scratch.path, "QT_QPA_PLATFORM=xcb"});
  ASSERT_TRUE(tarnwick.Started());
  ProgramWindow w;
  ASSERT_TRUE(test::WaitFor([&] { return w.Find(tarnwick.Pid()); }, 20s, 100ms)) << "no window";
  // Drawn once the form is: the log's box is white.
  QImage shot;
  ASSERT_TRUE(test::WaitFor([&] {
    shot = w.Grab();
    return shot.width() > kAddress.right() && shot.height() > kReadAll.y() &&
           shot.pixel(kLog.center()) == qRgb(255, 255, 255);
  }, 20s, 100ms));
  const test::Inks none = test::CountInks(shot.copy(kLog), 0, kLog.height());
  EXPECT_EQ(none.red + none.blue, 0) << "traffic before any click";
  EXPECT_EQ(DarkPixels(shot, kAddress), 0) << "an address before any read";

  click(w, kOpen);
  std::this_thread::sleep_for(500ms);
  click(w, kReadAll);
  test::Inks traffic;
  EXPECT_TRUE(test::WaitFor([&] {
    shot = w.Grab();
    traffic = test::CountInks(shot.copy(kLog), 0, kLog.height());
    return DarkPixels(shot, kAddress) > 20 && traffic.red > 0 && traffic.blue > 0;
  }, 20s, 100ms)) << "address pixels " << DarkPixels(shot, kAddress) << ", red " << traffic.red
                  << ", blue " << traffic.blue;

  // Closed as a session ends it: the port it picked is kept.
  tarnwick.Signal(SIGTERM);
  EXPECT_EQ(tarnwick.Wait(20s), 0);
  std::ifstream settings(scratch.path + "/tarnwick/settings");
  std::stringstream text;
  text << settings.rdbuf();
  EXPECT_NE(text.str().find("ComboBoxUartPortText=s:Simulated QM-31D\n"), std::string::npos) << text.str();
}

}  // namespace
}  // namespace tw::e2e

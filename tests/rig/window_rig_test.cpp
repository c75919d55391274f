// Tarnwick's whole window (offscreen) on the real kernel drivers, driven
// through its widgets: the FTDI adapter read, pulled out, plugged back, and
// a rate its driver does not apply.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPixmap>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <string>

#include "e2e_fixture.h"
#include "guest_kit.h"

namespace {

using tw::e2e::ScratchDir;
using tw::e2e::Window;
using tw::rig::AskHost;
using tw::rig::kUsb;

std::string Status(const Window& w) { return w.Widget<QLabel>("LabelStatus")->text().toStdString(); }

bool StatusHas(const Window& w, const std::string& text) { return Status(w).find(text) != std::string::npos; }

// A picture of the window for the run's folder on the host (rig.sh keeps
// it with RIG_KEEP), to see what a person would.
void Picture(const Window& w, const std::string& name) {
  if (std::filesystem::is_directory("/out")) w.window->grab().save(QString::fromStdString("/out/" + name + ".png"));
}

void OpenAdapter(Window& w, const std::string& port = kUsb) {
  w.Pick("ComboBoxModelNo", "VX-60");
  w.Pick("ComboBoxUartPort", QString::fromStdString(port));
  w.Click("ButtonOpenPort");
}

// Waits in the window's event loop until the node is there or gone.
bool NodeBecomes(Window& w, const std::string& path, bool present, double seconds = 10) {
  return w.WaitFor([&] { return std::filesystem::exists(path) == present; }, seconds);
}

// The CPU time this process (the window and its link worker) used, in ms.
double CpuMs() {
  rusage used{};
  getrusage(RUSAGE_SELF, &used);
  return (used.ru_utime.tv_sec + used.ru_stime.tv_sec) * 1e3 + (used.ru_utime.tv_usec + used.ru_stime.tv_usec) / 1e3;
}

class WindowOnRealDrivers : public testing::Test {
 protected:
  void TearDown() override { tw::rig::RestoreAdapter(); }
};

TEST_F(WindowOnRealDrivers, ReadAllFillsTheFormThroughTheFtdiDriver) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  OpenAdapter(w);
  ASSERT_TRUE(w.form.PortOpen()) << (w.messages.empty() ? "" : w.messages[0]);
  // Values only the module holds, so that only a read can bring them to the form.
  int acknowledged = 0;
  for (const char* set : {"AT+NAME=Through FTDI\r\n", "AT+PSWD=4096\r\n"}) {
    ASSERT_TRUE(w.form.SendText(set));
    ++acknowledged;
    ASSERT_TRUE(w.WaitFor([&] { return w.LogShown().count("\nOK") >= acknowledged; })) << set;
  }
  w.Type("EditDeviceName", "");
  w.Type("EditPinCode", "");

  w.Click("ButtonReadAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return !w.form.Outcome().Running(); }, 60));
  EXPECT_TRUE(std::regex_match(Status(w), std::regex("Read ([0-9]+) of \\1 settings\\."))) << Status(w);
  EXPECT_EQ(w.Text("EditDeviceName"), "Through FTDI");
  EXPECT_EQ(w.Text("EditPinCode"), "4096");
  EXPECT_TRUE(w.messages.empty());
}

TEST_F(WindowOnRealDrivers, ARateTheDriverDoesNotApplyIsSaidInTheStatusAndTheLogAndLeavesThePortClosed) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxBaudrate", "3686400");
  OpenAdapter(w);
  EXPECT_FALSE(w.form.PortOpen());
  const std::string said = kUsb +
                           " runs at 9600 Bd, not at the 3686400 Bd chosen: its driver does not apply that rate. "
                           "The port is closed; choose another rate.";
  EXPECT_EQ(Status(w), said);
  EXPECT_TRUE(w.LogShown().endsWith(QString::fromStdString("-- " + said + "\n"))) << w.LogShown().toStdString();
  EXPECT_TRUE(w.messages.empty()) << "a box for what the status line says: " << w.messages[0];
  EXPECT_EQ(w.Text("ButtonOpenPort"), "Open");
  Picture(w, "rate-not-applied");
  w.Click("RadioButtonLanguageChinese");
  EXPECT_EQ(w.Widget<QLabel>("LabelStatus")->text(),
            QString::fromStdString(kUsb) + QString::fromUtf8(" 实际运行在 9600 Bd，而不是所选的 3686400 Bd：其驱动不支持该"
                                                             "波特率。端口已关闭；请选择其他波特率。"));
  Picture(w, "rate-not-applied-zh");
  w.Click("RadioButtonLanguageEnglish");

  // At a rate the driver makes, the same port opens.
  w.Pick("ComboBoxBaudrate", "115200");
  w.Click("ButtonOpenPort");
  EXPECT_TRUE(w.form.PortOpen());
}

TEST_F(WindowOnRealDrivers, ARateTheDriverDoesNotApplyPickedOnAnOpenPortIsSaidAtOnceAndClosesIt) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxBaudrate", "115200");
  OpenAdapter(w, tw::rig::kUart);
  ASSERT_TRUE(w.form.PortOpen());
  w.Pick("ComboBoxBaudrate", "3686400");
  // The 8250 driver keeps the rate it had.
  const std::string said = tw::rig::kUart +
                           " runs at 115200 Bd, not at the 3686400 Bd chosen: its driver does not apply that rate. "
                           "The port is closed; choose another rate.";
  EXPECT_EQ(Status(w), said);
  EXPECT_TRUE(w.LogShown().endsWith(QString::fromStdString("-- " + said + "\n"))) << w.LogShown().toStdString();
  EXPECT_FALSE(w.form.PortOpen());
  EXPECT_EQ(w.Text("ButtonOpenPort"), "Open");
  EXPECT_TRUE(w.messages.empty());
}

TEST_F(WindowOnRealDrivers, TheAdapterPulledOutWhileIdleIsShownClosedAtOnceAndReopenedOnlyWhenItIsTheSame) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  OpenAdapter(w);
  ASSERT_TRUE(w.form.PortOpen());

  // From the request on: the host's pulling it out counts against the second.
  QElapsedTimer sinceAsked;
  sinceAsked.start();
  AskHost("unplug");
  ASSERT_TRUE(w.WaitFor([&] { return w.Text("ButtonOpenPort") == "Open"; }, 5));
  const qint64 noticedMs = sinceAsked.elapsed();
  EXPECT_LT(noticedMs, 1000) << "the window took that long to show the port closed";
  EXPECT_FALSE(w.form.PortOpen());
  EXPECT_TRUE(NodeBecomes(w, kUsb, false)) << "closed, but the adapter is still there";
  Picture(w, "unplugged");
  EXPECT_EQ(Status(w), kUsb + " went away: the device hung up (unplugged or switched off). The port is closed; it "
                              "opens again when the same device is back.");

  // Gone for a while: the process waits for the device, it does not poll for it.
  // The event loop alone, as the window runs it: not the tests' own waits,
  // which look every few milliseconds.
  const double cpuBefore = CpuMs();
  QElapsedTimer idle;
  idle.start();
  QEventLoop unplugged;
  QTimer::singleShot(3000, &unplugged, &QEventLoop::quit);
  unplugged.exec();
  const double cpuShare = (CpuMs() - cpuBefore) / double(idle.elapsed());
  std::printf("rig: noticed the unplug in %lld ms; CPU while unplugged %.1f%% of %lld ms\n",
              static_cast<long long>(noticedMs), cpuShare * 100, static_cast<long long>(idle.elapsed()));
  EXPECT_LT(cpuShare, 0.05) << "the window spins while the adapter is gone";

  // Another adapter under the old name is not the one that went.
  AskHost("replug-other");
  ASSERT_TRUE(NodeBecomes(w, kUsb, true));
  ASSERT_EQ(tw::rig::UsbAttribute(kUsb, "serial"), "RIG0002");
  ASSERT_TRUE(w.WaitFor([&] { return StatusHas(w, "another device"); }, 5)) << Status(w);
  EXPECT_EQ(Status(w), kUsb + " is there again, but it is another device: not opened.");
  w.Settle(500);
  EXPECT_FALSE(w.form.PortOpen());

  AskHost("unplug");
  ASSERT_TRUE(NodeBecomes(w, kUsb, false));
  AskHost("replug");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.PortOpen(); }, 10)) << Status(w);
  EXPECT_EQ(Status(w), kUsb + " is back: the port is open again.");
  ASSERT_TRUE(w.form.SendText("AT+NAME?\r\n"));
  EXPECT_TRUE(w.WaitFor([&] { return w.LogShown().contains("+NAME:"); }))
      << "the reopened port does not carry the module's answers";
  EXPECT_TRUE(w.messages.empty());
}

TEST_F(WindowOnRealDrivers, TheAdapterBackUnderANewNameIsFoundByItsSerialNumber) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  OpenAdapter(w);
  ASSERT_TRUE(w.form.PortOpen());
  // Another program keeps the old node open, so the kernel cannot hand its
  // name out again.
  const int stale = ::open(kUsb.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(stale, 0);
  AskHost("unplug");
  ASSERT_TRUE(w.WaitFor([&] { return !w.form.PortOpen(); }, 5));
  AskHost("replug");
  const std::string renamed = "/dev/ttyUSB1";
  ASSERT_TRUE(w.WaitFor([&] { return w.form.PortOpen(); }, 10)) << Status(w);
  ::close(stale);
  EXPECT_EQ(w.Text("ComboBoxUartPort").toStdString(), renamed);
  EXPECT_EQ(Status(w), renamed + " is back: the port is open again.");
  Picture(w, "back-as-ttyUSB1");
  ASSERT_TRUE(w.form.SendText("AT+NAME?\r\n"));
  EXPECT_TRUE(w.WaitFor([&] { return w.LogShown().contains("+NAME:"); }));

  w.Click("ButtonOpenPort");  // closed before the adapter is put back under its first name
}

TEST_F(WindowOnRealDrivers, TheAdapterPulledOutDuringReadAllEndsTheReadAndSaysWhy) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  OpenAdapter(w);
  ASSERT_TRUE(w.form.PortOpen());
  w.Click("ButtonReadAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.Outcome().Current() >= 3; }, 30)) << Status(w);
  QElapsedTimer sinceAsked;
  sinceAsked.start();
  AskHost("unplug");
  ASSERT_TRUE(w.WaitFor([&] { return !w.form.Outcome().Running() && !w.form.PortOpen(); }, 5));
  const qint64 noticedMs = sinceAsked.elapsed();
  std::printf("rig: Read All ended %lld ms after the unplug was asked for, at step %u\n",
              static_cast<long long>(noticedMs), w.form.Outcome().Current());
  EXPECT_LT(noticedMs, 1000) << "the window took that long to end the read";
  EXPECT_TRUE(StatusHas(w, kUsb + " went away: ")) << Status(w);
  const QString log = w.LogShown();
  EXPECT_TRUE(log.contains(QRegularExpression("\n-- Read All ended: the port went away \\(.+\\)"))) << log.toStdString();
  EXPECT_TRUE(w.messages.empty());

  AskHost("replug");
  EXPECT_TRUE(w.WaitFor([&] { return w.form.PortOpen(); }, 10)) << Status(w);
}

}  // namespace

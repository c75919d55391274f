#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "pty_pair.h"
#include "child_process.h"
#include "platform/serial_port.h"
#include "platform/uucp_lock.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;
using tw::test::Utf8;

namespace {

// The controls that opening enables for HID models, closing disables.
std::vector<tw::ui::Control*> HidSet(tw::app::TForm1& f) {
  return {f.ButtonHidMouseLeft, f.ButtonHidMouseRight, f.ButtonHidKeyboardLayout, f.ButtonHidKeyboard,
          f.ButtonHidMouseTest, f.ButtonHidKeyboardTest, f.MemoHidKeyboard,       f.LabelHidMouseX,
          f.LabelHidMouseY,     f.EditHidMouseX,       f.EditHidMouseY,          f.ButtonHidSendMouse,
          f.ComboBoxMouseMultiple};
}

struct OpenCase {
  const char* model;
  bool readAll;
  bool hid;
  int sppData;  // -1: left as it was (disabled from the design)
};

TEST(PortButton, OpenAndCloseSetCaptionsAndButtonsByModel) {
  const OpenCase cases[] = {
      {"", true, false, -1},        {"QM-31D", true, false, -1}, {"QM-32D", true, false, -1},
      {"QM-31", true, false, -1},   {"QM-32", false, false, -1}, {"RZT-70", true, true, 0},
      {"VX-15", true, false, -1},   {"VX-60", true, true, 1},
  };
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.model);
    AppFixture app;
    PtyPair pty{kModulePort};
    app.ports = {pty.path()};
    app.form.FormCreate();
    auto& f = app.form;
    f.ComboBoxModelNo->SetText(c.model);
    f.ButtonOpenPort->UserClick();
    ASSERT_TRUE(f.PortOpen());
    EXPECT_EQ(Utf8(f.ButtonOpenPort->Text()), "Close");
    EXPECT_EQ(f.ButtonReadAllInfo->Enabled(), c.readAll);
    for (auto* b : {f.ButtonWriteAllInfo, f.ButtonDefaultInfo, f.ButtonSendCommand, f.ButtonMultiSppSendData}) {
      EXPECT_TRUE(b->Enabled()) << b->Name();
    }
    EXPECT_TRUE(f.CheckBoxCommandHex->Enabled());
    for (auto* h : HidSet(f)) EXPECT_EQ(h->Enabled(), c.hid) << h->Name();
    EXPECT_EQ(f.ButtonSendSppData->Enabled(), c.sppData == 1);

    f.MouseTestMode = f.KeyboardTestMode = true;
    f.TimerHid->SetEnabled(true);
    f.ButtonOpenPort->UserClick();
    EXPECT_FALSE(f.PortOpen());
    EXPECT_EQ(Utf8(f.ButtonOpenPort->Text()), "Open");
    for (auto* b : {f.ButtonReadAllInfo, f.ButtonWriteAllInfo, f.ButtonDefaultInfo, f.ButtonSendCommand,
                    f.ButtonMultiSppSendData, f.ButtonSendSppData}) {
      EXPECT_FALSE(b->Enabled()) << b->Name();
    }
    EXPECT_FALSE(f.CheckBoxCommandHex->Enabled());
    for (auto* h : HidSet(f)) {
      // The multiplier keeps whatever state it had.
      EXPECT_EQ(h->Enabled(), h == f.ComboBoxMouseMultiple ? c.hid : false) << h->Name();
    }
    EXPECT_FALSE(f.TimerHid->Enabled());
    EXPECT_FALSE(f.MouseTestMode);
    EXPECT_FALSE(f.KeyboardTestMode);
  }
}

TEST(PortButton, CaptionsFollowTheLanguageAndNeitherMeansChinese) {
  struct Case {
    bool english, chinese;
    const char* open;
    const char* closed;
  };
  for (Case c : {Case{true, false, "Close", "Open"}, Case{false, true, "关闭端口", "打开端口"},
                 Case{false, false, "关闭端口", "打开端口"}}) {
    AppFixture app;
    PtyPair pty{kModulePort};
    app.ports = {pty.path()};
    app.form.FormCreate();
    app.form.RadioButtonLanguageChinese->SetChecked(c.chinese);
    app.form.RadioButtonLanguageEnglish->SetChecked(c.english);
    app.form.ButtonOpenPort->UserClick();
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), c.open);
    // Switching the language while open keeps the open caption.
    app.form.ApplyLanguage();
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), c.open);
    app.form.ButtonOpenPort->UserClick();
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), c.closed);
  }
}

// What a person sees after one click on the port button of a fresh form
// with `port` picked.
struct Outcome {
  std::vector<std::string> messages;  // UTF-8
  std::string caption;
  bool opened = false;
  bool openButtonsOn = false;
  bool errors = false;

  std::string Encode() const {
    std::string out = caption + '\x1f' + char('0' + opened) + char('0' + openButtonsOn) + char('0' + errors);
    for (const std::string& m : messages) out += '\x1f' + m;
    return out;
  }
  static Outcome Decode(const std::string& text) {
    Outcome o;
    std::vector<std::string> parts(1);
    for (char c : text) {
      if (c == '\x1f') {
        parts.emplace_back();
      } else {
        parts.back() += c;
      }
    }
    o.caption = parts.at(0);
    o.opened = parts.at(1).at(0) == '1';
    o.openButtonsOn = parts.at(1).at(1) == '1';
    o.errors = parts.at(1).at(2) == '1';
    o.messages.assign(parts.begin() + 2, parts.end());
    return o;
  }
};

Outcome ClickOpen(const std::string& port, bool english) {
  AppFixture app;
  app.ports = {port};
  app.form.FormCreate();
  app.form.RadioButtonLanguageChinese->SetChecked(!english);
  app.form.ButtonOpenPort->UserClick();
  Outcome o;
  for (const std::string& m : app.messages) o.messages.push_back(Utf8(m));
  o.caption = Utf8(app.form.ButtonOpenPort->Text());
  o.opened = app.form.PortOpen();
  o.openButtonsOn = app.form.ButtonWriteAllInfo->Enabled() || app.form.ButtonSendCommand->Enabled();
  o.errors = !app.errors.empty();
  return o;
}

std::string Filled(std::string text, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
      text.replace(at, key.size(), value);
  }
  return text;
}

// The first lock directory the system has, where the form's port looks.
std::optional<std::string> SystemLockDirectory() {
  for (const std::string& dir : tw::platform::DefaultLockDirectories())
    if (::access(dir.c_str(), W_OK | X_OK) == 0) return dir;
  return std::nullopt;
}

struct RemoveOnExit {
  std::string path;
  ~RemoveOnExit() {
    if (!path.empty()) ::unlink(path.c_str());
  }
};

// The open fails, the box says why in the chosen language (once), and
// everything else stays as it was: the caption, the buttons, no error box.
TEST(PortButton, AFailedOpenSaysWhyOnceInTheChosenLanguage) {
  struct Case {
    const char* what;
    bool rootOnly;
    const char* english;
    const char* chinese;
    // Makes the port fail; returns the port to pick, the user to click as
    // (none: this process), and fills in what the texts name.
    std::function<std::string(PtyPair&, std::optional<int>& user, std::map<std::string, std::string>& names,
                              std::vector<std::shared_ptr<void>>& keep)>
        arrange;
  };
  const Case cases[] = {
      {"no permission: the device's group may use it", true,
       "No permission to open {port}.\nThe device belongs to the group \"dialout\". Add yourself to that group:\n\n"
       "    sudo usermod -aG dialout $USER\n\nthen log out and log in again.",
       "没有权限打开 {port}。\n该设备属于用户组“dialout”。请把自己加入该组：\n\n"
       "    sudo usermod -aG dialout $USER\n\n然后注销并重新登录。",
       [](PtyPair& pty, std::optional<int>& user, auto&, auto&) {
         // Nobody cannot pass the fixture's private directory: it picks the
         // terminal itself.
         const std::string device = std::filesystem::canonical(pty.path());
         const group* dialout = ::getgrnam("dialout");
         EXPECT_NE(dialout, nullptr);
         EXPECT_EQ(::chown(device.c_str(), 0, dialout ? dialout->gr_gid : 0), 0);
         EXPECT_EQ(::chmod(device.c_str(), 0660), 0);
         user = tw::test::kNobody;
         return device;
       }},
      {"no permission: only the owner may use it", false,
       "No permission to open {port}.\nIts permissions ({mode}) let only its owner \"{owner}\" use it, not the group "
       "\"{group}\", so joining that group would not help.",
       "没有权限打开 {port}。\n它的权限（{mode}）只允许所有者“{owner}”使用，用户组“{group}”也无权使用，"
       "因此加入该组并不能解决问题。",
       [](PtyPair& pty, std::optional<int>& user, auto& names, auto&) {
         const std::string device = std::filesystem::canonical(pty.path());
         // As root the device is root's and nobody clicks; otherwise it is
         // ours, and not even we may use it.
         const bool root = ::geteuid() == 0;
         EXPECT_EQ(::chmod(device.c_str(), root ? 0600 : 0), 0);
         if (root) user = tw::test::kNobody;
         struct stat st {};
         EXPECT_EQ(::stat(device.c_str(), &st), 0);
         const passwd* pw = ::getpwuid(st.st_uid);
         const group* gr = ::getgrgid(st.st_gid);
         names["{owner}"] = pw ? pw->pw_name : "?";
         names["{group}"] = gr ? gr->gr_name : "?";
         names["{mode}"] = root ? "0600" : "0000";
         return device;
       }},
      {"in use: another program holds it", false,
       "{port} is in use by tw-holder (PID {pid}).\nClose that program, then try again.",
       "{port} 正被 tw-holder（PID {pid}）占用。\n请先关闭该程序，然后重试。",
       [](PtyPair& pty, std::optional<int>&, auto& names, auto& keep) {
         auto holder = std::make_shared<tw::test::HoldingProcess>("tw-holder", std::nullopt, [&] {
           return (new tw::platform::SerialPort(std::vector<std::string>{}))->Open(pty.path());
         });
         EXPECT_TRUE(holder->Holds());
         names["{pid}"] = std::to_string(holder->Pid());
         keep.push_back(holder);
         return pty.path();
       }},
      {"in use: a live lock file names its program", false,
       "{port} is in use by tw-locker (PID {pid}).\nClose that program, then try again.",
       "{port} 正被 tw-locker（PID {pid}）占用。\n请先关闭该程序，然后重试。",
       [](PtyPair& pty, std::optional<int>&, auto& names, auto& keep) {
         const auto dir = SystemLockDirectory();
         EXPECT_TRUE(dir.has_value()) << "no lock directory we may write to";
         auto locker = std::make_shared<tw::test::HoldingProcess>("tw-locker", std::nullopt, [] { return true; });
         auto lock = std::make_shared<RemoveOnExit>(
             RemoveOnExit{dir.value_or("/nonexistent") + "/" + tw::platform::UucpLockName(pty.path())});
         char text[32];
         std::snprintf(text, sizeof text, "%10d\n", locker->Pid());
         std::ofstream(lock->path) << text;
         names["{pid}"] = std::to_string(locker->Pid());
         keep.push_back(locker);
         keep.push_back(lock);
         return pty.path();
       }},
      {"vanished: the device was unplugged", false,
       "{port} is not there any more: its device has been unplugged or has gone away.\n"
       "Plug it in again, or pick another port from the list.",
       "{port} 已不存在：设备已被拔出或已断开。\n请重新插入设备，或从列表中另选端口。",
       [](PtyPair& pty, std::optional<int>&, auto&, auto&) {
         const std::string port = pty.path();
         pty.Unplug();
         return port;
       }},
  };
  for (const Case& c : cases) {
    if (c.rootOnly && ::geteuid() != 0) continue;  // only root can hand the device to a group
    for (bool english : {true, false}) {
      SCOPED_TRACE(std::string(c.what) + (english ? ", English" : ", Chinese"));
      PtyPair pty{kModulePort};
      std::optional<int> user;
      std::map<std::string, std::string> names;
      std::vector<std::shared_ptr<void>> keep;
      const std::string port = c.arrange(pty, user, names, keep);
      if (::testing::Test::HasFailure()) return;
      names["{port}"] = port;
      std::optional<Outcome> seen;
      if (user) {
        const auto text = tw::test::RunInChild(user, [&] { return ClickOpen(port, english).Encode(); });
        if (text) seen = Outcome::Decode(*text);
      } else {
        seen = ClickOpen(port, english);
      }
      ASSERT_TRUE(seen.has_value()) << "the click as another user did not finish";
      EXPECT_EQ(seen->messages, std::vector<std::string>{Filled(english ? c.english : c.chinese, names)});
      EXPECT_FALSE(seen->opened);
      EXPECT_EQ(seen->caption, english ? "Open" : "打开端口");
      EXPECT_FALSE(seen->openButtonsOn);
      EXPECT_FALSE(seen->errors);
    }
  }
}

TEST(PortButton, APortFreedAfterAFailedOpenOpensOnTheNextClick) {
  AppFixture app;
  PtyPair pty{kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  tw::platform::SerialPort other;
  ASSERT_TRUE(other.Open(pty.path()));
  app.form.ButtonOpenPort->UserClick();
  EXPECT_FALSE(app.form.PortOpen());
  EXPECT_EQ(app.messages.size(), 1u);
  other.Close();
  app.form.ButtonOpenPort->UserClick();
  EXPECT_TRUE(app.form.PortOpen());
  EXPECT_EQ(app.messages.size(), 1u);
}

// The list's items are the paths that are opened and stored by index; what
// each port is travels beside it.
TEST(PortChoice, EachPortCarriesItsDescription) {
  AppFixture app;
  PtyPair a{kModulePort}, b{kModulePort};
  app.ports = {a.path(), "/nonexistent/ttyUSB7", b.path()};
  app.form.FormCreate();
  auto& list = *app.form.ComboBoxUartPort;
  EXPECT_EQ(list.Items(), app.ports);
  EXPECT_EQ(list.ItemHints(), (std::vector<std::string>{"virtual (pseudo-terminal)", "", "virtual (pseudo-terminal)"}));
  EXPECT_EQ(list.Text(), a.path());
}

TEST(PortChoice, DescriptionsReachTheListAsGbk) {
  tw::test::TempDir dir;
  tw::app::TForm1 form(tw::app::Environment{
      .postToGui = [](std::function<void()>) {},
      .listPorts = [] { return std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS0"}; },
      .describePort =
          [](const std::string& path) {
            return path == "/dev/ttyUSB0" ? std::string("CP2102 \u2014 Silicon Labs, 10c4:ea60") : std::string();
          },
      .settingsPath = dir.Path() + "/settings",
  });
  form.GetCommPortList(*form.ComboBoxUartPort);
  EXPECT_EQ(form.ComboBoxUartPort->Items(), (std::vector<std::string>{"/dev/ttyUSB0", "/dev/ttyS0"}));
  EXPECT_EQ(form.ComboBoxUartPort->ItemHints(),
            (std::vector<std::string>{"CP2102 \xA1\xAA Silicon Labs, 10c4:ea60", ""}));
}

TEST(PortButton, NoPortSelectedFailsSilently) {
  AppFixture app;
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  EXPECT_FALSE(app.form.PortOpen());
  EXPECT_TRUE(app.messages.empty());
}

TEST(RefreshPort, ClosedPortLetsTheCommandGoOnAndQueuesNothing) {
  AppFixture app;
  app.form.FormCreate();
  EXPECT_TRUE(app.form.RefreshPort());
  EXPECT_FALSE(app.form.SendText("AT\r\n"));
  EXPECT_EQ(app.form.RichEdit1->Length(), 0u);
}

// Closed is what the window shows once the reopening failed: "Close" on the
// button over a closed port would have the next click open it.
TEST(RefreshPort, UnpluggedDeviceReportsPortErrorAndShowsThePortClosed) {
  for (bool english : {true, false}) {
    AppFixture app;
    PtyPair pty{kModulePort};
    app.ports = {pty.path()};
    app.form.FormCreate();
    app.form.RadioButtonLanguageChinese->SetChecked(!english);
    app.form.ButtonOpenPort->UserClick();
    ASSERT_TRUE(app.form.PortOpen());
    pty.Unplug();
    EXPECT_FALSE(app.form.RefreshPort());
    EXPECT_EQ(app.messages.size(), 1u);
    EXPECT_EQ(Utf8(app.messages.at(0)), english ? "Port Error" : "端口错误");
    EXPECT_FALSE(app.form.PortOpen());
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), english ? "Open" : "打开端口");
    EXPECT_FALSE(app.form.ButtonWriteAllInfo->Enabled());
    EXPECT_FALSE(app.form.ButtonSendCommand->Enabled());
  }
}

// The rate is read off the open line right after the pick, before anything
// could reopen the port with the new selection.
TEST(BaudRate, APickTakesEffectOnTheOpenPortAtOnceAndAClosedPortStaysClosed) {
  AppFixture app;
  PtyPair pty{kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  app.form.ComboBoxBaudrate->UserPick(6);  // 115200, port closed
  EXPECT_FALSE(app.form.PortOpen());
  app.form.ButtonOpenPort->UserClick();
  ASSERT_TRUE(app.form.PortOpen());
  EXPECT_EQ(pty.Rate(), 115200);
  for (int index : {13, 0, 9}) {
    app.form.ComboBoxBaudrate->UserPick(index);
    EXPECT_EQ(pty.Rate(), std::stoi(app.form.ComboBoxBaudrate->Text())) << "picked " << index;
  }
  EXPECT_TRUE(app.errors.empty());
}

TEST(RefreshPort, ReopensWithTheCurrentSelectionsAndKeepsWorking) {
  AppFixture app;
  PtyPair pty{kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  app.form.ComboBoxBaudrate->UserPick(13);  // 3686400, applied at once
  app.form.ComboBoxMultiSppSendDataChannel->UserPick(2);
  ASSERT_TRUE(app.form.RefreshPort());
  EXPECT_TRUE(app.form.PortOpen());
  EXPECT_TRUE(app.form.SendText("AT\r\n"));
  EXPECT_EQ(pty.Receive(4, std::chrono::seconds(5)), "AT\r\n");
  EXPECT_TRUE(app.errors.empty());
}

TEST(Traffic, SentTextIsRedReceivedBlockIsBlueAndRepliesFollowTheirBlock) {
  AppFixture app;
  PtyPair pty{kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  app.form.ButtonOpenPort->UserClick();
  ASSERT_TRUE(app.form.SendText("AT+NAME?\r\n"));
  EXPECT_EQ(pty.Receive(10, std::chrono::seconds(5)), "AT+NAME?\r\n");
  std::vector<std::size_t> logLengthAtReply;
  app.form.OnReply = [&](const std::uint8_t* r, int n) {
    app.replies.emplace_back(reinterpret_cast<const char*>(r), n);
    logLengthAtReply.push_back(app.form.RichEdit1->Length());
  };
  ASSERT_TRUE(pty.Send("+NAME:abc\r\nOK\r\n"));
  ASSERT_TRUE(app.PumpUntil([&] { return app.replies.size() == 2; }));
  EXPECT_EQ(app.replies, (std::vector<std::string>{"+NAME:abc", "OK"}));
  const std::string log = app.form.RichEdit1->Text();
  EXPECT_EQ(log, "AT+NAME?\r\n+NAME:abc\r\nOK\r\n");
  EXPECT_EQ(app.form.RichEdit1->ColourAt(0), tw::ui::clRed);
  EXPECT_EQ(app.form.RichEdit1->ColourAt(10), tw::ui::clBlue);
  for (std::size_t at : logLengthAtReply) EXPECT_EQ(at, log.size()) << "the block is logged before its replies";
}

TEST(Traffic, BareModelRepliesAreWholeBlocks) {
  AppFixture app;
  PtyPair pty{kModulePort};
  app.ports = {pty.path()};
  app.form.FormCreate();
  app.form.ComboBoxModelNo->SetText("QM-32D");
  app.form.ButtonOpenPort->UserClick();
  ASSERT_TRUE(pty.Send("OK9600"));
  ASSERT_TRUE(app.PumpUntil([&] { return !app.replies.empty(); }));
  EXPECT_EQ(app.replies, (std::vector<std::string>{"OK9600"}));
}

}  // namespace

namespace {

// A USB adapter pulled out and plugged in again: it may come back under
// another name (ttyUSB1 while ttyUSB0 was still held), and only its serial
// number says whether it is the same adapter.
struct Replug {
  const char* name;
  const char* serialBack;  // the serial number of the adapter that is plugged in
  bool reopened;
};

}  // namespace

TEST(PortGone, TheWindowClosesAndReopensOnlyTheSameAdapter) {
  for (const Replug c : {Replug{"the same adapter", "A1", true}, Replug{"another adapter", "B2", false}}) {
    SCOPED_TRACE(c.name);
    // Before the form, which asks it until it is gone (its settings name the device).
    std::map<std::string, std::string> serials;
    AppFixture app;
    auto first = std::make_unique<PtyPair>(kModulePort);
    const std::string before = first->path();
    serials[before] = "A1";
    app.identify = [&](const std::string& path) {
      const auto it = serials.find(path);
      if (it == serials.end()) return tw::platform::DeviceIdentity{};
      return tw::platform::DeviceIdentity{"usb:0403:6001:serial:" + it->second, {}};
    };
    app.ports = {before};
    app.form.FormCreate();
    ASSERT_TRUE(app.portsChanged) << "the form started no watch";
    app.form.ButtonOpenPort->UserClick();
    ASSERT_TRUE(app.form.PortOpen());

    first->Unplug();
    serials.erase(before);
    ASSERT_TRUE(app.PumpUntil([&] { return !app.form.PortOpen(); }, 5)) << "the loss was not taken";
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), "Open");
    EXPECT_NE(Utf8(app.form.LabelStatus->Text()).find(before + " went away"), std::string::npos)
        << Utf8(app.form.LabelStatus->Text());
    EXPECT_FALSE(app.form.ButtonSendCommand->Enabled());
    EXPECT_EQ(app.form.AwaitedPort(), before);
    EXPECT_TRUE(app.form.TimerPort->Enabled()) << "nothing looks for the adapter";

    PtyPair back(kModulePort);
    serials[back.path()] = c.serialBack;
    app.ports = {back.path()};
    app.portsChanged();
    EXPECT_EQ(app.form.ComboBoxUartPort->Items(), app.ports) << "the list did not follow";
    EXPECT_EQ(app.form.PortOpen(), c.reopened);
    if (c.reopened) {
      EXPECT_EQ(app.form.ComboBoxUartPort->Text(), back.path());
      EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), "Close");
      EXPECT_NE(Utf8(app.form.LabelStatus->Text()).find(back.path() + " is back"), std::string::npos);
      EXPECT_TRUE(app.form.ButtonSendCommand->Enabled());
      EXPECT_FALSE(app.form.TimerPort->Enabled());
    } else {
      EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), "Open");
      app.form.TimerPort->Tick();
      EXPECT_FALSE(app.form.PortOpen()) << "another adapter opened a second later";
    }
    EXPECT_TRUE(app.messages.empty());
  }
}

// The loss says which port went and why in either language, and the log
// keeps it as its last line.
TEST(PortGone, IsSaidInTheChosenLanguage) {
  for (bool english : {true, false}) {
    AppFixture app;
    PtyPair pty{kModulePort};
    app.ports = {pty.path()};
    app.form.FormCreate();
    app.form.RadioButtonLanguageChinese->SetChecked(!english);
    app.form.ButtonOpenPort->UserClick();
    ASSERT_TRUE(app.form.PortOpen());
    pty.Unplug();
    ASSERT_TRUE(app.PumpUntil([&] { return !app.form.PortOpen(); }, 5));
    const std::string status = Utf8(app.form.LabelStatus->Text());
    EXPECT_EQ(status, english ? pty.path() + " went away: the device hung up (unplugged or switched off). The port is "
                                             "closed; it opens again when the same device is back."
                              : pty.path() + " 已断开：设备已挂断（被拔出或断电）。端口已关闭；同一设备回来后将自动重新打开。");
    EXPECT_TRUE(Utf8(app.form.RichEdit1->Text()).ends_with("-- " + status + "\r\n"));
    EXPECT_EQ(Utf8(app.form.ButtonOpenPort->Text()), english ? "Open" : "打开端口");
  }
}

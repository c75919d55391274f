#include <gtest/gtest.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>

#include "app_fixture.h"
#include "platform/settings_store.h"
#include "ui/gbk.h"

using tw::test::AppFixture;
using tw::test::TempDir;
using tw::test::Utf8;

namespace {

// Never follows a link and stops at 1 MiB: a save that goes wrong can leave
// the settings path as a link to a device that never ends (/dev/full), and
// the test must then fail, not read forever.
std::string ReadFile(const std::string& path) {
  if (std::filesystem::is_symlink(path)) return "<a link to " + std::filesystem::read_symlink(path).string() + ">";
  std::ifstream in(path, std::ios::binary);
  std::string text(1u << 20, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A complete file as a run writes it, with one line left out or replaced.
std::string FileWith(const std::string& name = "", const std::string& line = "") {
  const char* lines[] = {
      "ComboBoxUartPort=i:1",          "ComboBoxBaudrate=i:6",         "ComboBoxModelNo=i:0",
      "ComboBoxMouseMultiple=i:3",     "RadioButtonLanguageEnglish=i:1", "RadioButtonLanguageChinese=i:0",
      "CheckBoxCommandHex=i:1",        "MemoCommand=s:AT\\x0D\\x0A",   "MemoHidKeyboard=s:abc",
      "EditBleSlaveAdvUUID=s:A1",      "EditBleSlaveServiceUUID=s:A2", "EditBleSlaveDataNotifyUUID=s:A3",
      "EditBleSlaveDataWriteUUID=s:A4", "EditBleMasterScanUUID=s:B1",  "EditBleMasterServiceUUID=s:B2",
      "EditBleMasterDataNotifyUUID=s:B3", "EditBleMasterDataWriteUUID=s:B4", "EditMBindAddress1=s:1",
      "EditMBindAddress2=s:2",         "EditMBindAddress3=s:3",        "EditMBindAddress4=s:4",
      "EditMBindAddress5=s:5",         "MemoMultiSppSendData=s:data",  "ComboBoxMultiSppSendDataChannel=i:2",
  };
  std::string out;
  for (const char* l : lines) {
    std::string s = l;
    if (!name.empty() && s.rfind(name + "=", 0) == 0) {
      if (!line.empty()) out += line + "\n";
      continue;
    }
    out += s + "\n";
  }
  return out;
}

TEST(Settings, ARunThatEndsNormallyIsRestoredByTheNext) {
  TempDir dir;
  const std::string path = dir.Path() + "/conf/tarnwick/settings";
  const std::string gbkMemo = tw::ui::GbkFromUtf8("中文\r\nAT+NAME?\r\n") + "\x01\x7f\\x41";
  {
    AppFixture first(path);
    first.ports = {"/dev/ttyS0", "/dev/ttyS1"};
    first.form.FormCreate();
    auto& f = first.form;
    f.ComboBoxUartPort->UserPick(1);
    f.ComboBoxBaudrate->UserPick(6);
    f.ComboBoxMouseMultiple->UserPick(0);
    f.ComboBoxModelNo->UserPick(5);  // VX-15: greys the multiplier, which keeps its pick
    f.RadioButtonLanguageChinese->UserClick();
    f.CheckBoxCommandHex->SetChecked(true);
    f.MemoCommand->SetText(gbkMemo);
    f.MemoHidKeyboard->SetText("");
    f.EditBleSlaveAdvUUID->SetText("1234");
    f.EditBleMasterDataWriteUUID->SetText("ABCD");
    f.EditMBindAddress3->SetText("11:22:33");
    f.MemoMultiSppSendData->SetText("spp\r\n");
    f.ComboBoxMultiSppSendDataChannel->UserPick(4);
    f.FormDestroy();
    EXPECT_TRUE(first.errors.empty());
  }
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u) << "readable by its owner only";

  AppFixture second(path);
  second.ports = {"/dev/ttyS0", "/dev/ttyS1"};
  second.form.FormCreate();
  auto& f = second.form;
  EXPECT_TRUE(second.errors.empty());
  EXPECT_EQ(f.ComboBoxUartPort->Text(), "/dev/ttyS1");
  EXPECT_EQ(f.ComboBoxBaudrate->Text(), "115200");
  EXPECT_EQ(f.ComboBoxModelNo->Text(), "VX-15");
  EXPECT_EQ(f.ComboBoxMouseMultiple->Text(), "0.5");
  EXPECT_TRUE(f.RadioButtonLanguageChinese->Checked());
  EXPECT_FALSE(f.RadioButtonLanguageEnglish->Checked());
  EXPECT_EQ(Utf8(f.LabelPortSelected->Text()), "选择端口:");
  EXPECT_TRUE(f.CheckBoxCommandHex->Checked());
  EXPECT_EQ(f.MemoCommand->Text(), gbkMemo) << "byte for byte";
  EXPECT_EQ(f.MemoHidKeyboard->Text(), "");
  EXPECT_EQ(f.MemoMultiSppSendData->Text(), "spp\r\n");
  EXPECT_EQ(f.ComboBoxMultiSppSendDataChannel->Text(), "4#");
  // VX-15's defaults leave the UUIDs and reset the Multi-SPP addresses.
  EXPECT_EQ(f.EditBleSlaveAdvUUID->Text(), "1234");
  EXPECT_EQ(f.EditBleMasterDataWriteUUID->Text(), "ABCD");
  EXPECT_EQ(f.EditMBindAddress3->Text(), "0000:00:000000");
  EXPECT_EQ(f.EditDeviceName->Text(), "VX-15");
}

// The port comes back by its name when others came or went meanwhile; a
// file that has only the index (written before) still restores by place,
// and a port that is gone leaves the index's pick.
TEST(Settings, ThePortComesBackByItsName) {
  struct Case {
    const char* what;
    std::vector<std::string> firstPorts, secondPorts;
    bool dropName;  // as a file written before the name was kept
    const char* restored;
  };
  const Case cases[] = {
      {"another port came before it", {"/dev/ttyS0", "/dev/ttyU0"}, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyU0"}, false,
       "/dev/ttyU0"},
      {"one before it went", {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyU0"}, {"/dev/ttyS1", "/dev/ttyU0"}, false,
       "/dev/ttyU0"},
      {"an older file, by place", {"/dev/ttyS0", "/dev/ttyU0"}, {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyU0"}, true,
       "/dev/ttyS1"},
      {"gone, by place", {"/dev/ttyS0", "/dev/ttyU0"}, {"/dev/ttyS0", "/dev/ttyS1"}, false, "/dev/ttyS1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path() + "/settings";
    {
      AppFixture first(path);
      first.ports = c.firstPorts;
      first.form.FormCreate();
      first.form.ComboBoxUartPort->UserPick(static_cast<int>(c.firstPorts.size()) - 1);
      first.form.FormDestroy();
    }
    if (c.dropName) {
      std::string text = ReadFile(path);
      const std::size_t at = text.find("\nComboBoxUartPortText=");
      ASSERT_NE(at, std::string::npos);
      text.erase(at + 1, text.find('\n', at + 1) - at);
      std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    }
    AppFixture second(path);
    second.ports = c.secondPorts;
    second.form.FormCreate();
    EXPECT_TRUE(second.errors.empty());
    EXPECT_EQ(second.form.ComboBoxUartPort->Text(), c.restored);
  }
}

// A USB adapter comes back by what it is, under whatever name it has now;
// without it there, the name still picks.
TEST(Settings, AUsbAdapterComesBackByItsSerialNumber) {
  using Devices = std::map<std::string, std::string>;  // port: its device
  struct Case {
    const char* what;
    std::vector<std::string> secondPorts;
    Devices second;
    const char* restored;
  };
  const std::vector<std::string> firstPorts = {"/dev/ttyS0", "/dev/ttyUSB0"};
  const Devices first = {{"/dev/ttyS0", "pnp:00:03"}, {"/dev/ttyUSB0", "usb:0403:6001:serial:A1B2"}};
  const Case cases[] = {
      {"another adapter took its name",
       {"/dev/ttyS0", "/dev/ttyUSB0", "/dev/ttyUSB1"},
       {{"/dev/ttyUSB0", "usb:067b:2303:port:1-2"}, {"/dev/ttyUSB1", "usb:0403:6001:serial:A1B2"}},
       "/dev/ttyUSB1"},
      {"the same name", {"/dev/ttyS0", "/dev/ttyUSB0"}, first, "/dev/ttyUSB0"},
      {"not there, by name",
       {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"},
       {{"/dev/ttyUSB0", "usb:067b:2303:port:1-2"}},
       "/dev/ttyUSB0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path() + "/settings";
    auto identify = [](const Devices& devices) {
      return [devices](const std::string& port) {
        const auto it = devices.find(port);
        return tw::platform::DeviceIdentity{it == devices.end() ? std::string() : it->second, {}};
      };
    };
    {
      AppFixture one(path);
      one.ports = firstPorts;
      one.identify = identify(first);
      one.form.FormCreate();
      one.form.ComboBoxUartPort->UserPick(1);
      one.form.FormDestroy();
    }
    AppFixture two(path);
    two.ports = c.secondPorts;
    two.identify = identify(c.second);
    two.form.FormCreate();
    EXPECT_TRUE(two.errors.empty());
    EXPECT_EQ(two.form.ComboBoxUartPort->Text(), c.restored);
  }
}

TEST(Settings, NoFileRestoresNothingAndTheModelChangeStillRuns) {
  AppFixture app;
  app.form.FormCreate();
  EXPECT_TRUE(app.errors.empty());
  EXPECT_EQ(app.form.MemoHidKeyboard->Text(), "123456789");
  EXPECT_EQ(app.form.ComboBoxModelNo->ItemIndex(), -1);
  EXPECT_EQ(app.form.EditDeviceName->Text(), "");
}

struct LoadCase {
  const char* what;
  std::string file;
  std::string error;  // "" for none
};

TEST(Settings, FilesThatStopTheLoading) {
  const LoadCase cases[] = {
      {"older file without an integer", FileWith("CheckBoxCommandHex"), "Failed to get data for 'CheckBoxCommandHex'"},
      {"integer stored as a string", FileWith("ComboBoxBaudrate", "ComboBoxBaudrate=s:6"),
       "Invalid data type for 'ComboBoxBaudrate'"},
      {"string stored as an integer", FileWith("EditBleSlaveAdvUUID", "EditBleSlaveAdvUUID=i:5"),
       "Invalid data type for 'EditBleSlaveAdvUUID'"},
      {"unknown type tag", FileWith("ComboBoxBaudrate", "ComboBoxBaudrate=q:6"),
       "Invalid data type for 'ComboBoxBaudrate'"},
      {"no type tag at all", FileWith("ComboBoxMouseMultiple", "ComboBoxMouseMultiple=3"),
       "Invalid data type for 'ComboBoxMouseMultiple'"},
      {"integer that does not parse", FileWith("ComboBoxModelNo", "ComboBoxModelNo=i:0x1"),
       "Invalid data type for 'ComboBoxModelNo'"},
      {"integer past 32 bits", FileWith("ComboBoxUartPort", "ComboBoxUartPort=i:4294967297"),
       "Invalid data type for 'ComboBoxUartPort'"},
      {"string with a broken escape", FileWith("MemoHidKeyboard", "MemoHidKeyboard=s:ab\\x4"),
       "Invalid data type for 'MemoHidKeyboard'"},
      {"garbage", std::string("\x7f" "ELF\x01\x02\0\0garbage\n=\n=i:\nx=q:1\n", 27),
       "Failed to get data for 'ComboBoxUartPort'"},
      {"empty file", "", "Failed to get data for 'ComboBoxUartPort'"},
  };
  for (const LoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.Path() + "/settings";
    WriteFile(path, c.file);
    AppFixture app(path);
    app.ports = {"/dev/ttyS0", "/dev/ttyS1"};
    app.form.Guard([&] { app.form.FormCreate(); });
    ASSERT_EQ(app.errors, (std::vector<std::string>{c.error}));
    // The model (QM-31D) was restored where the loading got that far, but its
    // defaults never came: the model change was skipped.
    EXPECT_EQ(app.form.EditDeviceName->Text(), "");
    EXPECT_EQ(ReadFile(path), c.file) << "loading never changes the file";
  }
}

TEST(Settings, ValuesBeforeAMissingIntegerAreAppliedTheRestKeepDesign) {
  TempDir dir;
  const std::string path = dir.Path() + "/settings";
  WriteFile(path, FileWith("CheckBoxCommandHex"));
  AppFixture app(path);
  app.ports = {"/dev/ttyS0", "/dev/ttyS1"};
  app.form.Guard([&] { app.form.FormCreate(); });
  auto& f = app.form;
  EXPECT_EQ(f.ComboBoxUartPort->ItemIndex(), 1);
  EXPECT_EQ(f.MemoCommand->Text(), "AT\r\n");
  EXPECT_EQ(f.MemoHidKeyboard->Text(), "abc");
  EXPECT_EQ(f.ComboBoxModelNo->Text(), "QM-31D");
  EXPECT_EQ(f.EditBleSlaveAdvUUID->Text(), "") << "after the failure: design state";
  EXPECT_EQ(f.ComboBoxMultiSppSendDataChannel->Text(), "All");
}

TEST(Settings, LanguagesIndexesAndMissingStrings) {
  struct Case {
    const char* what;
    std::string file;
    bool english, chinese;
    const char* caption;
    int port;
    std::string hidText;
  };
  std::string bothOff = FileWith("RadioButtonLanguageEnglish", "RadioButtonLanguageEnglish=i:0");
  std::string bothOn = FileWith("RadioButtonLanguageChinese", "RadioButtonLanguageChinese=i:1");
  std::string farPort = FileWith("ComboBoxUartPort", "ComboBoxUartPort=i:3");
  std::string noHid = FileWith("MemoHidKeyboard");
  std::string noModel = FileWith("ComboBoxModelNo", "ComboBoxModelNo=i:-1");
  const Case cases[] = {
      {"both languages off", bothOff, false, false, "Choose Port:", 1, "abc"},
      {"both on", bothOn, false, true, "选择端口:", 1, "abc"},
      {"port index past the list", farPort, true, false, "Choose Port:", -1, "abc"},
      {"missing string empties", noHid, true, false, "Choose Port:", 1, ""},
      {"no model", noModel, true, false, "Choose Port:", 1, "abc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFile(dir.Path() + "/settings", c.file);
    AppFixture app(dir.Path() + "/settings");
    app.ports = {"/dev/ttyS0", "/dev/ttyS1"};
    app.form.Guard([&] { app.form.FormCreate(); });
    EXPECT_TRUE(app.errors.empty());
    EXPECT_EQ(app.form.RadioButtonLanguageEnglish->Checked(), c.english);
    EXPECT_EQ(app.form.RadioButtonLanguageChinese->Checked(), c.chinese);
    EXPECT_EQ(Utf8(app.form.LabelPortSelected->Text()), c.caption);
    EXPECT_EQ(app.form.ComboBoxUartPort->ItemIndex(), c.port);
    EXPECT_EQ(app.form.MemoHidKeyboard->Text(), c.hidText);
  }
}

TEST(Settings, SaveWritesAll24InOrder) {
  AppFixture app;
  app.form.FormCreate();
  app.form.FormDestroy();
  std::string text = ReadFile(app.form.SettingsPath());
  const char* order[] = {"ComboBoxUartPort", "ComboBoxBaudrate", "ComboBoxModelNo", "ComboBoxMouseMultiple",
                         "RadioButtonLanguageEnglish", "RadioButtonLanguageChinese", "CheckBoxCommandHex",
                         "MemoCommand", "MemoHidKeyboard", "EditBleSlaveAdvUUID", "EditBleSlaveServiceUUID",
                         "EditBleSlaveDataNotifyUUID", "EditBleSlaveDataWriteUUID", "EditBleMasterScanUUID",
                         "EditBleMasterServiceUUID", "EditBleMasterDataNotifyUUID", "EditBleMasterDataWriteUUID",
                         "EditMBindAddress1", "EditMBindAddress2", "EditMBindAddress3", "EditMBindAddress4",
                         "EditMBindAddress5", "MemoMultiSppSendData", "ComboBoxMultiSppSendDataChannel"};
  std::size_t at = 0;
  for (const char* name : order) {
    std::size_t next = text.find(std::string("\n") + name + "=", at);
    ASSERT_NE(next, std::string::npos) << name;
    at = next + 1;
  }
  EXPECT_NE(text.find("\nComboBoxModelNo=i:-1\n"), std::string::npos);
  EXPECT_NE(text.find("\nMemoHidKeyboard=s:123456789\n"), std::string::npos);
}

TEST(Settings, ARefusedWriteReportsItsValueAndKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.Path() + "/settings";
  WriteFile(path, FileWith());
  // Every write into the new file fails, as on a full disk.
  std::filesystem::create_symlink("/dev/full", path + ".new");
  AppFixture app(path);
  app.form.FormCreate();
  app.form.Guard([&] { app.form.FormDestroy(); });
  EXPECT_EQ(app.errors, (std::vector<std::string>{"Failed to set data for 'ComboBoxUartPort'"}));
  ASSERT_FALSE(std::filesystem::is_symlink(path)) << "the failed new file was renamed over the settings";
  EXPECT_EQ(ReadFile(path), FileWith());
  EXPECT_FALSE(app.form.PortOpen());
}

// Runs `check` in a child that cannot read what its owner made private (as
// root, the child becomes nobody); true when the child says so.
bool InAnotherUsersChild(const std::function<bool()>& check) {
  pid_t child = fork();
  if (child < 0) return false;
  if (child == 0) {
    if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Settings, AFileThatCannotBeReadIsLikeNoFileAndTheSaveThatCannotWriteSaysSo) {
  TempDir dir;
  const std::string path = dir.Path() + "/settings";
  // A folder where the file should be: nothing to read, and no file can
  // take its place.
  std::filesystem::create_directory(path);
  {
    AppFixture app(path);
    app.form.Guard([&] { app.form.FormCreate(); });
    EXPECT_TRUE(app.errors.empty());
    EXPECT_EQ(app.form.MemoHidKeyboard->Text(), "123456789") << "design state";
    app.form.Guard([&] { app.form.FormDestroy(); });
    EXPECT_EQ(app.errors, (std::vector<std::string>{"Failed to set data for 'ComboBoxUartPort'"}));
  }
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_FALSE(std::filesystem::exists(path + ".new")) << "the new file is not left behind";

  // A file its reader has no permission for.
  std::filesystem::remove(path);
  WriteFile(path, FileWith());
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  ASSERT_EQ(chmod(dir.Path().c_str(), 0711), 0);  // the child may pass through, not read
  EXPECT_TRUE(InAnotherUsersChild([&] {
    AppFixture app(path);
    app.form.Guard([&] { app.form.FormCreate(); });
    return app.errors.empty() && app.form.MemoHidKeyboard->Text() == "123456789" &&
           app.form.MemoCommand->Text().empty();
  }));
}

TEST(Settings, AKeyThatCannotBeCreatedStoresNothingSilently) {
  TempDir dir;
  WriteFile(dir.Path() + "/blocker", "a file where a folder should be");
  AppFixture app(dir.Path() + "/blocker/tarnwick/settings");
  app.form.FormCreate();
  app.form.Guard([&] { app.form.FormDestroy(); });
  EXPECT_TRUE(app.errors.empty());
}

TEST(Settings, ACrashWhileSavingLeavesTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.Path() + "/settings";
  WriteFile(path, FileWith());
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto key = tw::platform::SettingsKey::Open(path, true);
    key->WriteInteger("ComboBoxUartPort", 7);
    key->WriteString("MemoCommand", "half");
    raise(SIGKILL);  // dies between the writes and the rename
    _exit(0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(ReadFile(path), FileWith());
  auto key = tw::platform::SettingsKey::Open(path, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadInteger("ComboBoxUartPort"), 1);
}

TEST(SettingsKey, EscapesKeepEveryByteButZero) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  std::string escaped = tw::platform::SettingsKey::Escape(all);
  EXPECT_EQ(escaped.find('\n'), std::string::npos);
  EXPECT_EQ(escaped.find('\r'), std::string::npos);
  std::string back;
  ASSERT_TRUE(tw::platform::SettingsKey::Unescape(escaped, back));
  EXPECT_EQ(back, all);
  for (const char* bad : {"\\x0", "\\x00", "\\q41", "\\xZZ", "\\"}) {
    EXPECT_FALSE(tw::platform::SettingsKey::Unescape(bad, back)) << bad;
  }
}

}  // namespace

// The settings in the registry: each a REG_DWORD or a REG_SZ under one key
// of HKEY_CURRENT_USER, read back with the file store's failure rules.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/settings_store.h"

namespace tw::platform {
namespace {

// A key of the test's own, removed with all its values afterwards.
class RegistryKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = std::string("SOFTWARE\\TarnwickTest\\") + std::to_string(::GetCurrentProcessId()) + "-" + info->name();
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  }
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }

  // Writes a value past the store, as another program (or regedit) would.
  void Put(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  // What the registry itself holds for a value: its type and, for text, the
  // UTF-16 characters.
  DWORD TypeOf(const char* name) {
    DWORD type = 0;
    EXPECT_EQ(::RegGetValueA(HKEY_CURRENT_USER, path_.c_str(), name, RRF_RT_ANY, &type, nullptr, nullptr),
              ERROR_SUCCESS);
    return type;
  }
  std::wstring TextOf(const wchar_t* name) {
    wchar_t buf[256] = {};
    DWORD size = sizeof buf;
    const std::wstring key(path_.begin(), path_.end());
    EXPECT_EQ(::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size),
              ERROR_SUCCESS);
    return buf;
  }

  std::string path_;
};

TEST_F(RegistryKeyTest, IntegersAndGbkStringsComeBackAsWrittenAndAreRegistryTypes) {
  {
    auto key = SettingsKey::Open(path_, true);
    ASSERT_TRUE(key);
    key->WriteInteger("Baud", 115200);
    key->WriteInteger("Negative", -2);
    key->WriteString("DeviceName", "\xc0\xb6\xd1\xc0-\x80");  // "蓝牙-€" in GBK
    key->WriteString("Empty", "");
    key->Close();
  }
  auto key = SettingsKey::Open(path_, false);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->ReadInteger("Baud"), 115200);
  EXPECT_EQ(key->ReadInteger("Negative"), -2);
  EXPECT_EQ(key->ReadString("DeviceName"), "\xc0\xb6\xd1\xc0-\x80");
  EXPECT_EQ(key->ReadString("Empty"), "");
  // Another program sees integers and Unicode text, not GBK bytes.
  EXPECT_EQ(TypeOf("Baud"), DWORD(REG_DWORD));
  EXPECT_EQ(TypeOf("DeviceName"), DWORD(REG_SZ));
  EXPECT_EQ(TextOf(L"DeviceName"), L"\u84dd\u7259-\u20ac");
}

TEST_F(RegistryKeyTest, TheFileStoresFailureRulesHold) {
  const DWORD number = 7;
  const char text[] = "COM3";
  const unsigned char blob[] = {1, 2, 3};
  const std::uint64_t wide = 1;
  Put("Number", REG_DWORD, &number, sizeof number);
  Put("Text", REG_SZ, text, sizeof text);
  Put("Blob", REG_BINARY, blob, sizeof blob);
  Put("Wide", REG_QWORD, &wide, sizeof wide);
  auto key = SettingsKey::Open(path_, false);
  ASSERT_TRUE(key);
  struct Case {
    const char* name;
    bool integer;  // read as an integer, else as a string
    const char* error;  // nullptr: no failure
  };
  const Case cases[] = {
      {"Missing", true, "Failed to get data for 'Missing'"},
      {"Missing", false, nullptr},
      {"Text", true, "Invalid data type for 'Text'"},
      {"Number", false, "Invalid data type for 'Number'"},
      {"Blob", true, "Invalid data type for 'Blob'"},
      {"Blob", false, "Invalid data type for 'Blob'"},
      {"Wide", true, "Invalid data type for 'Wide'"},
  };
  for (const Case& c : cases) {
    try {
      if (c.integer) {
        (void)key->ReadInteger(c.name);
      } else {
        EXPECT_EQ(key->ReadString(c.name), "") << c.name;
      }
      EXPECT_EQ(c.error, nullptr) << c.name << " read without a failure";
    } catch (const std::runtime_error& e) {
      ASSERT_NE(c.error, nullptr) << c.name << ": " << e.what();
      EXPECT_STREQ(e.what(), c.error);
    }
  }
  EXPECT_EQ(key->ReadInteger("Number"), 7);
  EXPECT_EQ(key->ReadString("Text"), "COM3");
}

TEST_F(RegistryKeyTest, AMissingKeyOpensOnlyToBeMadeAndAKeyOpenedToReadTakesNoWrites) {
  EXPECT_EQ(SettingsKey::Open(path_, false), nullptr);
  ASSERT_TRUE(SettingsKey::Open(path_, true));
  auto key = SettingsKey::Open(path_, false);
  ASSERT_TRUE(key);
  EXPECT_THROW(
      {
        try {
          key->WriteInteger("Baud", 9600);
        } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Failed to set data for 'Baud'");
          throw;
        }
      },
      std::runtime_error);
  EXPECT_THROW(key->ReadInteger("Baud"), std::runtime_error);
}

TEST(RegistrySettings, LiveUnderTheProgramsOwnKey) { EXPECT_EQ(DefaultSettingsPath(), "SOFTWARE\\Tarnwick"); }

}  // namespace
}  // namespace tw::platform

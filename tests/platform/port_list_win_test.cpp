// The port list read from a SERIALCOMM key as the system keeps it: the
// value names are the drivers' device names, the data the port names.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/port_list_win.h"

namespace tw::platform {
namespace {

class SerialCommKey : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = "SOFTWARE\\TarnwickTest\\" + std::to_string(::GetCurrentProcessId()) + "-SERIALCOMM";
    ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str());
  }
  void TearDown() override { ::RegDeleteTreeA(HKEY_CURRENT_USER, path_.c_str()); }
  void Put(const char* device, DWORD type, const std::string& data) {
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, path_.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(::RegSetValueExA(key, device, 0, type, reinterpret_cast<const BYTE*>(data.c_str()),
                               DWORD(data.size() + 1)),
              ERROR_SUCCESS);
    ::RegCloseKey(key);
  }
  std::string path_;
};

TEST_F(SerialCommKey, ListsEachPortOnceInNaturalOrder) {
  Put("\\Device\\Serial0", REG_SZ, "COM10");
  Put("\\Device\\VCP0", REG_SZ, "COM2");
  Put("\\Device\\Serial1", REG_SZ, "COM1");
  Put("\\Device\\BthModem0", REG_SZ, "COM9");
  Put("\\Device\\ProlificSerial0", REG_SZ, "COM100");
  Put("\\Device\\Again", REG_SZ, "COM2");  // two drivers claiming one name
  EXPECT_EQ(ListSerialPortsUnder(HKEY_CURRENT_USER, path_.c_str()),
            (std::vector<std::string>{"COM1", "COM2", "COM9", "COM10", "COM100"}));
}

TEST_F(SerialCommKey, ValuesThatNameNoPortAreLeftOut) {
  Put("\\Device\\Serial0", REG_SZ, "COM3");
  Put("\\Device\\Odd", REG_BINARY, "COM4");
  Put("\\Device\\Blank", REG_SZ, "");
  EXPECT_EQ(ListSerialPortsUnder(HKEY_CURRENT_USER, path_.c_str()), (std::vector<std::string>{"COM3"}));
}

TEST_F(SerialCommKey, NoKeyNoPorts) { EXPECT_TRUE(ListSerialPortsUnder(HKEY_CURRENT_USER, path_.c_str()).empty()); }

}  // namespace
}  // namespace tw::platform

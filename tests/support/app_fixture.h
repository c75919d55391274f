// A main window without a display: posted work runs when the test pumps.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "temp_dir.h"

namespace tw::test {

class AppFixture {
 public:
  // Settings go to a file of the fixture's own unless `settingsPath` names one.
  explicit AppFixture(std::string settingsPath = {}, ui::InputHooks* hooks = nullptr);
  ~AppFixture();

  // Runs what the link has posted so far.
  void Pump();
  // Pumps until `done` holds or `seconds` pass; the result of `done`.
  bool PumpUntil(const std::function<bool()>& done, double seconds = 10);

  std::vector<std::string> ports;
  // What tells each port's device from another; the platform's reading when unset.
  std::function<platform::DeviceIdentity(const std::string& path)> identify;
  // Tells the form that ports came or went, as the platform's watch does.
  std::function<void()> portsChanged;
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<std::string> replies;
  TempDir dir;
  app::TForm1 form;

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> posted_;
};

std::string Utf8(const std::string& gbk);

}  // namespace tw::test

// A main window without a display: posted work runs when the test pumps.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/main_form.h"

namespace tw::test {

// A directory of its own for each fixture, removed with it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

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
  std::vector<std::string> messages;
  std::vector<std::string> errors;
  std::vector<std::string> replies;
  TempDir dir;
  app::TForm1 form;

 private:
  std::mutex lock_;
  std::deque<std::function<void()>> posted_;
};

// A pseudo-terminal standing in for a module: the test holds the master,
// Tarnwick opens the slave by its path, a link like /dev/serial/by-id/...
class Pty {
 public:
  Pty();
  ~Pty();
  const std::string& Path() const { return path_; }
  void Write(const std::string& bytes);
  // Reads what arrives within `seconds`, until `want` bytes are in.
  std::string Read(std::size_t want, double seconds = 5);
  void CloseMaster();  // the device goes away
  // The rate the port's line is set to now (the settings are shared by both
  // ends of a pseudo-terminal), or -1.
  int Rate() const;

 private:
  TempDir dir_;
  int master_ = -1;
  std::string path_;
};

std::string Utf8(const std::string& gbk);

}  // namespace tw::test

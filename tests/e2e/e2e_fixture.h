// End-to-end pieces: a simulated module in its own process, and Tarnwick's
// main window driven through its widgets as a person would.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/qt/main_window.h"

namespace tw::e2e {

class SimModule {
 public:
  // Starts tarnwick-sim for `model`; `state` holds its starting settings as
  // "key=value" lines (empty: factory state).
  SimModule(const std::string& model, const std::vector<std::string>& options = {}, const std::string& state = "");
  ~SimModule();
  const std::string& Port() const { return port_; }
  // Its settings as it has saved them.
  std::map<std::string, std::string> State() const;
  // Everything it received so far, as its trace shows it (hex bytes).
  std::string ReceivedHex() const;
  // The HID frames it decoded so far, as it describes them
  // ("HID keyboard mod=02 keys=04 00 00 00 00 00").
  std::vector<std::string> HidFrames() const;

 private:
  std::string dir_;
  std::string port_;
  int pid_ = -1;
};

class Window {
 public:
  // Tarnwick as started by a person: FormCreate, then the window shown.
  explicit Window(const std::string& settingsPath, ui::InputHooks* hooks = nullptr);
  ~Window();  // closes as the close button does: FormDestroy

  app::TForm1 form;
  std::unique_ptr<qt::MainWindow> window;
  std::vector<std::string> messages;
  std::vector<std::string> errors;

  template <class W = QWidget>
  W* Widget(const char* name) const {
    return window->findChild<W*>(QString::fromLatin1(name));
  }
  void Click(const char* name);
  // Opens the drop-down list and picks the item whose text is `item`.
  void Pick(const char* combo, const QString& item);
  // Selects all of an edit's text and types `text` over it.
  void Type(const char* edit, const QString& text);
  QString Text(const char* name) const;
  bool Checked(const char* name) const;
  // Runs the event loop until `done` holds, up to `seconds`.
  bool WaitFor(const std::function<bool()>& done, double seconds = 20);
  void Settle(int ms);
  // The log as shown, with the colour of each line's first character.
  QString LogShown() const;
  bool LogHasLine(const QString& text, QRgb colour) const;
};

std::string TempDirectory();

// A scratch directory removed with its owner: declared before the windows
// that write into it, it outlives them, so a window's settings, saved as it
// closes, are never written after the directory is gone.
struct ScratchDir {
  std::string path = TempDirectory();
  ScratchDir() = default;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  ~ScratchDir();
};

}  // namespace tw::e2e

// End-to-end pieces: a simulated module in its own process, and Tarnwick's
// main window driven through its widgets as a person would.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "qtview/main_window.h"

namespace tw::e2e {

class SimModule {
 public:
  // Starts tarnwick-sim for `model`; `state` holds its starting settings as
  // "key=value" lines (empty: factory state).
  SimModule(const std::string& model, const std::vector<std::string>& options = {}, const std::string& state = "");
  ~SimModule();
  const std::string& Port() const { return port_; }
  // Gone at once, as a module whose plug is pulled: SIGKILL, so the port's
  // link is left behind, pointing at a terminal that no longer exists.
  void Kill();
  // Powered up again: on the same link, with the settings it had saved.
  void Restart();
  // Its settings as it has saved them.
  std::map<std::string, std::string> State() const;
  // Everything it received so far, as its trace shows it (hex bytes).
  std::string ReceivedHex() const;
  // The HID frames it decoded so far, as it describes them
  // ("HID keyboard mod=02 keys=04 00 00 00 00 00").
  std::vector<std::string> HidFrames() const;

 private:
  void Launch(std::vector<std::string> args);

  std::vector<std::string> args_;
  std::string dir_;
  std::string port_;
  int pid_ = -1;
};

// Another program's terminal under the number a killed simulator's link
// still leads to, as the kernel soon hands freed numbers out again: the link
// then reaches a live terminal that is not the module's.
class TerminalOfAnotherProgram {
 public:
  explicit TerminalOfAnotherProgram(const std::string& link);
  ~TerminalOfAnotherProgram();
  TerminalOfAnotherProgram(const TerminalOfAnotherProgram&) = delete;
  TerminalOfAnotherProgram& operator=(const TerminalOfAnotherProgram&) = delete;

 private:
  int master_ = -1;
};

// A module played by the test itself on a pseudo-terminal of its own,
// published among the virtual ports as a simulator's is: for what the
// simulator cannot do (send garbage, lose its device while the port stays
// open).
class ScriptedModule {
 public:
  explicit ScriptedModule(const std::string& name);
  ~ScriptedModule();
  ScriptedModule(const ScriptedModule&) = delete;
  ScriptedModule& operator=(const ScriptedModule&) = delete;
  const std::string& Port() const { return port_; }
  // Sends every byte, waiting for room while the port reads; false when
  // the port has not taken them all within `seconds`. Any thread.
  bool Send(const std::string& bytes, double seconds = 20);
  // What the port has written since the last call, without waiting.
  std::string Take();
  // The device goes away: its end closed, its link removed with it.
  void Unplug();

 private:
  int master_ = -1;
  std::string port_;
};

// The longest time the GUI thread went without looking for new events: each
// stretch between two polls of its GLib main loop (Qt's dispatcher on Linux
// desktops and offscreen) is work an arriving event waits behind: handlers,
// layout, painting, and any wait they make on a lock or a device. Time the
// thread was ready to run but waited for a CPU is not counted: on a loaded
// machine that is other processes' doing, not the program's.
class GuiBlockMeter {
 public:
  GuiBlockMeter();  // starts measuring
  ~GuiBlockMeter();
  GuiBlockMeter(const GuiBlockMeter&) = delete;
  GuiBlockMeter& operator=(const GuiBlockMeter&) = delete;
  void Restart();
  // Runs a step of the test's own (killing a simulator, say) unmeasured.
  void Exclude(const std::function<void()>& step);
  // The longest stretch since the (re)start, the current one included, in ms.
  double LongestMs() const;
  // The same on the wall clock, waits for a CPU included.
  double LongestWallMs() const;
  // The bound a scenario is held to: sanitizer builds run several times
  // slower, everything on the GUI thread included.
  static double BoundMs();

  // The event loop's wait begins and ends (called from its poll).
  void Waits();
  void Wakes();

 private:
  QElapsedTimer clock_;
  qint64 startNs_ = 0, startQueuedNs_ = 0;
  qint64 longestNs_ = 0, longestWallNs_ = 0;
  bool waiting_ = false;
};

// The process's resident memory now, in bytes.
long ResidentBytes();
// AddressSanitizer holds freed memory back for a while (hundreds of MB), so
// resident memory says nothing there about what the program keeps.
bool AddressSanitized();

class Window {
 public:
  // Tarnwick as started by a person: FormCreate, then the window shown.
  // `simulate`: as started with --simulate and that model.
  explicit Window(const std::string& settingsPath, ui::InputHooks* hooks = nullptr, const std::string& simulate = "");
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
  // Picks `model` and the simulator's port, and clicks Open.
  void OpenOn(const SimModule& sim, const QString& model);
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

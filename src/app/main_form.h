// The main window: its controls, start-up and shut-down, the port buttons,
// the traffic log and the language switch.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/captions.h"
#include "app/module_finder.h"
#include "design/control_id.h"
#include "hid/frames.h"
#include "link/comm_thread.h"
#include "platform/device_identity.h"
#include "protocol/sequence_outcome.h"
#include "ui/controls.h"
#include "ui/input_hooks.h"

namespace tw::app {

// What the form needs of its surroundings.
struct Environment {
  // Runs `fn` on the GUI thread, later, in the order of the calls; callable
  // from any thread.
  std::function<void(std::function<void()> fn)> postToGui;
  // The ports present, as paths; the platform's listing by default.
  std::function<std::vector<std::string>()> listPorts;
  // What a listed port is, in one line of UTF-8 ("simulated VX-60"); the
  // platform's description by default.
  std::function<std::string(const std::string& path)> describePort;
  // What tells the device behind a port from another one under the same
  // name (platform::IdentifyDevice by default); empty when nothing does.
  std::function<platform::DeviceIdentity(const std::string& path)> identifyPort;
  // Starts a watch on ports coming and going: `changed` runs on the GUI
  // thread each time, for as long as the handle returned is kept. None:
  // the list changes only when it drops down, and a port that went away is
  // looked for once a second.
  std::function<std::shared_ptr<void>(std::function<void()> changed)> watchPorts;
  // The port the link worker does all its I/O through, made once at
  // start-up and opened by the names listPorts gives; the serial port by
  // default.
  std::function<std::unique_ptr<platform::Port>()> makePort;
  // The settings file; the per-user default when empty.
  std::string settingsPath;
  // The desktop-wide input hooks; none installs nothing (the form's hook
  // procedures can still be called directly).
  ui::InputHooks* hooks = nullptr;
};

// `env` with each of the port seams left empty filled with the platform's own.
Environment WithPlatformPorts(Environment env);

// The query of PIO command slot `slot` (1 to 7), as its read button asks it.
std::string PioSlotQuery(int slot);

class TForm1 : public ui::Form {
 public:
  static constexpr std::uint32_t kIdle = 0xFFFF;

  explicit TForm1(Environment env);
  ~TForm1() override;

  // ---- controls ----
#define CONTROL(Kind, Name, ...) ui::Kind* Name = nullptr;
#include "design/field_set.inc"
#undef CONTROL
  // The control a table names. Handlers name controls by their members; the
  // tables, which the layers below the form hold, by id.
  ui::Control& At(design::ControlId id) const { return *byId_[design::Index(id)]; }
  // The same, as the kind the caller needs; std::bad_cast for a control of
  // another kind.
  template <class T>
  T& As(design::ControlId id) const {
    return dynamic_cast<T&>(At(id));
  }
  ui::Timer* TimerRead = nullptr;
  ui::Timer* TimerWrite = nullptr;
  ui::Timer* TimerHid = nullptr;
  // While a port that went away is awaited: looks for its device once a
  // second, in case no watch said it came back.
  ui::Timer* TimerPort = nullptr;
  // The module finder's wait for each answer.
  ui::Timer* TimerFind = nullptr;

  // ---- state ----
  std::unique_ptr<link::TCommThread> Link;
  std::uint32_t ReadStep = 0;
  std::uint32_t WriteStep = 0;
  bool MouseTestMode = false;
  bool KeyboardTestMode = false;
  bool MouseMoveThrottle = false;
  hid::KeyboardState Keyboard;  // modifier byte, key slots, consumer word
  std::uint8_t MouseButtons = 0;
  static constexpr std::int32_t kPositionUnset = 0xFFFF;
  std::int32_t LastMouseX = 0, LastMouseY = 0;
  ui::HookHandle MouseHook = 0, KeyboardHook = 0;

  // ---- lifecycle ----
  void FormCreate();
  void FormDestroy();
  void LoadSettings();
  void SaveSettings();
  // Selects the listed port whose device is `device` (as platform::
  // IdentifyDevice says it), else the port of that name, if the list has
  // either now.
  void PickStoredPort(const std::string& name, const std::string& device = {});
  std::string SettingsPath() const;

  // ---- port ----
  void GetCommPortList(ui::ComboBox& list);
  void ButtonOpenPortClick();
  void ComboBoxUartPortDropDown();
  void ComboBoxBaudrateChange();
  bool RefreshPort();
  bool PortOpen() const { return Link && Link->PortOpen(); }
  // The worker found the open port's device gone: the port is closed, the
  // window shows it closed and says why, and the same device is awaited.
  void LinkPortGone(const platform::PortLoss& loss);
  // Ports came or went: the list follows, keeping the selection, and a
  // device awaited is looked for.
  void PortsChanged();
  void TimerPortTimer();
  // The port that went away, while its device is awaited (empty otherwise).
  const std::string& AwaitedPort() const { return awaited_.path; }

  // ---- link ----
  bool QueueBytes(const std::uint8_t* data, int length);
  // Queues the text up to its first zero byte and logs it in red. A text
  // past the link's pending limit is refused with a message box; with the
  // port closed, silently.
  bool SendText(const char* text);
  // Takes what the worker has handed over: blocks go to the log in blue,
  // every byte of them (see VisibleText), replies to the parser.
  void DeliverLink();
  // Hears each loss of the open port, after the window has shown it (the
  // command-line program reports it as its result).
  std::function<void(const std::string& port, const platform::PortLoss& loss)> OnPortGone;
  // Sees each reply just before it is parsed (diagnostics and tests).
  std::function<void(const std::uint8_t* reply, int length)> OnReply;

  // ---- module protocol ----
  // `reply` holds `n` bytes followed by zero bytes (at least one, and up to
  // at least 100 bytes from its start).
  void ParseReply(const std::uint8_t* reply, int n);
  void ButtonReadAllInfoClick();
  void TimerReadTimer();
  void AdvanceReadAll();
  void ButtonWriteAllInfoClick();
  // Whether every value the write list will send for the selected model
  // keeps the field rules; when one does not, says which and why and sends
  // nothing. An empty text is left to the list, which sends it as it is.
  bool CheckWriteValues();
  void TimerWriteTimer();
  void AdvanceWriteAll();
  // Write-all passes over every entry for which this returns true: nothing
  // is sent for it and the next entry follows at once, without a time-out.
  // The window leaves it unset and sends every entry, an empty value as an
  // empty command; the command-line program sets it so that a field its
  // profile leaves out keeps the module's value.
  std::function<bool(const protocol::WriteEntry& entry)> SkipWriteEntry;
  void EnterBusyState();
  void LeaveBusyState();
  // What came of the last read-all or write-all, recorded as it ran; the
  // status line, the log's closing line and tarnwick-cli read it.
  const protocol::SequenceOutcome& Outcome() const { return outcome_; }
  // Ends a running sequence at once, with nothing more sent: by the user
  // (the sequence's own button, which reads "Stop" while it runs), or
  // because the port went away (`why` says how, as the status says it).
  // The port is left as it is.
  void StopSequence();
  void EndSequencesPortGone(const std::string& why);
  // Answers to `command` (its queries) may change the form: each awaited
  // reply once. Everything sent outside the sequences says here what it
  // asks; a reply nobody asked for goes to the log only.
  void ExpectAnswersTo(std::string_view command);
  // A field read-all asked for and did not get holds nothing, and write-all
  // leaves it out until a person edits it.
  bool NotRead(design::ControlId id) const { return notRead_[design::Index(id)]; }
  // The form's contents become the user's word as they stand (factory
  // defaults, a profile): nothing is left out as not read.
  void ForgetNotRead() { notRead_.fill(false); }

  // ---- finding the module ----
  // The one finder of the rate and model, which the window's button and
  // tarnwick-cli both run.
  ModuleFinder& Finder() { return *finder_; }
  // Opens the port if it is closed and runs the finder over every rate,
  // the status line saying which it tries; while it runs, the button stops
  // it. What it found is set and said (module_finding.cpp).
  void ButtonFindModuleClick();

  // ---- traffic log ----
  void LogText(const char* text, ui::Colour colour);
  void LogText(const std::string& text, ui::Colour colour) { LogText(text.c_str(), colour); }
  void LogHex(const std::uint8_t* data, int length, ui::Colour colour);
  void ButtonClearMemoClick();

  // ---- model panel ----
  void ComboBoxModelNoChange();
  void SetHidKeyCommandEnabled(bool enabled);
  void SetMultiSppEnabled(bool enabled);
  void ButtonExtendClick();
  void ButtonDefaultInfoClick();

  // ---- console, SPP data, PIO command slots ----
  void ButtonSendCommandClick();
  void ButtonSendSppDataClick();
  void ButtonMultiSppSendDataClick();
  void ButtonReadLinkInfoClick();
  void ButtonReadHidKeyCommandClick();
  void ButtonWriteHidKeyCommandClick();

  // ---- HID frames and test modes ----
  void ButtonHidKeyboardClick();
  void ButtonHidKeyboardLayoutClick();
  void ButtonHidSendMouseClick();
  void ButtonHidMouseLeftMouseDown();
  void ButtonHidMouseLeftMouseUp();
  void ButtonHidMouseRightMouseDown();
  void ButtonHidMouseRightMouseUp();
  void SendKeyboardReport();
  void SendConsumerReport(std::uint32_t word);
  // The movement times the factor of ComboBoxMouseMultiple, truncated toward
  // zero, clamped to 16 bits.
  std::int16_t ScaleMouseDelta(std::int16_t delta) const;
  void Button1Click();
  void ButtonHidKeyboardTestClick();
  void ButtonHidMouseTestClick();
  void TimerHidTimer();
  void KeyboardHookProc(const ui::KeyHookEvent& e);
  void MouseHookProc(const ui::MouseHookEvent& e);
  // The controls a test mode disables, and its end enables again.
  std::vector<ui::Control*> TestModeLockSet() const;

  // ---- language ----
  void ApplyLanguage();
  void RadioButtonLanguageEnglishClick();
  void RadioButtonLanguageChineseClick();
  // English when the English button is checked, Chinese otherwise (also
  // when neither is).
  Language ChosenLanguage() const;
  bool ShowsChinese() const override { return ChosenLanguage() == Language::Chinese; }
  bool Extended() const { return Width() >= 900; }

  // ---- results ----
  // The status line says how the last sequence or port change went, in the
  // chosen language (GBK texts), and follows the language switch.
  void ShowStatus(std::string english, std::string chinese);
  // The same, and a line of its own at the end of the log, in black: the
  // record of the result beside the traffic it came from.
  void Conclude(std::string english, std::string chinese);
  const CaptionRow& Status() const { return status_; }

 private:
  void Bind();
  // Converts a decimal text the way the framework does: anything else is an
  // error that ends the handler.
  static int StrToInt(const std::string& text);
  int SelectedBaudRate() const;
  // ---- sequences (protocol_sequences.cpp, protocol_replies.cpp) ----
  // Empties what the model's read-all asks for and marks it not read.
  void ClearAskedFields(const protocol::ModelInfo& model);
  void MarkRead(const protocol::ReplyRow& row);
  // Whether the reply row is one the form waits for now: at the running
  // read-all step, or asked by a command sent outside the sequences (taken
  // once).
  bool AwaitedByStep(const protocol::ModelInfo& model, const protocol::ReplyRow& row) const;
  bool TakeAsked(const protocol::ReplyRow& row);
  // Write-all leaves out an entry whose every control is not read.
  bool LeftUnread(const protocol::WriteEntry& entry) const;
  void ShowProgress();
  void ModuleFound(const FinderResult& result);
  // Both sequences' common end: idle, the buttons back, the result said.
  void EndSequences();
  void ConcludeOutcome();
  // Whether read-all has anything to ask: not for a model without a read
  // list; with no model chosen, as designed, it is offered.
  bool ReadAllOffered() const;
  // The port button and the buttons that need an open port, as the port is.
  void ShowPortOpen();
  void ShowPortClosed();
  // After a failed open: true when it failed on a rate the driver does not
  // apply, which is then said in the status line and the log.
  bool ConcludeRateNotHeld(const std::string& port);
  // An open port's name and what identifies its device, for when it goes.
  void NoteOpened(const std::string& port);
  // Opens the awaited port again if its device is back; says once if
  // another device answers to its name.
  void LookForAwaitedPort();
  void StopAwaiting();
  // Opening the port sets the read-all button, the HID tools and the SPP
  // data button once more, by the model's "if open" layout cells.
  void ApplyOpenLayout();
  // HID frames: after RefreshPort (a failure ends it) or without; the dump
  // is logged even when the closed port refuses the bytes.
  void SendHidFrame(const hid::Frame& frame);
  void QueueAndLogHidFrame(const hid::Frame& frame);
  void InstallHooks();
  void RemoveHooks();
  void EnterTestMode();
  void LeaveTestMode();
  // Whether a hook event stamped `time` happened after the test mode began.
  bool AfterModeBegan(std::uint32_t time) const;
  // One movement report, from the last position to (x, y), and the throttle.
  void SendMouseMove(std::int32_t x, std::int32_t y);

  Environment env_;
  struct KnownPort {
    std::string path;
    platform::DeviceIdentity identity;  // no device: nothing tells it from another
  };
  KnownPort opened_;   // the port open now, or last opened
  KnownPort awaited_;  // the port that went away, while awaited
  bool otherDeviceSaid_ = false;  // about the awaited port's name
  std::shared_ptr<void> portWatch_;
  std::unique_ptr<ModuleFinder> finder_ = std::make_unique<ModuleFinder>(*this);
  std::array<ui::Control*, design::kControlCount> byId_{};
  protocol::SequenceOutcome outcome_;
  std::array<bool, design::kControlCount> notRead_{};
  // Replies asked for outside the running step, each taken once: the rest
  // of VX-15's bind list after read-all ended, a console query's answer.
  std::vector<const protocol::ReplyRow*> asked_;
  // The sequence's own button while it reads "Stop"; null when none runs.
  ui::Button* stopButton_ = nullptr;
  CaptionRow status_{design::ControlId::LabelStatus, {}, {}};
  // Work posted to the GUI thread checks this first, so a late hand-over
  // cannot reach a form that is gone.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  bool destroyed_ = false;
  bool captureLimitNoted_ = false;
  // The hooks' clock when the running test mode began.
  std::uint32_t modeBegan_ = 0;
  // Where the pointer went while the throttle held its report back.
  bool movePending_ = false;
  std::int32_t pendingX_ = 0, pendingY_ = 0;
};

}  // namespace tw::app

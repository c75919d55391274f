// The keyboard and mouse test modes: the desktop's own keyboard and mouse,
// seen through the input hooks, mirrored to the module as HID reports.
#include <cstdio>
#include <optional>
#include <string>
#include <utility>

#include "app/main_form.h"
#include "hid/key_map.h"
#include "panel/panel_tables.h"
#include "protocol/catalogue.h"
#include "ui/gbk.h"

namespace tw::app {

namespace {

constexpr std::uint16_t kEscapeUsage = 0x29;

const CaptionRow& EnterKeyboardText() {
  static const CaptionRow row{std::nullopt, "Enter Keyboard Test Mode, Press \"ESC\" key to exit\n",
                              ui::GbkFromUtf8("进入键盘测试模式,按\"ESC\"键退出\n")};
  return row;
}
const CaptionRow& EnterMouseText() {
  static const CaptionRow row{std::nullopt, "Enter Mouse Test mode, Press \"ESC\" key to exit\n",
                              ui::GbkFromUtf8("进入鼠标测试模式,按\"ESC\"键退出\n")};
  return row;
}
const CaptionRow& ExitKeyboardText() {
  static const CaptionRow row{std::nullopt, "Exit Keyboard Test Mode\n", ui::GbkFromUtf8("退出键盘测试模式\n")};
  return row;
}
const CaptionRow& ExitMouseText() {
  static const CaptionRow row{std::nullopt, "Exit Mouse Test Mode\n", ui::GbkFromUtf8("退出鼠标测试模式\n")};
  return row;
}

std::string Hex(std::uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

}  // namespace

std::vector<ui::Control*> TForm1::TestModeLockSet() const {
  return {ButtonReadAllInfo,
          ButtonWriteAllInfo,
          ButtonDefaultInfo,
          ButtonSendCommand,
          ButtonFindModule,
          ButtonHidKeyboard,
          ButtonHidKeyboardLayout,
          ButtonHidSendMouse,
          ComboBoxMouseMultiple,
          ButtonHidMouseLeft,
          ButtonHidMouseRight,
          GroupBoxWorkRole,
          GroupBoxBleSlave,
          GroupBoxBleMaster,
          LabelClassOfDevice,
          EditClassOfDevice,
          LabelInquiryCode,
          EditInquiryCode,
          LabelLinkMode,
          RadioButtonLinkModeBindDevice,
          RadioButtonLinkModeAnyDevice,
          RadioButtonLinkModeLoopback,
          LabelBindAddress,
          EditBindAddress,
          LabelInquiryAccessMode,
          EditInquiryAccessMode,
          LabelWorkState,
          EditWorkState,
          CheckBoxLedEnable,
          LabelUartBaudrate,
          EditUartBaudrate,
          LabelUartParityBit,
          EditUartParityBit,
          LabelUartStopBit,
          EditUartStopBit,
          LabelLastUsedDeviceAddress,
          EditLastUsedDeviceAddress,
          LabelDeviceName,
          EditDeviceName,
          LabelBluetoothAddress,
          EditBluetoothAddress,
          LabelApplicationVersion,
          EditApplicationVersion,
          LabelPinCode,
          EditPinCode,
          ButtonClearMemo,
          RichEdit1,
          ButtonHidKeyboardTest,
          ButtonHidMouseTest,
          ButtonSendSppData};
}

// ---------------------------------------------------------------- hooks

void TForm1::InstallHooks() {
  if (!env_.hooks) return;
  // The procedures run in the form's guard: an error in one is shown and the
  // next event is handled as usual.
  MouseHook = env_.hooks->InstallMouseHook([this](const ui::MouseHookEvent& e) { Guard([&] { MouseHookProc(e); }); });
  KeyboardHook =
      env_.hooks->InstallKeyboardHook([this](const ui::KeyHookEvent& e) { Guard([&] { KeyboardHookProc(e); }); });
}

void TForm1::RemoveHooks() {
  if (!env_.hooks) return;
  if (MouseHook != 0) env_.hooks->Unhook(std::exchange(MouseHook, 0));
  if (KeyboardHook != 0) env_.hooks->Unhook(std::exchange(KeyboardHook, 0));
}

// ---------------------------------------------------------------- modes

// Said once: the mode still works, on what the hooks can see.
static std::optional<CaptionRow> ReachNote(ui::HookReach reach, const std::string& why) {
  switch (reach) {
    case ui::HookReach::Desktop:
      return std::nullopt;
    case ui::HookReach::X11Windows:
      return CaptionRow{std::nullopt,
                        "In a Wayland session input capture sees X11 windows only: input to other windows and to the "
                        "desktop is not sent\n",
                        ui::GbkFromUtf8("在 Wayland 会话中只能捕获 X11 窗口的输入：其他窗口和桌面的输入不会发送\n")};
    case ui::HookReach::OwnWindows:
      return CaptionRow{std::nullopt,
                        "Desktop-wide input capture is not available (" + why +
                            "): the test mode sees only input to this window\n",
                        ui::GbkFromUtf8("无法捕获整个桌面的输入(") + why +
                            ui::GbkFromUtf8(")：测试模式只接收本窗口的输入\n")};
  }
  return std::nullopt;
}

void TForm1::EnterTestMode() {
  if (env_.hooks) {
    // The click or key that started the mode may still be on its way to the
    // hooks, behind the window's own handling of it: it and everything
    // before it is not the mode's input.
    modeBegan_ = env_.hooks->Now();
    const std::optional<CaptionRow> note =
        captureLimitNoted_ ? std::nullopt : ReachNote(env_.hooks->Reach(), env_.hooks->Limitation());
    if (note) {
      captureLimitNoted_ = true;
      LogText(note->In(ChosenLanguage()), ui::clBlue);
    }
  }
  SetEnabled(false);
}

bool TForm1::AfterModeBegan(std::uint32_t time) const {
  // The clock wraps; what counts is which side of the start a time is on.
  return !env_.hooks || static_cast<std::int32_t>(time - modeBegan_) > 0;
}

void TForm1::ButtonHidKeyboardTestClick() {
  Keyboard.keys = {};
  KeyboardTestMode = true;
  EnterTestMode();
  for (ui::Control* c : TestModeLockSet()) c->SetEnabled(false);
  LogText(EnterKeyboardText().In(ChosenLanguage()), ui::clBlue);
}

void TForm1::ButtonHidMouseTestClick() {
  MouseTestMode = true;
  EnterTestMode();
  LastMouseX = LastMouseY = kPositionUnset;
  movePending_ = false;
  MouseButtons = 0;
  LogText(EnterMouseText().In(ChosenLanguage()), ui::clBlue);
  TimerHid->SetEnabled(true);
  for (ui::Control* c : TestModeLockSet()) c->SetEnabled(false);
}

void TForm1::LeaveTestMode() {
  if (KeyboardTestMode) {
    LogText(ExitKeyboardText().In(ChosenLanguage()), ui::clBlue);
  } else if (MouseTestMode) {
    LogText(ExitMouseText().In(ChosenLanguage()), ui::clBlue);
  } else {
    return;
  }
  ButtonReadAllInfo->SetEnabled(ReadAllOffered());
  SetEnabled(true);
  TimerHid->SetEnabled(false);
  KeyboardTestMode = false;
  MouseTestMode = false;
  // Whatever the model's panel had set: the mode gives them all back, the
  // SPP data button only to the model whose open port offers it.
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  const bool sppData =
      model && panel::SppDataRow().cells[panel::Column(model->model)] == panel::Cell::OnIfOpen;
  for (ui::Control* c : TestModeLockSet()) {
    if (c == ButtonReadAllInfo) continue;
    c->SetEnabled(c == ButtonSendSppData ? sppData : true);
  }
}

// A movement the throttle held back goes out at its end, so the reports add
// up to where the pointer went even when it stops, or when its events come
// in a burst.
void TForm1::TimerHidTimer() {
  MouseMoveThrottle = false;
  if (MouseTestMode && std::exchange(movePending_, false)) SendMouseMove(pendingX_, pendingY_);
}

void TForm1::SendMouseMove(std::int32_t x, std::int32_t y) {
  const auto dx = static_cast<std::int16_t>(static_cast<std::uint16_t>(x - LastMouseX));
  const auto dy = static_cast<std::int16_t>(static_cast<std::uint16_t>(y - LastMouseY));
  const std::int16_t sx = ScaleMouseDelta(dx), sy = ScaleMouseDelta(dy);
  Edit1->SetText(std::to_string(sx));
  Edit2->SetText(std::to_string(sy));
  QueueAndLogHidFrame(hid::MouseReportFrame(MouseButtons, sx, sy, 0));
  MouseMoveThrottle = true;
  // Restarted, so its next tick comes a whole interval after this report.
  TimerHid->SetEnabled(false);
  TimerHid->SetEnabled(true);
  LastMouseX = x;
  LastMouseY = y;
}

// Outside the test modes this sees every key of the desktop and does no more
// than the trace, the lookup and the mode tests, and the release of a key a
// test mode still holds.
void TForm1::KeyboardHookProc(const ui::KeyHookEvent& e) {
  Edit2->SetText((e.press ? "down:" : "up:") + Hex(e.vk));
  const std::uint32_t v = hid::LookupKeyMap(e.vk);
  const auto code = static_cast<std::uint16_t>(v & 0xFFFF);
  const bool inMode = AfterModeBegan(e.time);
  const bool keyboardMode = KeyboardTestMode && inMode;
  if (v & hid::kConsumerKey) {
    if (!keyboardMode) return;
    Keyboard.consumer = e.press ? (Keyboard.consumer | code) : (Keyboard.consumer & ~code);
    SendConsumerReport(Keyboard.consumer);
  } else if (v & hid::kModifierKey) {
    if (!keyboardMode) return;
    const auto bit = static_cast<std::uint8_t>(code);
    Keyboard.modifiers = e.press ? (Keyboard.modifiers | bit) : (Keyboard.modifiers & ~bit);
    SendKeyboardReport();
  } else if (v != 0) {
    auto& keys = Keyboard.keys;
    if (e.press && code == kEscapeUsage) {
      if (inMode) LeaveTestMode();
    } else if (e.press) {
      if (!keyboardMode) return;
      for (std::uint16_t s : keys)
        if (s == code) return;  // auto-repeat of a key already held
      for (std::uint16_t& s : keys) {
        if (s == 0) {
          s = code;
          SendKeyboardReport();
          return;
        }
      }
    } else {
      for (std::uint16_t& s : keys) {
        if (s == code) {
          s = 0;
          SendKeyboardReport();
          return;
        }
      }
    }
  }
}

void TForm1::MouseHookProc(const ui::MouseHookEvent& e) {
  const bool mouseMode = MouseTestMode && AfterModeBegan(e.time);
  switch (e.message) {
    case ui::MouseMessage::Move: {
      if (LastMouseX == kPositionUnset || LastMouseY == kPositionUnset) {
        LastMouseX = e.x;
        LastMouseY = e.y;
        return;
      }
      if (!mouseMode) return;
      movePending_ = false;
      if (e.x == LastMouseX && e.y == LastMouseY) return;
      if (MouseMoveThrottle) {
        movePending_ = true;
        pendingX_ = e.x;
        pendingY_ = e.y;
        return;
      }
      SendMouseMove(e.x, e.y);
      return;
    }
    case ui::MouseMessage::Wheel: {
      if (!mouseMode) return;
      const auto wheel = static_cast<std::int16_t>(static_cast<std::int16_t>(e.wheelDelta & 0xFFFF) / 120);
      QueueAndLogHidFrame(hid::MouseReportFrame(0, 0, 0, wheel));
      return;
    }
    case ui::MouseMessage::Other:
      return;
    default:
      break;
  }
  if (!mouseMode) return;
  struct ButtonRow {
    ui::MouseMessage message;
    std::uint8_t bit;
    bool down;
  };
  static constexpr ButtonRow kButtons[] = {
      {ui::MouseMessage::LeftDown, hid::kLeftButton, true},     {ui::MouseMessage::LeftUp, hid::kLeftButton, false},
      {ui::MouseMessage::RightDown, hid::kRightButton, true},   {ui::MouseMessage::RightUp, hid::kRightButton, false},
      {ui::MouseMessage::MiddleDown, hid::kMiddleButton, true}, {ui::MouseMessage::MiddleUp, hid::kMiddleButton, false},
  };
  for (const ButtonRow& b : kButtons) {
    if (b.message != e.message) continue;
    MouseButtons = b.down ? (MouseButtons | b.bit) : (MouseButtons & ~b.bit);
    QueueAndLogHidFrame(hid::MouseReportFrame(MouseButtons, 0, 0, 0));
    return;
  }
}

}  // namespace tw::app

// The HID group's buttons: single frames sent by hand.
#include <charconv>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_form.h"

namespace tw::app {

void TForm1::SendHidFrame(const hid::Frame& frame) {
  if (!RefreshPort()) return;
  QueueAndLogHidFrame(frame);
}

void TForm1::QueueAndLogHidFrame(const hid::Frame& frame) {
  const int n = static_cast<int>(frame.size());
  QueueBytes(frame.data(), n);
  LogHex(frame.data(), n, ui::clRed);
}

// A text longer than one frame holds goes out as consecutive frames, never
// splitting a double-byte character: the length byte would otherwise wrap and
// the module would cut the text short. An empty text is one empty frame.
void TForm1::ButtonHidKeyboardClick() {
  const std::string text = MemoHidKeyboard->Text();
  std::vector<hid::Frame> frames;
  std::string_view rest = text;
  do {
    const std::string_view piece = ui::GbkBytePrefix(rest, hid::kMaxTextPayload);
    frames.push_back(hid::KeyboardTextFrame(piece));
    rest.remove_prefix(piece.size());
  } while (!rest.empty());
  if (!RefreshPort()) return;
  for (const hid::Frame& f : frames) QueueAndLogHidFrame(f);
}

void TForm1::ButtonHidKeyboardLayoutClick() {
  if (!RefreshPort()) return;
  QueueAndLogHidFrame(hid::ConsumerReportFrame(hid::kSoftKeyboardBit));
  QueueAndLogHidFrame(hid::ConsumerReportFrame(0));
}

void TForm1::ButtonHidSendMouseClick() {
  constexpr int kLimit = 32760;
  if (!RefreshPort()) return;
  const int x = StrToInt(EditHidMouseX->Text());
  const int y = StrToInt(EditHidMouseY->Text());
  // Both messages are English whatever the language.
  if (x > kLimit || x < -kLimit) return ShowMessage("X Error");
  if (y > kLimit || y < -kLimit) return ShowMessage("Y Error");
  QueueAndLogHidFrame(hid::MouseReportFrame(0, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y), 0));
}

// The control decides the button, not the mouse button that pressed it; the
// release clears every button.
void TForm1::ButtonHidMouseLeftMouseDown() { SendHidFrame(hid::MouseReportFrame(hid::kLeftButton, 0, 0, 0)); }
void TForm1::ButtonHidMouseLeftMouseUp() { SendHidFrame(hid::MouseReportFrame(0, 0, 0, 0)); }
void TForm1::ButtonHidMouseRightMouseDown() { SendHidFrame(hid::MouseReportFrame(hid::kRightButton, 0, 0, 0)); }
void TForm1::ButtonHidMouseRightMouseUp() { SendHidFrame(hid::MouseReportFrame(0, 0, 0, 0)); }

void TForm1::SendKeyboardReport() { SendHidFrame(hid::KeyboardReportFrame(Keyboard)); }

void TForm1::SendConsumerReport(std::uint32_t word) {
  const hid::Frame frame = hid::ConsumerReportFrame(static_cast<std::uint16_t>(word & 0xFFFF));
  SendHidFrame(frame);
}

std::int16_t TForm1::ScaleMouseDelta(std::int16_t delta) const {
  const std::string text = ComboBoxMouseMultiple->Text();
  // "." is the decimal point whatever the user's locale says.
  double factor = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), factor);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size())
    throw std::runtime_error("'" + text + "' is not a valid floating point value");
  return hid::ScaleDelta(delta, factor);
}

void TForm1::Button1Click() {
  const int v = StrToInt(Edit1->Text());
  Edit2->SetText(std::to_string(v));
  // The low 16 bits as a signed number, printed the way "%X" prints an int.
  const auto low = static_cast<std::int16_t>(v & 0xFFFF);
  char hex[16];
  std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(static_cast<int>(low)));
  Edit3->SetText(hex);
}

}  // namespace tw::app

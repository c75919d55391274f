// The raw console, SPP and Multi-SPP data, and the PIO HID command slots.
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "protocol/catalogue.h"
#include "tools/data_commands.h"

namespace tw::app {

namespace {

constexpr int kSlots = static_cast<int>(std::size(design::kPioCommandEdits));

// The first refusal ends the rest. The line break after each command is only
// logged, never sent.
void SendDataCommands(TForm1& form, const char* format, std::string_view text) {
  for (const std::string& command : tools::DataCommands(format, text)) {
    const bool sent = form.SendText(command.c_str());
    form.LogText("\r\n", ui::clRed);
    if (!sent) return;
  }
}

}  // namespace

void TForm1::ButtonSendCommandClick() {
  if (!RefreshPort()) return;
  if (CheckBoxCommandHex->Checked()) {
    std::vector<std::uint8_t> bytes = tools::HexTextToBytes(MemoCommand->Text());
    if (bytes.empty()) return;
    QueueBytes(bytes.data(), static_cast<int>(bytes.size()));
    LogHex(bytes.data(), static_cast<int>(bytes.size()), ui::clRed);
    return;
  }
  // The text goes out as typed; a bare-dialect command gets its line
  // breaks in the log only.
  const bool bare = protocol::DialectOf(ComboBoxModelNo->Text()) == link::Dialect::Bare;
  if (bare) LogText("\r\n", ui::clRed);
  SendText(MemoCommand->Text().c_str());
  if (bare) LogText("\r\n", ui::clRed);
}

void TForm1::ButtonSendSppDataClick() {
  const std::string text = MemoCommand->Text();
  if (text.empty()) return;
  if (!RefreshPort()) return;
  SendDataCommands(*this, tools::kSppHeader, text);
}

void TForm1::ButtonMultiSppSendDataClick() {
  const std::string text = MemoMultiSppSendData->Text();
  if (text.empty()) return;
  // No target selected (a restored index past the list): no header means
  // anything, so nothing is sent.
  const int channel = ComboBoxMultiSppSendDataChannel->ItemIndex();
  if (channel < 0 || channel >= static_cast<int>(tools::MultiSppHeaders().size())) return;
  if (!RefreshPort()) return;
  SendDataCommands(*this, tools::MultiSppHeaders()[channel], text);
}

void TForm1::ButtonReadLinkInfoClick() { SendText("AT+LSC\r\n"); }

std::string PioSlotQuery(int slot) { return "AT+HIDKEY" + std::to_string(slot) + "?\r\n"; }

void TForm1::ButtonReadHidKeyCommandClick() {
  for (design::ControlId slot : design::kPioCommandEdits) At(slot).SetText({});
  for (int n = 1; n <= kSlots; ++n) SendText(PioSlotQuery(n).c_str());
}

void TForm1::ButtonWriteHidKeyCommandClick() {
  // Each command is one text: one that is too long is refused whole, never
  // sent torn.
  for (int n = 1; n <= kSlots; ++n) {
    const std::string command = At(design::kPioCommandEdits[n - 1]).Text();
    SendText(("AT+HIDKEY" + std::to_string(n) + "=" + command + "\r\n").c_str());
  }
}

}  // namespace tw::app

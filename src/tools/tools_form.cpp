// The raw console, SPP and Multi-SPP data, and the PIO HID command slots.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/main_form.h"
#include "protocol/catalogue.h"

namespace tw::app {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "DATA=%02X," and its kin: the data's length in bytes, a line break
// counting as its CR LF.
std::string Header(const char* format, std::size_t length) {
  char header[32];
  std::snprintf(header, sizeof header, format, static_cast<unsigned>(length));
  return header;
}

constexpr const char* kChannelHeaders[] = {"SPP[0]=%02X,", "SPP[1]=%02X,", "SPP[2]=%02X,",
                                           "SPP[3]=%02X,", "SPP[4]=%02X,", "SPP[5]=%02X,"};
constexpr int kSlots = 7;

// The header has two hex digits for the length: typing is held to this, but a
// text restored from the settings may be longer.
constexpr std::size_t kDataCommandBytes = 0xFF;

// One data command for each piece of at most kDataCommandBytes; a double-byte
// character or a line break never straddles two. Each command is one text, so
// the link takes it whole or not at all, and the first refusal ends the rest.
// The line break after each is only logged, never sent.
void SendDataCommands(TForm1& form, const char* format, std::string_view text) {
  do {
    const std::string_view piece = ui::GbkBytePrefix(text, kDataCommandBytes);
    const bool sent = form.SendText((Header(format, piece.size()) + std::string(piece)).c_str());
    form.LogText("\r\n", ui::clRed);
    if (!sent) return;
    text.remove_prefix(piece.size());
  } while (!text.empty());
}

}  // namespace

std::vector<std::uint8_t> TForm1::HexTextToBytes(const std::string& text) {
  // Grows with the text: a text restored from the settings may be longer
  // than anyone can type.
  std::vector<std::uint8_t> out;
  const std::size_t n = text.size();
  std::size_t i = 0;
  while (i + 1 < n) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int high = HexDigit(text[i]);
    if (high < 0) break;
    ++i;
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    int low = HexDigit(text[i]);
    if (low < 0) break;
    ++i;
    out.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  return out;
}

void TForm1::ButtonSendCommandClick() {
  if (!RefreshPort()) return;
  if (CheckBoxCommandHex->Checked()) {
    std::vector<std::uint8_t> bytes = HexTextToBytes(MemoCommand->Text());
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
  SendDataCommands(*this, "DATA=%02X,", text);
}

void TForm1::ButtonMultiSppSendDataClick() {
  const std::string text = MemoMultiSppSendData->Text();
  if (text.empty()) return;
  // No target selected (a restored index past the list): no header means
  // anything, so nothing is sent.
  const int channel = ComboBoxMultiSppSendDataChannel->ItemIndex();
  if (channel < 0 || channel >= static_cast<int>(std::size(kChannelHeaders))) return;
  if (!RefreshPort()) return;
  SendDataCommands(*this, kChannelHeaders[channel], text);
}

void TForm1::ButtonReadLinkInfoClick() { SendText("AT+LSC\r\n"); }

void TForm1::ButtonReadHidKeyCommandClick() {
  for (int n = 1; n <= kSlots; ++n) Find("EditHidKey" + std::to_string(n) + "Command")->SetText({});
  for (int n = 1; n <= kSlots; ++n) SendText(("AT+HIDKEY" + std::to_string(n) + "?\r\n").c_str());
}

void TForm1::ButtonWriteHidKeyCommandClick() {
  // Each command is one text: one that is too long is refused whole, never
  // sent torn.
  for (int n = 1; n <= kSlots; ++n) {
    const std::string command = Find("EditHidKey" + std::to_string(n) + "Command")->Text();
    SendText(("AT+HIDKEY" + std::to_string(n) + "=" + command + "\r\n").c_str());
  }
}

}  // namespace tw::app

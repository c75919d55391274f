// One generation of the form's saved settings: every value the form saves
// carries the generation, so a file that mixes two saves, or holds part of
// one, never reads back as a single generation.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "app/main_form.h"

namespace tw::test {

inline std::vector<std::string> GenerationPorts() { return {"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyS2"}; }

// The texts that the model change leaves alone with no model selected and
// with VX-15, the two models a generation picks between.
inline std::vector<ui::Control*> TaggedTexts(const app::TForm1& f) {
  return {f.MemoCommand,          f.MemoHidKeyboard,          f.EditBleSlaveAdvUUID,
          f.EditBleSlaveServiceUUID, f.EditBleSlaveDataNotifyUUID, f.EditBleSlaveDataWriteUUID,
          f.EditBleMasterScanUUID,  f.EditBleMasterServiceUUID, f.EditBleMasterDataNotifyUUID,
          f.EditBleMasterDataWriteUUID, f.MemoMultiSppSendData};
}

// VX-15 puts its own Multi-SPP addresses in at start: they carry the tag only
// with no model selected.
inline std::vector<ui::Control*> TaggedAddresses(const app::TForm1& f) {
  return {f.EditMBindAddress1, f.EditMBindAddress2, f.EditMBindAddress3, f.EditMBindAddress4, f.EditMBindAddress5};
}

inline std::string Tag(long generation) {
  char tag[32];
  std::snprintf(tag, sizeof tag, "g%07ld", generation);
  return tag;
}

constexpr int kVx15 = 5;  // its index in the model list

struct GenerationIntegers {
  int port, baud, model, multiplier, channel;
  bool english, hex;
};

// The integers differ in period, so two generations never agree on all.
inline GenerationIntegers IntegersOf(long g) {
  return {int(g % 3), int(g % 14), g % 2 ? kVx15 : -1, int(g % 11), int(g % 6), g % 2 == 0, (g / 2) % 2 == 1};
}

inline void ApplyGeneration(app::TForm1& f, long g) {
  const GenerationIntegers n = IntegersOf(g);
  f.ComboBoxUartPort->SetItemIndex(n.port);
  f.ComboBoxBaudrate->SetItemIndex(n.baud);
  f.ComboBoxModelNo->SetItemIndex(n.model);
  f.ComboBoxMouseMultiple->SetItemIndex(n.multiplier);
  f.ComboBoxMultiSppSendDataChannel->SetItemIndex(n.channel);
  (n.english ? f.RadioButtonLanguageEnglish : f.RadioButtonLanguageChinese)->SetChecked(true);
  f.CheckBoxCommandHex->SetChecked(n.hex);
  int i = 0;
  for (ui::Control* c : TaggedTexts(f)) c->SetText("t" + std::to_string(i++) + "-" + Tag(g));
  for (ui::Control* c : TaggedAddresses(f)) c->SetText("a" + std::to_string(i++) + "-" + Tag(g));
}

// The generation the form shows after a start, taken from its console text,
// or -1. Every other value that does not belong to it is added to `wrong`.
inline long RestoredGeneration(const app::TForm1& f, std::vector<std::string>& wrong) {
  const std::string first = f.MemoCommand->Text();
  const auto dash = first.find("-g");
  if (dash == std::string::npos) {
    wrong.push_back("MemoCommand holds no generation: '" + first + "'");
    return -1;
  }
  const long g = std::strtol(first.c_str() + dash + 2, nullptr, 10);
  const GenerationIntegers n = IntegersOf(g);
  auto expect = [&](const char* what, long got, long want) {
    if (got != want) wrong.push_back(std::string(what) + " " + std::to_string(got) + ", not " + std::to_string(want));
  };
  expect("ComboBoxUartPort", f.ComboBoxUartPort->ItemIndex(), n.port);
  expect("ComboBoxBaudrate", f.ComboBoxBaudrate->ItemIndex(), n.baud);
  expect("ComboBoxModelNo", f.ComboBoxModelNo->ItemIndex(), n.model);
  expect("ComboBoxMouseMultiple", f.ComboBoxMouseMultiple->ItemIndex(), n.multiplier);
  expect("ComboBoxMultiSppSendDataChannel", f.ComboBoxMultiSppSendDataChannel->ItemIndex(), n.channel);
  expect("RadioButtonLanguageEnglish", f.RadioButtonLanguageEnglish->Checked(), n.english);
  expect("RadioButtonLanguageChinese", f.RadioButtonLanguageChinese->Checked(), !n.english);
  expect("CheckBoxCommandHex", f.CheckBoxCommandHex->Checked(), n.hex);
  int i = 0;
  for (ui::Control* c : TaggedTexts(f)) {
    const std::string want = "t" + std::to_string(i++) + "-" + Tag(g);
    if (c->Text() != want) wrong.push_back(c->Name() + " '" + c->Text() + "', not '" + want + "'");
  }
  if (n.model == -1) {
    for (ui::Control* c : TaggedAddresses(f)) {
      const std::string want = "a" + std::to_string(i++) + "-" + Tag(g);
      if (c->Text() != want) wrong.push_back(c->Name() + " '" + c->Text() + "', not '" + want + "'");
    }
  }
  return g;
}

}  // namespace tw::test

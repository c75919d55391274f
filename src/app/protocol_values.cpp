// The check before Write All: every value the write list will send keeps
// the field rules the command-line profile is checked by, or nothing goes
// out and the status says which field and why.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "app/main_form.h"
#include "protocol/catalogue.h"
#include "protocol/field_rules.h"
#include "ui/gbk.h"

namespace tw::app {
namespace {

using design::ControlId;
using protocol::ValueFault;

// The label that names each edit a write list sends from.
struct Labelled {
  ControlId edit;
  ControlId label;
};
// clang-format off
constexpr Labelled kLabels[] = {
    {ControlId::EditDeviceName,              ControlId::LabelDeviceName},
    {ControlId::EditPinCode,                 ControlId::LabelPinCode},
    {ControlId::EditClassOfDevice,           ControlId::LabelClassOfDevice},
    {ControlId::EditInquiryCode,             ControlId::LabelInquiryCode},
    {ControlId::EditBindAddress,             ControlId::LabelBindAddress},
    {ControlId::EditInquiryAccessMode,       ControlId::LabelInquiryAccessMode},
    {ControlId::EditUartBaudrate,            ControlId::LabelUartBaudrate},
    {ControlId::EditUartStopBit,             ControlId::LabelUartStopBit},
    {ControlId::EditUartParityBit,           ControlId::LabelUartParityBit},
    {ControlId::EditBleSlaveAdvUUID,         ControlId::LabelBleSlaveAdvUUID},
    {ControlId::EditBleSlaveServiceUUID,     ControlId::LabelBleSlaveServiceUUID},
    {ControlId::EditBleSlaveDataNotifyUUID,  ControlId::LabelBleSlaveDataNotifyUUID},
    {ControlId::EditBleSlaveDataWriteUUID,   ControlId::LabelBleSlaveWriteUUID},
    {ControlId::EditBleMasterScanUUID,       ControlId::LabelBleMasterScanUUID},
    {ControlId::EditBleMasterServiceUUID,    ControlId::LabelBleMasterServiceUUID},
    {ControlId::EditBleMasterDataNotifyUUID, ControlId::LabelBleMasterDataNotifyUUID},
    {ControlId::EditBleMasterDataWriteUUID,  ControlId::LabelBleMasterDataWriteUUID},
    {ControlId::EditMBindAddress1,           ControlId::LabelMBindAddress1},
    {ControlId::EditMBindAddress2,           ControlId::LabelMBindAddress2},
    {ControlId::EditMBindAddress3,           ControlId::LabelMBindAddress3},
    {ControlId::EditMBindAddress4,           ControlId::LabelMBindAddress4},
    {ControlId::EditMBindAddress5,           ControlId::LabelMBindAddress5},
};
// clang-format on

struct Said {
  std::string english, chinese;  // GBK
};

// A control's caption in both languages, as the language switch sets it;
// one the switch leaves alone keeps its designed text in both.
Said CaptionOf(const TForm1& form, ControlId id) {
  for (const CaptionRow& row : CaptionTable()) {
    if (row.control == id && !row.byState) return {row.english, row.chinese};
  }
  const std::string text = form.At(id).Text();
  return {text, text};
}

std::string WithoutColon(std::string text) {
  if (text.ends_with(':')) text.pop_back();
  return text;
}

// The field as the window names it: its label, after the caption of the
// group it sits in (the slave's and the master's UUIDs share their labels).
Said FieldName(const TForm1& form, ControlId edit) {
  for (const Labelled& l : kLabels) {
    if (l.edit != edit) continue;
    Said name = CaptionOf(form, l.label);
    name.english = WithoutColon(name.english);
    name.chinese = WithoutColon(name.chinese);
    const ui::Control* parent = form.At(l.label).Parent();
    if (parent && parent->GetKind() == ui::Kind::GroupBox) {
      if (const auto group = design::IdOf(parent->Name())) {
        const Said g = CaptionOf(form, *group);
        name = {g.english + " " + name.english, g.chinese + " " + name.chinese};
      }
    }
    return name;
  }
  const std::string name = design::NameOf(edit);
  return {name, name};
}

std::string Quoted(const std::string& gbk) { return "\"" + gbk + "\""; }

// The byte as the log shows a byte it cannot print.
std::string Bracketed(char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const auto u = static_cast<unsigned char>(c);
  return std::string{'[', kHex[u >> 4], kHex[u & 15], ']'};
}

// Why the value cannot go, after the field's name: English and Chinese, GBK.
Said Why(const ValueFault& f, const std::string& value) {
  using K = ValueFault::Kind;
  switch (f.kind) {
    case K::ControlCharacter:
      return {"holds a control character " + Bracketed(f.character) + "; a value is printable text",
              ui::GbkFromUtf8("含有控制字符 ") + Bracketed(f.character) + ui::GbkFromUtf8("，只能是可打印的文字")};
    case K::TooLong:
      return {"is " + std::to_string(f.length) + " bytes long; it takes at most " + std::to_string(f.limit),
              ui::GbkFromUtf8("长 " + std::to_string(f.length) + " 字节，最多 " + std::to_string(f.limit) + " 字节")};
    case K::NotSyntax: {
      const protocol::Expected& e = protocol::ExpectedOf(f.syntax);
      return {Quoted(value) + " is not " + e.english,
              Quoted(value) + ui::GbkFromUtf8(" 不是") + ui::GbkFromUtf8(e.chinese)};
    }
    case K::Rate: {
      std::string rates;
      for (std::string_view r : protocol::PortRates()) rates += (rates.empty() ? "" : ", ") + std::string(r);
      return {Quoted(value) + " is not one of the port's rates (" + rates + ")",
              Quoted(value) + ui::GbkFromUtf8(" 不是端口可用的波特率（") + rates + ui::GbkFromUtf8("）")};
    }
    case K::StopBit:
      return {Quoted(value) + " must be 0 or 1", Quoted(value) + ui::GbkFromUtf8(" 只能是 0 或 1")};
    case K::Parity:
      return {Quoted(value) + " must be 0, 1 or 2", Quoted(value) + ui::GbkFromUtf8(" 只能是 0、1 或 2")};
    case K::None:
      break;
  }
  return {};
}

// The fault of one entry the list will send, or none.
ValueFault EntryFault(const TForm1& form, const protocol::WriteEntry& entry) {
  if (entry.kind != protocol::WriteEntry::Pieces) return {};  // a choice sends one of its own fixed texts
  std::vector<ControlId> controls;
  for (const protocol::Piece& p : entry.pieces) {
    if (p.kind != protocol::Piece::Fixed) controls.push_back(p.control);
  }
  const bool uart = std::equal(controls.begin(), controls.end(), std::begin(design::kUartEdits),
                               std::end(design::kUartEdits));
  if (uart) {
    std::string texts[3];
    bool any = false;
    for (std::size_t i = 0; i < 3; ++i) {
      texts[i] = form.At(design::kUartEdits[i]).Text();
      any = any || !texts[i].empty();
    }
    if (!any) return {};
    const std::string_view parts[3] = {texts[0], texts[1], texts[2]};
    return protocol::CheckUart(parts);
  }
  for (ControlId c : controls) {
    const std::string text = form.At(c).Text();
    if (text.empty()) continue;
    if (ValueFault f = protocol::CheckText(c, text)) return f;
  }
  return {};
}

}  // namespace

bool TForm1::CheckWriteValues() {
  const protocol::ModelInfo* model = protocol::FindModel(ComboBoxModelNo->Text());
  if (!model) return true;  // with no model the list sends nothing
  for (const protocol::WriteEntry& entry : model->writeList) {
    if (SkipWriteEntry && SkipWriteEntry(entry)) continue;
    const ValueFault fault = EntryFault(*this, entry);
    if (!fault) continue;
    const Said name = FieldName(*this, fault.control);
    const Said why = Why(fault, At(fault.control).Text());
    Conclude("Nothing was written: " + name.english + " " + why.english + ".",
             ui::GbkFromUtf8("未写入任何设置：") + name.chinese + " " + why.chinese + ui::GbkFromUtf8("。"));
    return false;
  }
  return true;
}

}  // namespace tw::app

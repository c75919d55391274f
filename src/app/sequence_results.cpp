#include "app/sequence_results.h"

#include <algorithm>
#include <vector>

#include "app/main_form.h"
#include "ui/gbk.h"

namespace tw::app {
namespace {

using design::ControlId;
using enum design::ControlId;
using protocol::Sequence;
using protocol::StepResult;

// The caption that names what a control holds: an edit's label, a radio
// button's group.
struct Naming {
  ControlId control;
  ControlId caption;
};
constexpr Naming kNamings[] = {
    {EditDeviceName, LabelDeviceName},
    {EditBluetoothAddress, LabelBluetoothAddress},
    {EditApplicationVersion, LabelApplicationVersion},
    {EditPinCode, LabelPinCode},
    {EditClassOfDevice, LabelClassOfDevice},
    {EditInquiryCode, LabelInquiryCode},
    {EditBindAddress, LabelBindAddress},
    {EditInquiryAccessMode, LabelInquiryAccessMode},
    {EditWorkState, LabelWorkState},
    {EditUartBaudrate, LabelUartBaudrate},
    {EditUartStopBit, LabelUartStopBit},
    {EditUartParityBit, LabelUartParityBit},
    {EditBleSlaveAdvUUID, LabelBleSlaveAdvUUID},
    {EditBleSlaveServiceUUID, LabelBleSlaveServiceUUID},
    {EditBleSlaveDataNotifyUUID, LabelBleSlaveDataNotifyUUID},
    {EditBleSlaveDataWriteUUID, LabelBleSlaveWriteUUID},
    {EditBleMasterScanUUID, LabelBleMasterScanUUID},
    {EditBleMasterServiceUUID, LabelBleMasterServiceUUID},
    {EditBleMasterDataNotifyUUID, LabelBleMasterDataNotifyUUID},
    {EditBleMasterDataWriteUUID, LabelBleMasterDataWriteUUID},
    {EditMBindAddress1, LabelMBindAddress1},
    {EditMBindAddress2, LabelMBindAddress2},
    {EditMBindAddress3, LabelMBindAddress3},
    {EditMBindAddress4, LabelMBindAddress4},
    {EditMBindAddress5, LabelMBindAddress5},
    {CheckBoxLedEnable, CheckBoxLedEnable},
};

ControlId CaptionControl(ControlId id) {
  for (const Naming& n : kNamings) {
    if (n.control == id) return n.caption;
  }
  // The link-mode buttons sit beside their label, the roles in their group.
  for (const protocol::Code& c : protocol::LinkModeTable()) {
    if (c.control == id) return LabelLinkMode;
  }
  if (design::KindOf(id) == design::ControlKind::RadioButton) return GroupBoxWorkRole;
  return id;
}

// One caption without its colon, and with its group where two groups use
// the same words (the BLE slave's and master's UUIDs).
Wording CaptionName(const TForm1& form, ControlId id) {
  Wording w;
  if (const CaptionRow* row = CaptionOf(id)) {
    w = {row->english, row->chinese};
  } else {
    w = {form.At(id).Text(), form.At(id).Text()};
  }
  for (std::string* s : {&w.english, &w.chinese}) {
    while (!s->empty() && (s->back() == ':' || s->back() == ' ')) s->pop_back();
  }
  const ui::Control* parent = form.At(id).Parent();
  if (parent == form.GroupBoxBleSlave || parent == form.GroupBoxBleMaster) {
    w.english += " (" + parent->Text() + ")";
    w.chinese += "(" + parent->Text() + ")";
  }
  return w;
}

// The name of a setting held by `controls`: UART's three edits are one
// setting, "Baudrate/Stop Bit/Parity Bit".
Wording NameOf(const TForm1& form, const std::vector<ControlId>& controls) {
  std::vector<ControlId> captions;
  for (ControlId id : controls) {
    const ControlId c = CaptionControl(id);
    if (std::find(captions.begin(), captions.end(), c) == captions.end()) captions.push_back(c);
  }
  Wording w;
  for (ControlId c : captions) {
    const Wording part = CaptionName(form, c);
    w.english += (w.english.empty() ? "" : "/") + part.english;
    w.chinese += (w.chinese.empty() ? "" : "/") + part.chinese;
  }
  return w;
}

std::vector<ControlId> ControlsOfRow(const protocol::ReplyRow& row) {
  switch (row.rule) {
    case protocol::Rule::Uart:
      return {EditUartBaudrate, EditUartStopBit, EditUartParityBit};
    case protocol::Rule::Role:
      return {GroupBoxWorkRole};
    case protocol::Rule::LinkMode:
      return {LabelLinkMode};
    case protocol::Rule::None:
      return {};
    default:
      return {*row.target};
  }
}

std::vector<ControlId> ControlsOfEntry(const protocol::WriteEntry& entry) {
  std::vector<ControlId> out;
  for (const protocol::Piece& p : entry.pieces) {
    if (p.kind != protocol::Piece::Fixed) out.push_back(p.control);
  }
  for (const protocol::Code& c : entry.choices) out.push_back(c.control);
  return out;
}

// "A", "A and B", "A, B and C"; in Chinese "A、B、C".
Wording Listed(const std::vector<Wording>& names) {
  Wording w;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const bool last = i + 1 == names.size();
    w.english += (i == 0 ? "" : last ? " and " : ", ") + names[i].english;
    w.chinese += (i == 0 ? "" : ui::GbkFromUtf8("、")) + names[i].chinese;
  }
  return w;
}

// A sentence built of clauses, "; " between them and a full stop at the end.
struct Sentence {
  Wording text;
  void Add(const std::string& english, const std::string& chineseUtf8, const Wording& names = {}) {
    text.english += (text.english.empty() ? "" : "; ") + english + names.english;
    text.chinese += (text.chinese.empty() ? "" : ui::GbkFromUtf8("；")) + ui::GbkFromUtf8(chineseUtf8) + names.chinese;
  }
  Wording End() const { return {text.english + ".", text.chinese + ui::GbkFromUtf8("。")}; }
};

// A read-all setting is one query; the PIN, asked twice, counts once and
// is read when either answer came.
struct Setting {
  std::string query;
  std::vector<unsigned> steps;
  Wording name;
};

std::vector<Setting> ReadSettings(const protocol::ModelInfo& model, const TForm1& form) {
  std::vector<Setting> settings;
  for (unsigned step = 1; step <= model.readList.size(); ++step) {
    const std::string query = model.readList[step - 1];
    auto it = std::find_if(settings.begin(), settings.end(), [&](const Setting& s) { return s.query == query; });
    if (it == settings.end()) {
      std::vector<ControlId> controls;
      for (const protocol::ReplyRow* row : protocol::RowsAnswering(model.dialect, query)) {
        for (ControlId id : ControlsOfRow(*row)) controls.push_back(id);
      }
      settings.push_back({query, {}, NameOf(form, controls)});
      it = settings.end() - 1;
    }
    it->steps.push_back(step);
  }
  return settings;
}

bool AnythingSent(const protocol::SequenceOutcome& o) {
  return std::any_of(o.Events().begin(), o.Events().end(),
                     [](const protocol::SequenceEvent& e) { return e.kind == protocol::SequenceEvent::Kind::Sent; });
}

// How the run ended, when it ended early; the counts follow.
void Ending(const protocol::SequenceOutcome& o, Sentence& s) {
  const bool read = o.Kind() == Sequence::ReadAll;
  if (o.Result() == protocol::RunResult::Stopped) {
    s.Add(read ? "Read All stopped" : "Write All stopped", read ? "读取已停止" : "写入已停止");
  } else if (o.Result() == protocol::RunResult::PortGone) {
    s.Add(std::string(read ? "Read All" : "Write All") + " ended: the port went away (" + o.Why() + ")",
          std::string(read ? "读取中止" : "写入中止") + "：端口已断开（" + o.Why() + "）");
  }
}

Wording ReadResult(const protocol::SequenceOutcome& o, const TForm1& form) {
  const std::vector<Setting> settings = ReadSettings(*o.Model(), form);
  std::vector<Wording> unanswered;
  unsigned read = 0;
  for (const Setting& setting : settings) {
    bool answered = false, given_up = false;
    for (unsigned step : setting.steps) {
      const StepResult r = o.ResultOf(step);
      answered = answered || r == StepResult::Answered;
      given_up = given_up || r == StepResult::NotAnswered || r == StepResult::NotSent;
    }
    if (answered) ++read;
    if (!answered && given_up) unanswered.push_back(setting.name);
  }
  std::vector<Wording> cut;
  for (const protocol::SequenceEvent* e : o.Answers()) {
    if (e->cut) cut.push_back(NameOf(form, e->row ? ControlsOfRow(*e->row) : std::vector{EditApplicationVersion}));
  }
  Sentence s;
  Ending(o, s);
  const std::string of = std::to_string(read) + " of " + std::to_string(settings.size());
  s.Add(std::string(s.text.english.empty() ? "Read " : "read ") + of + " settings", "已读取 " + std::to_string(settings.size()) + " 项中的 " + std::to_string(read) + " 项");
  if (!unanswered.empty()) s.Add("no answer to ", "无应答：", Listed(unanswered));
  for (const Wording& name : cut) {
    s.Add("", "", {name.english + " was cut to " + std::to_string(protocol::kValueMax) + " bytes",
                   name.chinese + ui::GbkFromUtf8("被截断为 " + std::to_string(protocol::kValueMax) + " 字节")});
  }
  return s.End();
}

Wording WriteResult(const protocol::SequenceOutcome& o, const TForm1& form) {
  const auto& list = o.Model()->writeList;
  unsigned settings = 0, wrote = 0;
  std::vector<Wording> refused, unanswered, nothing, unread;
  bool restartRefused = false;
  for (unsigned step = 1; step <= list.size(); ++step) {
    const std::vector<ControlId> controls = ControlsOfEntry(list[step - 1]);
    const StepResult r = o.ResultOf(step);
    if (controls.empty()) {
      // The restart: a module may restart before it answers, so only a
      // refusal is worth a word.
      restartRefused = r == StepResult::Refused;
      continue;
    }
    ++settings;
    const Wording name = NameOf(form, controls);
    if (r == StepResult::Answered) ++wrote;
    if (r == StepResult::Refused) refused.push_back(name);
    if (r == StepResult::NotAnswered) unanswered.push_back(name);
    if (r == StepResult::NotSent) nothing.push_back(name);
    if (r == StepResult::Skipped && std::all_of(controls.begin(), controls.end(), [&](ControlId id) {
          return form.NotRead(id);
        })) {
      unread.push_back(name);
    }
  }
  Sentence s;
  Ending(o, s);
  s.Add(std::string(s.text.english.empty() ? "Wrote " : "wrote ") + std::to_string(wrote) + " of " +
            std::to_string(settings) + " settings",
        "已写入 " + std::to_string(settings) + " 项中的 " + std::to_string(wrote) + " 项");
  if (!refused.empty()) s.Add("the module refused ", "模块拒绝：", Listed(refused));
  if (restartRefused) s.Add("the module refused to restart", "模块拒绝重启");
  if (!unanswered.empty()) s.Add("no answer to ", "无应答：", Listed(unanswered));
  if (!nothing.empty()) s.Add("nothing chosen to send for ", "未选择，未发送：", Listed(nothing));
  if (!unread.empty()) s.Add("not read, so not sent: ", "未读取，未发送：", Listed(unread));
  return s.End();
}

}  // namespace

Wording ProgressOf(const protocol::SequenceOutcome& o) {
  const std::string count = std::to_string(o.Current()) + "/" + std::to_string(o.Steps());
  if (o.Kind() == Sequence::ReadAll) return {"Reading " + count, ui::GbkFromUtf8("正在读取 " + count)};
  return {"Writing " + count, ui::GbkFromUtf8("正在写入 " + count)};
}

Wording ResultOf(const protocol::SequenceOutcome& o, const TForm1& form, int baud) {
  if (!o.Model()) return {};
  if (o.Result() == protocol::RunResult::NothingAnswered) {
    if (!AnythingSent(o)) {
      return {"Nothing was sent: the port is not open.", ui::GbkFromUtf8("未发送任何指令：端口未打开。")};
    }
    const std::string rate = std::to_string(baud);
    // The commonest first failure, and the finder is one click away.
    return {ui::GbkFromUtf8("No answer at " + rate +
                            " Bd: the module may listen at another rate; Find Module… looks for it."),
            ui::GbkFromUtf8(rate + " 波特率下无应答：模块可能使用其他波特率；“查找模块…”可以找到它。")};
  }
  return o.Kind() == Sequence::ReadAll ? ReadResult(o, form) : WriteResult(o, form);
}

}  // namespace tw::app

#include "app/main_form.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "app/port_messages.h"
#include "app/visible_text.h"
#include "platform/device_identity.h"
#include "platform/port_description.h"
#include "platform/port_list.h"
#include "protocol/catalogue.h"
#include "ui/gbk.h"

namespace tw::app {

namespace {
constexpr int kClientWidth = 712;
constexpr int kClientHeight = 696;  // the status line under the buttons
}  // namespace

Environment WithPlatformPorts(Environment env) {
  if (!env.listPorts) env.listPorts = [] { return platform::ListSerialPorts(); };
  if (!env.describePort) env.describePort = [](const std::string& path) { return platform::DescribePort(path); };
  if (!env.identifyPort) env.identifyPort = [](const std::string& path) { return platform::IdentifyDevice(path); };
  if (!env.makePort) env.makePort = [] { return platform::MakeSerialPort(); };
  return env;
}

TForm1::TForm1(Environment env)
    : ui::Form("Form1", kClientWidth, kClientHeight), env_(WithPlatformPorts(std::move(env))) {
  // Design texts are written in UTF-8 for readability; the form holds GBK.
  auto designed = [](ui::Design d) {
    d.text = ui::GbkFromUtf8(d.text);
    return d;
  };
#define FORM nullptr
#define CONTROL(Kind, Name, Parent, X, Y, W, H, ...)                                                             \
  Name = Make<ui::Kind>(design::NameOf(design::ControlId::Name), Parent, ui::Rect{X, Y, W, H},                  \
                        designed(ui::Design{__VA_ARGS__}));                                                        \
  byId_[design::Index(design::ControlId::Name)] = Name;
#include "design/field_set.inc"
#undef CONTROL
#undef FORM
  TimerRead = MakeTimer("TimerRead", 1000, false);
  TimerWrite = MakeTimer("TimerWrite", 1000, false);
  TimerHid = MakeTimer("TimerHid", 30, false);
  TimerPort = MakeTimer("TimerPort", 1000, false);
  TimerFind = MakeTimer("TimerFind", kCrlfAnswerWaitMs, false);
  Bind();
}

TForm1::~TForm1() {
  *alive_ = false;
  // The hooks call into this form: they go with it.
  RemoveHooks();
  if (!destroyed_) {
    // Never leave the worker running past the form, even without FormDestroy.
    if (Link) Link->Stop();
  }
}

void TForm1::Bind() {
  ButtonOpenPort->OnClick = [this] { ButtonOpenPortClick(); };
  ButtonFindModule->OnClick = [this] { ButtonFindModuleClick(); };
  ComboBoxUartPort->OnDropDown = [this] { ComboBoxUartPortDropDown(); };
  ComboBoxBaudrate->OnChange = [this] { ComboBoxBaudrateChange(); };
  // Picking a Multi-SPP target re-applies the line settings, as the baud
  // list does: the design binds both to one handler.
  ComboBoxMultiSppSendDataChannel->OnChange = [this] { ComboBoxBaudrateChange(); };
  ButtonClearMemo->OnClick = [this] { ButtonClearMemoClick(); };
  RadioButtonLanguageEnglish->OnClick = [this] { RadioButtonLanguageEnglishClick(); };
  RadioButtonLanguageChinese->OnClick = [this] { RadioButtonLanguageChineseClick(); };
  TimerHid->OnTimer = [this] { TimerHidTimer(); };
  ButtonHidKeyboard->OnClick = [this] { ButtonHidKeyboardClick(); };
  ButtonHidKeyboardLayout->OnClick = [this] { ButtonHidKeyboardLayoutClick(); };
  ButtonHidSendMouse->OnClick = [this] { ButtonHidSendMouseClick(); };
  ButtonHidMouseLeft->OnMouseDown = [this] { ButtonHidMouseLeftMouseDown(); };
  ButtonHidMouseLeft->OnMouseUp = [this] { ButtonHidMouseLeftMouseUp(); };
  ButtonHidMouseRight->OnMouseDown = [this] { ButtonHidMouseRightMouseDown(); };
  ButtonHidMouseRight->OnMouseUp = [this] { ButtonHidMouseRightMouseUp(); };
  ButtonHidKeyboardTest->OnClick = [this] { ButtonHidKeyboardTestClick(); };
  ButtonHidMouseTest->OnClick = [this] { ButtonHidMouseTestClick(); };
  Button1->OnClick = [this] { Button1Click(); };
  ButtonReadAllInfo->OnClick = [this] { ButtonReadAllInfoClick(); };
  ComboBoxModelNo->OnChange = [this] { ComboBoxModelNoChange(); };
  ButtonExtend->OnClick = [this] { ButtonExtendClick(); };
  ButtonDefaultInfo->OnClick = [this] { ButtonDefaultInfoClick(); };
  ButtonSendCommand->OnClick = [this] { ButtonSendCommandClick(); };
  ButtonSendSppData->OnClick = [this] { ButtonSendSppDataClick(); };
  ButtonMultiSppSendData->OnClick = [this] { ButtonMultiSppSendDataClick(); };
  ButtonReadLinkInfo->OnClick = [this] { ButtonReadLinkInfoClick(); };
  ButtonReadHidKeyCommand->OnClick = [this] { ButtonReadHidKeyCommandClick(); };
  ButtonWriteHidKeyCommand->OnClick = [this] { ButtonWriteHidKeyCommandClick(); };
  ButtonWriteAllInfo->OnClick = [this] { ButtonWriteAllInfoClick(); };
  TimerRead->OnTimer = [this] { TimerReadTimer(); };
  TimerWrite->OnTimer = [this] { TimerWriteTimer(); };
  // A person's edit makes a field not read by the module theirs to write.
  for (std::size_t i = 0; i < design::kControlCount; ++i) {
    byId_[i]->OnUserEdit = [this, i] { notRead_[i] = false; };
  }
  TimerPort->OnTimer = [this] { TimerPortTimer(); };
  TimerFind->OnTimer = [this] { finder_->TimerFindTimer(); };
}

// ---------------------------------------------------------------- lifecycle

void TForm1::FormCreate() {
  GetCommPortList(*ComboBoxUartPort);
  ComboBoxUartPort->SetItemIndex(0);

  std::weak_ptr<bool> alive = alive_;
  Link = std::make_unique<link::TCommThread>([this, alive] {
    env_.postToGui([this, alive] {
      auto a = alive.lock();
      if (a && *a) DeliverLink();
    });
  }, env_.makePort());

  ButtonReadAllInfo->SetEnabled(false);
  ButtonWriteAllInfo->SetEnabled(false);
  ButtonDefaultInfo->SetEnabled(false);
  ButtonSendCommand->SetEnabled(false);

  ReadStep = kIdle;
  WriteStep = kIdle;

  ApplyLanguage();

  if (env_.watchPorts) {
    portWatch_ = env_.watchPorts([this, alive] {
      auto a = alive.lock();
      if (a && *a) PortsChanged();
    });
  }

  InstallHooks();

  // A stored value of the wrong type stops here, in the error box: the model
  // change below is then skipped. A file that cannot be read restores
  // nothing, silently.
  LoadSettings();
  ComboBoxModelNoChange();
}

void TForm1::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  portWatch_.reset();
  StopAwaiting();
  if (!Link) {
    RemoveHooks();
    return;
  }
  Link->ClosePort();
  RemoveHooks();
  // The worker ends last, even when the settings cannot be written.
  try {
    SaveSettings();
  } catch (...) {
    Link->Stop();
    throw;
  }
  Link->Stop();
}

// ---------------------------------------------------------------- port

// The items stay the paths that are opened (and the selection is stored by
// index); what each port is goes beside it.
void TForm1::GetCommPortList(ui::ComboBox& list) {
  std::vector<std::string> ports = env_.listPorts();
  std::vector<std::string> hints;
  hints.reserve(ports.size());
  for (const std::string& port : ports) hints.push_back(ui::GbkFromUtf8(env_.describePort(port)));
  list.SetItems(std::move(ports), std::move(hints));
}

void TForm1::ComboBoxUartPortDropDown() { GetCommPortList(*ComboBoxUartPort); }

int TForm1::StrToInt(const std::string& text) {
  const char* s = text.c_str();
  while (*s == ' ') ++s;
  const char* digits = (*s == '+' || *s == '-') ? s + 1 : s;
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(s, &end, 10);
  bool ok = *digits >= '0' && *digits <= '9' && *end == '\0' && errno != ERANGE && v >= INT_MIN && v <= INT_MAX;
  if (!ok) throw std::runtime_error("'" + text + "' is not a valid integer value");
  return static_cast<int>(v);
}

int TForm1::SelectedBaudRate() const { return StrToInt(ComboBoxBaudrate->Text()); }

void TForm1::ShowPortClosed() {
  ButtonOpenPort->SetText(PortButtonCaption(false).In(ChosenLanguage()));
  for (ui::Control* c : std::initializer_list<ui::Control*>{
           ButtonReadAllInfo, ButtonWriteAllInfo, ButtonDefaultInfo, ButtonSendCommand, ButtonMultiSppSendData,
           ButtonHidMouseLeft, ButtonHidMouseRight, ButtonHidKeyboardLayout, ButtonHidKeyboard, ButtonHidMouseTest,
           ButtonHidKeyboardTest, MemoHidKeyboard, LabelHidMouseX, LabelHidMouseY, EditHidMouseX, EditHidMouseY,
           ButtonHidSendMouse, CheckBoxCommandHex, ButtonSendSppData}) {
    c->SetEnabled(false);
  }
  TimerHid->SetEnabled(false);
  MouseTestMode = false;
  KeyboardTestMode = false;
}

void TForm1::ShowPortOpen() {
  ButtonOpenPort->SetText(PortButtonCaption(true).In(ChosenLanguage()));
  for (ui::Control* c : std::initializer_list<ui::Control*>{ButtonWriteAllInfo, ButtonDefaultInfo, ButtonSendCommand,
                                                            ButtonMultiSppSendData, CheckBoxCommandHex}) {
    c->SetEnabled(true);
  }
  ApplyOpenLayout();
}

void TForm1::NoteOpened(const std::string& port) {
  // Asked now: once the device is gone there is nothing left to ask.
  opened_ = {port, env_.identifyPort(port)};
}

void TForm1::ButtonOpenPortClick() {
  // The person's choice ends any wait for a port that went away.
  StopAwaiting();
  if (PortOpen()) {
    Link->ClosePort();
    ShowPortClosed();
    return;
  }

  int baud = SelectedBaudRate();
  std::string port = ComboBoxUartPort->Text();
  if (!Link->OpenPort(port, baud, protocol::DialectOf(ComboBoxModelNo->Text()))) {
    if (ConcludeRateNotHeld(port)) return;
    // Nearly always something the user can put right (the device's group,
    // another program holding it); say which, and leave the form as it was.
    // With no port picked there is nothing to explain.
    const std::string why = OpenFailureText(port, Link->LastOpenFailure(), ChosenLanguage());
    if (!why.empty()) ShowMessage(why);
    return;
  }
  NoteOpened(port);
  ShowPortOpen();
}

void TForm1::ComboBoxBaudrateChange() {
  if (!PortOpen()) return;
  // A rate the driver refuses leaves the port open at the rate it holds, and
  // the window says nothing here: every command begins with RefreshPort,
  // whose reopening at the chosen rate fails and says so. One it takes but
  // does not apply is said at once, and the port closed as an open would
  // leave it: the line no longer runs at the rate the form shows.
  if (Link->SetBaudRate(SelectedBaudRate())) return;
  if (!ConcludeRateNotHeld(ComboBoxUartPort->Text())) return;
  Link->ClosePort();
  ShowPortClosed();
}

bool TForm1::RefreshPort() {
  if (!PortOpen()) return true;
  Link->ClosePort();
  int baud = SelectedBaudRate();
  const std::string port = ComboBoxUartPort->Text();
  if (!Link->OpenPort(port, baud, protocol::DialectOf(ComboBoxModelNo->Text()))) {
    // Closed is closed: the buttons say so too, and the next click on the
    // port button opens rather than "closes" a port that is not open.
    ShowPortClosed();
    if (!ConcludeRateNotHeld(port)) ShowMessage(PortErrorText().In(ChosenLanguage()));
    return false;
  }
  NoteOpened(port);
  return true;
}

bool TForm1::ConcludeRateNotHeld(const std::string& port) {
  const platform::OpenFailure& failure = Link->LastOpenFailure();
  if (failure.cause != platform::OpenFailure::Cause::kRateNotHeld) return false;
  // Nothing stops the person here (another rate is one pick away), so no
  // box: the status line and the log say at what rate the driver runs.
  Conclude(OpenFailureText(port, failure, Language::English), OpenFailureText(port, failure, Language::Chinese));
  return true;
}

void TForm1::LinkPortGone(const platform::PortLoss& loss) {
  // A loss about a port closed since (by the person, or a refresh) says
  // nothing about the port open now.
  if (!PortOpen()) return;
  Link->ClosePort();
  const bool awaiting = !opened_.identity.device.empty();
  const CaptionRow why = PortGoneText(opened_.path, loss, awaiting);
  // The sequence's own result first (how far it got), then the port's.
  EndSequencesPortGone(PortLossReason(loss));
  ShowPortClosed();
  Conclude(why.english, why.chinese);
  if (OnPortGone) OnPortGone(opened_.path, loss);
  if (!awaiting) return;
  awaited_ = opened_;
  otherDeviceSaid_ = false;
  TimerPort->SetEnabled(true);
}

void TForm1::PortsChanged() {
  // The list follows, keeping what is picked when it is still there: unlike
  // a drop-down, nobody asked for the list, so nothing picked may change.
  const std::string picked = ComboBoxUartPort->Text();
  GetCommPortList(*ComboBoxUartPort);
  ComboBoxUartPort->SetText(picked);
  LookForAwaitedPort();
}

void TForm1::TimerPortTimer() { LookForAwaitedPort(); }

void TForm1::StopAwaiting() {
  awaited_ = {};
  otherDeviceSaid_ = false;
  if (TimerPort) TimerPort->SetEnabled(false);
}

void TForm1::LookForAwaitedPort() {
  if (awaited_.path.empty()) return;
  if (PortOpen()) return StopAwaiting();  // opened by hand meanwhile
  // Under its old name first; a USB adapter may come back under another
  // (ttyUSB1 while ttyUSB0 was still held), which its identity finds.
  std::vector<std::string> candidates{awaited_.path};
  for (const std::string& p : env_.listPorts())
    if (p != awaited_.path) candidates.push_back(p);
  for (const std::string& port : candidates) {
    const platform::DeviceIdentity identity = env_.identifyPort(port);
    if (identity.device.empty()) continue;
    if (!platform::CameBack(awaited_.identity, identity)) {
      if (port == awaited_.path && !otherDeviceSaid_) {
        otherDeviceSaid_ = true;
        const CaptionRow said = PortNotSameDeviceText(port);
        Conclude(said.english, said.chinese);
      }
      continue;
    }
    // Only a port the list holds can be picked, and every later command
    // reopens the picked one.
    ComboBoxUartPort->SetText(port);
    if (ComboBoxUartPort->Text() != port) {
      GetCommPortList(*ComboBoxUartPort);
      ComboBoxUartPort->SetText(port);
      if (ComboBoxUartPort->Text() != port) return;
    }
    // A failure is no news: a device node that just appeared may not have
    // its group yet. The next change or tick tries again.
    if (!Link->OpenPort(port, SelectedBaudRate(), protocol::DialectOf(ComboBoxModelNo->Text()))) return;
    StopAwaiting();
    NoteOpened(port);
    ShowPortOpen();
    const CaptionRow said = PortBackText(port);
    Conclude(said.english, said.chinese);
    return;
  }
}

// ---------------------------------------------------------------- link

bool TForm1::QueueBytes(const std::uint8_t* data, int length) { return Link && Link->QueueBytes(data, length); }

bool TForm1::SendText(const char* text) {
  std::string_view t(text);
  if (!QueueBytes(reinterpret_cast<const std::uint8_t*>(t.data()), static_cast<int>(t.size()))) {
    // An open port refuses a text only when it would pass the pending limit;
    // that must not go unnoticed. A closed port refuses silently.
    if (PortOpen() && !Link->PortGone()) ShowMessage(CommandTooLongText().In(ChosenLanguage()));
    return false;
  }
  LogText(text, ui::clRed);
  // A sequence says itself what each of its steps waits for.
  if (ReadStep == kIdle && WriteStep == kIdle) ExpectAnswersTo(text);
  return true;
}

void TForm1::DeliverLink() {
  if (!Link) return;
  Link->Deliver([this](const link::Delivery& d) {
    if (d.kind == link::Delivery::Kind::Block) {
      LogText(VisibleText(d.bytes.data(), static_cast<std::size_t>(d.length)), ui::clBlue);
    } else if (d.kind == link::Delivery::Kind::Reply) {
      if (OnReply) OnReply(d.bytes.data(), d.length);
      ParseReply(d.bytes.data(), d.length);
    } else {
      LinkPortGone(d.loss);
    }
  });
}

// ---------------------------------------------------------------- log

void TForm1::LogText(const char* text, ui::Colour colour) { RichEdit1->Append(text, colour); }

void TForm1::LogHex(const std::uint8_t* data, int length, ui::Colour colour) {
  if (length <= 0) return;
  std::string dump = "[";
  char hex[4];
  for (int i = 0; i < length; ++i) {
    std::snprintf(hex, sizeof hex, "%02X ", data[i]);
    dump += hex;
  }
  dump.back() = ']';
  dump += "\r\n";
  LogText(dump, colour);
}

void TForm1::ButtonClearMemoClick() { RichEdit1->Clear(); }

// ---------------------------------------------------------------- busy state

void TForm1::EnterBusyState() {
  for (ui::Control* c :
       std::initializer_list<ui::Control*>{ButtonOpenPort, ButtonClearMemo, ButtonReadAllInfo, ButtonWriteAllInfo,
                                           ButtonDefaultInfo, ButtonSendCommand, ButtonFindModule}) {
    c->SetEnabled(false);
  }
}

// Does not look at the port: the buttons come back even if the port was
// closed meanwhile.
void TForm1::LeaveBusyState() {
  if (stopButton_) {
    if (const CaptionRow* row = CaptionOf(*design::IdOf(stopButton_->Name()))) stopButton_->SetText(row->In(ChosenLanguage()));
    stopButton_ = nullptr;
  }
  ButtonOpenPort->SetEnabled(true);
  ButtonClearMemo->SetEnabled(true);
  ButtonReadAllInfo->SetEnabled(ReadAllOffered());
  ButtonWriteAllInfo->SetEnabled(true);
  ButtonDefaultInfo->SetEnabled(true);
  ButtonSendCommand->SetEnabled(true);
  ButtonFindModule->SetEnabled(true);
}

// ---------------------------------------------------------------- language

Language TForm1::ChosenLanguage() const {
  return RadioButtonLanguageEnglish->Checked() ? Language::English : Language::Chinese;
}

void TForm1::ApplyLanguage() {
  Language lang;
  if (RadioButtonLanguageEnglish->Checked()) {
    lang = Language::English;
  } else if (RadioButtonLanguageChinese->Checked()) {
    lang = Language::Chinese;
  } else {
    return;
  }
  ButtonOpenPort->SetText(PortButtonCaption(PortOpen()).In(lang));
  for (const CaptionRow& row : CaptionTable()) {
    if (row.byState) continue;
    ui::Control* c = row.control ? &At(*row.control) : this;
    c->SetText(row.In(lang));
  }
  ButtonExtend->SetText(ExtendButtonCaption(Extended()).In(lang));
  if (stopButton_) stopButton_->SetText(StopButtonCaption().In(lang));
  LabelStatus->SetText(status_.In(lang));
}

// ---------------------------------------------------------------- results

void TForm1::ShowStatus(std::string english, std::string chinese) {
  status_ = CaptionRow{design::ControlId::LabelStatus, std::move(english), std::move(chinese)};
  LabelStatus->SetText(status_.In(ChosenLanguage()));
}

void TForm1::Conclude(std::string english, std::string chinese) {
  ShowStatus(std::move(english), std::move(chinese));
  // Black, beside the red of what was sent and the blue of what came: the
  // program's own word, on a line of its own.
  const std::string& text = status_.In(ChosenLanguage());
  if (RichEdit1->Length() > 0 && !RichEdit1->Text().ends_with("\n")) LogText("\r\n", ui::clBlack);
  LogText("-- " + text + "\r\n", ui::clBlack);
}

void TForm1::RadioButtonLanguageEnglishClick() { ApplyLanguage(); }

void TForm1::RadioButtonLanguageChineseClick() { ApplyLanguage(); }

}  // namespace tw::app

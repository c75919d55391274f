#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "ui/controls.h"
#include "ui/gbk.h"
#include "ui/virtual_clock.h"

using namespace tw::ui;

namespace {

// A window with two radio groups (one in a box, one on the form), a combo,
// an edit and a button, recording every event raised.
struct Fixture {
  Form form{"F", 300, 200};
  GroupBox* box = form.Make<GroupBox>("Box", nullptr, {0, 0, 100, 100});
  RadioButton* a = form.Make<RadioButton>("A", box, {}, {.checked = true});
  RadioButton* b = form.Make<RadioButton>("B", box, {});
  RadioButton* c = form.Make<RadioButton>("C", nullptr, {});
  RadioButton* d = form.Make<RadioButton>("D", nullptr, {});
  CheckBox* check = form.Make<CheckBox>("Check", box, {});
  ComboBox* combo = form.Make<ComboBox>("Combo", nullptr, {}, {.items = {"x", "y", "z"}, .itemIndex = 1});
  Edit* edit = form.Make<Edit>("Edit", nullptr, {}, {.maxLength = 4});
  Button* button = form.Make<Button>("Button", box, {});
  std::vector<std::string> events;
  std::vector<std::string> errors;

  Fixture() {
    for (CheckControl* r : std::vector<CheckControl*>{a, b, c, d, check}) {
      r->OnClick = [this, r] { events.push_back(r->Name() + ".click"); };
    }
    combo->OnChange = [this] { events.push_back("combo.change:" + combo->Text()); };
    button->OnClick = [this] { events.push_back("button.click"); };
    form.OnShowError = [this](const std::string& m) { errors.push_back(m); };
  }
};

TEST(RadioButtons, CheckingUnchecksSiblingsOfTheSameParentOnlyAndRaisesClickOnce) {
  Fixture f;
  f.c->SetChecked(true);
  f.b->SetChecked(true);
  EXPECT_FALSE(f.a->Checked());
  EXPECT_TRUE(f.b->Checked());
  EXPECT_TRUE(f.c->Checked()) << "a radio button on the form is another group";
  EXPECT_FALSE(f.check->Checked());
  EXPECT_EQ(f.events, (std::vector<std::string>{"C.click", "B.click"}));
}

TEST(RadioButtons, CheckedOneRaisesNothingAndUncheckingRaisesNothing) {
  Fixture f;
  f.a->SetChecked(true);
  f.a->UserClick();
  f.a->SetChecked(false);
  EXPECT_FALSE(f.a->Checked());
  EXPECT_FALSE(f.b->Checked());
  EXPECT_TRUE(f.events.empty());
  f.b->UserClick();
  EXPECT_EQ(f.events, (std::vector<std::string>{"B.click"}));
}

TEST(CheckBoxes, UserClickTogglesAndRaisesClick) {
  Fixture f;
  f.check->UserClick();
  f.check->UserClick();
  EXPECT_FALSE(f.check->Checked());
  EXPECT_EQ(f.events, (std::vector<std::string>{"Check.click", "Check.click"}));
}

TEST(ComboBoxes, ProgramSelectionRaisesNothingUserPickAlwaysRaisesChange) {
  Fixture f;
  EXPECT_EQ(f.combo->Text(), "y");
  f.combo->SetItemIndex(2);
  f.combo->SetText("x");
  EXPECT_EQ(f.combo->ItemIndex(), 0);
  EXPECT_TRUE(f.events.empty());
  f.combo->UserPick(0);  // the same item again
  f.combo->UserPick(2);
  EXPECT_EQ(f.events, (std::vector<std::string>{"combo.change:x", "combo.change:z"}));
}

TEST(ComboBoxes, OutOfRangeSelectionAndRefillSelectNothing) {
  struct Case {
    int index;
    int expected;
  };
  for (Case c : {Case{3, -1}, Case{-5, -1}, Case{0, 0}, Case{2, 2}}) {
    Fixture f;
    f.combo->SetItemIndex(c.index);
    EXPECT_EQ(f.combo->ItemIndex(), c.expected) << c.index;
    EXPECT_EQ(f.combo->Text(), c.expected < 0 ? "" : f.combo->Items()[c.expected]);
  }
  Fixture f;
  f.combo->SetItems({"p", "q"});
  EXPECT_EQ(f.combo->ItemIndex(), -1);
  EXPECT_EQ(f.combo->Text(), "");
  f.combo->SetText("nope");
  EXPECT_EQ(f.combo->ItemIndex(), -1);
}

TEST(ComboBoxes, HintsGoOnePerItemAndNeverChangeWhatIsPicked) {
  struct Case {
    std::vector<std::string> items, hints, expected;
  };
  const Case cases[] = {
      {{"/dev/ttyUSB0", "/dev/ttyS0"}, {"CP2102", "built-in UART"}, {"CP2102", "built-in UART"}},
      {{"/dev/ttyUSB0", "/dev/ttyS0"}, {"CP2102"}, {"CP2102", ""}},   // missing ones are empty
      {{"/dev/ttyUSB0"}, {"CP2102", "stray"}, {"CP2102"}},            // extra ones go
      {{"/dev/ttyUSB0", "/dev/ttyS0"}, {}, {"", ""}},                 // a refill without hints clears them
  };
  for (const Case& c : cases) {
    Fixture f;
    f.combo->SetItems({"old"}, {"old hint"});
    f.combo->SetItems(c.items, c.hints);
    EXPECT_EQ(f.combo->ItemHints(), c.expected);
    f.combo->UserPick(0);
    EXPECT_EQ(f.combo->Text(), c.items[0]);
  }
  Fixture f;
  EXPECT_EQ(f.combo->ItemHints(), (std::vector<std::string>{"", "", ""})) << "designed items have none";
}

TEST(Edits, TypingLimitBindsTypingOnly) {
  Fixture f;
  const std::string zhong = GbkFromUtf8("中");  // one character, two bytes
  f.edit->UserType("ab" + zhong + "cdef");
  EXPECT_EQ(f.edit->Text(), "ab" + zhong);
  f.edit->UserType("x");
  EXPECT_EQ(f.edit->Text(), "ab" + zhong);
  f.edit->SetText("a text far longer than four");
  EXPECT_EQ(f.edit->Text(), "a text far longer than four");
}

// The limit counts GBK bytes, as an 8-bit edit does: 255 Chinese characters
// must not make a 510-byte data command.
TEST(Edits, TypingLimitCountsGbkBytesAndKeepsCharactersAndLineBreaksWhole) {
  const std::string zhong = GbkFromUtf8("中");
  std::string chinese255, chinese127;
  for (int i = 0; i < 255; ++i) chinese255 += zhong;
  for (int i = 0; i < 127; ++i) chinese127 += zhong;
  struct Case {
    const char* what;
    std::string start, typed, expected;
  };
  const Case cases[] = {
      {"255 Chinese characters hold 254 bytes", "", chinese255, chinese127},
      {"the last byte left takes no double-byte character", std::string(254, 'a'), zhong + "b",
       std::string(254, 'a')},
      {"two bytes left take one", std::string(253, 'a'), zhong + zhong, std::string(253, 'a') + zhong},
      {"a line break needs both its bytes", std::string(254, 'a'), "\r\n", std::string(254, 'a')},
      // Lead bytes below 0xA1: the GBK extension.
      {"nor 丂 (81 40)", std::string(254, 'a'), GbkFromUtf8("丂"), std::string(254, 'a')},
      {"nor 們 (82 83)", std::string(253, 'a'), GbkFromUtf8("b們"), std::string(253, 'a') + "b"},
      {"nor 為 (9E E9)", std::string(251, 'a'), GbkFromUtf8("b為為"), std::string(251, 'a') + GbkFromUtf8("b為")},
      {"and fits in two", std::string(253, 'a'), "\r\nb", std::string(253, 'a') + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Form form{"F", 10, 10};
    Memo* memo = form.Make<Memo>("Memo", nullptr, {}, {.maxLength = 255});
    memo->SetText(c.start);
    memo->UserType(c.typed);
    EXPECT_EQ(memo->Text(), c.expected);
  }
}

TEST(Operability, DisabledControlsAndChildrenOfDisabledParentsIgnoreThePerson) {
  Fixture f;
  f.box->SetEnabled(false);
  f.button->UserClick();
  f.b->UserClick();
  f.button->SetEnabled(true);
  f.button->UserClick();
  EXPECT_TRUE(f.events.empty());
  EXPECT_FALSE(f.b->Checked());
  f.box->SetEnabled(true);
  f.combo->SetEnabled(false);
  f.combo->UserPick(0);
  f.edit->SetEnabled(false);
  f.edit->UserType("zz");
  EXPECT_EQ(f.combo->ItemIndex(), 1);
  EXPECT_EQ(f.edit->Text(), "");
  // The program itself still may.
  f.b->SetChecked(true);
  EXPECT_TRUE(f.b->Checked());
}

TEST(ErrorBox, ExceptionInAUserEventReachesTheBoxAndTheProgramGoesOn) {
  Fixture f;
  f.button->OnClick = [] { throw std::runtime_error("'abc' is not a valid integer value"); };
  f.button->UserClick();
  f.b->OnClick = [] { throw 42; };
  f.b->UserClick();
  EXPECT_EQ(f.errors, (std::vector<std::string>{"'abc' is not a valid integer value", ""}));
  // The checked state was set before the handler failed.
  EXPECT_TRUE(f.b->Checked());
  // A handler reached by a program change hands its error to the caller.
  f.c->OnClick = [] { throw std::runtime_error("inner"); };
  EXPECT_THROW(f.c->SetChecked(true), std::runtime_error);
  // Events still run afterwards.
  f.check->UserClick();
  EXPECT_EQ(f.events.back(), "Check.click");
}

TEST(Log, KeepsAColourPerByteAndTrimsOldestAtALineStart) {
  Fixture f;
  RichEdit* log = f.form.Make<RichEdit>("Log", nullptr, {});
  log->Append("OK\r\n", clBlue);
  log->Append("AT\r\n", clRed);
  log->Append("+", clRed);
  EXPECT_EQ(log->Text(), "OK\r\nAT\r\n+");
  EXPECT_EQ(log->ColourAt(0), clBlue);
  EXPECT_EQ(log->ColourAt(3), clBlue);
  EXPECT_EQ(log->ColourAt(4), clRed);
  EXPECT_EQ(log->Runs().size(), 2u);
  log->Clear();
  EXPECT_EQ(log->Length(), 0u);

  const std::string line(99, 'a');
  std::size_t appended = 0;
  for (int i = 0; appended <= RichEdit::kCapacity; ++i) {
    log->Append(line + "\n", i % 2 ? clRed : clBlue);
    appended += line.size() + 1;
  }
  EXPECT_LE(log->Length(), RichEdit::kCapacity);
  EXPECT_GE(log->Length(), RichEdit::kTrimTo - 100);
  EXPECT_EQ(log->Text().substr(0, 100), line + "\n") << "kept text starts at a line start";
  std::size_t total = 0;
  for (const auto& r : log->Runs()) total += r.length;
  EXPECT_EQ(total, log->Length());
  // The newest line is last and keeps its colour.
  EXPECT_EQ(log->ColourAt(log->Length() - 1), log->Runs().back().colour);
}

TEST(Timers, VirtualClockTicksRestartsAndStops) {
  Form form{"F", 10, 10};
  Timer* t = form.MakeTimer("T", 1000, false);
  Timer* fast = form.MakeTimer("Fast", 30, false);
  VirtualClock clock(form);
  std::vector<std::int64_t> ticks;
  t->OnTimer = [&] { ticks.push_back(clock.Now()); };
  int fastTicks = 0;
  fast->OnTimer = [&] {
    if (++fastTicks == 3) fast->SetEnabled(false);
  };
  t->SetEnabled(true);
  fast->SetEnabled(true);
  clock.Advance(2500);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{1000, 2000}));
  EXPECT_EQ(fastTicks, 3);
  // Disabling and enabling restarts the count from now.
  t->SetEnabled(false);
  t->SetEnabled(true);
  clock.Advance(999);
  EXPECT_EQ(ticks.size(), 2u);
  clock.Advance(1);
  EXPECT_EQ(ticks.back(), 3500);
  // A new interval restarts it too.
  t->SetInterval(200);
  clock.Advance(200);
  EXPECT_EQ(ticks.back(), 3700);
}

TEST(Timers, AnExceptionInATickGoesToTheErrorBox) {
  Form form{"F", 10, 10};
  std::vector<std::string> errors;
  form.OnShowError = [&](const std::string& m) { errors.push_back(m); };
  Timer* t = form.MakeTimer("T", 10, true);
  VirtualClock clock(form);
  t->OnTimer = [] { throw std::runtime_error("tick"); };
  clock.Advance(25);
  EXPECT_EQ(errors, (std::vector<std::string>{"tick", "tick"}));
}

TEST(Gbk, RoundTripsChineseAndMarksWhatItCannotHold) {
  EXPECT_EQ(GbkFromUtf8("中文"), "\xd6\xd0\xce\xc4");
  EXPECT_EQ(GbkFromUtf8("蓝牙"), "\xc0\xb6\xd1\xc0");
  EXPECT_EQ(Utf8FromGbk("\xd6\xd0\xce\xc4"), "中文");
  EXPECT_EQ(GbkFromUtf8("a😀b"), "a?b");
  EXPECT_EQ(Utf8FromGbk("a\xff" "b"), "a\xEF\xBF\xBD" "b");
}

}  // namespace

// The HID group's buttons, on the form with a pseudo-terminal as the module.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "pty_pair.h"
#include "ui/gbk.h"

using tw::test::AppFixture;
using tw::test::kModulePort;
using tw::test::PtyPair;

namespace {

// The hex dumps in the log, in order ("CC AA 06 00 CC BB").
std::vector<std::string> Dumps(const AppFixture& app) {
  std::vector<std::string> dumps;
  std::istringstream lines(app.form.RichEdit1->Text());
  std::string line;
  while (std::getline(lines, line)) {
    if (line.size() > 2 && line.front() == '[') dumps.push_back(line.substr(1, line.find(']') - 1));
  }
  return dumps;
}

std::string Bytes(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  unsigned v = 0;
  while (in >> std::hex >> v) bytes.push_back(static_cast<char>(v));
  return bytes;
}

std::string HexOf(const std::string& text) {
  std::string hex;
  char b[4];
  for (unsigned char c : text) {
    std::snprintf(b, sizeof b, "%02X ", c);
    hex += b;
  }
  if (!hex.empty()) hex.pop_back();
  return hex;
}

struct Open {
  AppFixture app;
  PtyPair pty{kModulePort};
  explicit Open(const char* model = "VX-60") {
    app.ports = {pty.path()};
    app.form.FormCreate();
    app.form.ComboBoxModelNo->SetText(model);
    app.form.ComboBoxModelNoChange();
    app.form.ButtonOpenPort->UserClick();
  }
};

struct FrameCase {
  const char* name;
  std::function<void(tw::app::TForm1&)> act;
  std::vector<std::string> frames;  // dumps, and the bytes the module receives
  std::vector<std::string> messages;
};

TEST(HidButtons, EachSendsItsFramesToTheModuleAndTheLog) {
  using tw::app::TForm1;
  auto mouse = [](const char* x, const char* y) {
    return [=](TForm1& f) {
      f.EditHidMouseX->SetText(x);
      f.EditHidMouseY->SetText(y);
      f.ButtonHidSendMouse->UserClick();
    };
  };
  auto text = [](std::string t) {
    return [=](TForm1& f) {
      f.MemoHidKeyboard->SetText(t);
      f.ButtonHidKeyboard->UserClick();
    };
  };
  const std::string a249(249, 'a'), b249(249, 'b'), c102(102, 'c');
  // 248 bytes, then a double-byte character that would straddle the limit.
  const std::string gbk = std::string(248, 'x') + tw::ui::GbkFromUtf8("中") + "y";
  const FrameCase cases[] = {
      {"design text", [](TForm1& f) { f.ButtonHidKeyboard->UserClick(); },
       {"CC AA 0F 00 31 32 33 34 35 36 37 38 39 CC BB"}, {}},
      {"empty text", text(""), {"CC AA 06 00 CC BB"}, {}},
      {"two lines", text("ab\r\ncd"), {"CC AA 0C 00 61 62 0D 0A 63 64 CC BB"}, {}},
      {"600 bytes in three frames", text(a249 + b249 + c102),
       {"CC AA FF 00 " + HexOf(a249) + " CC BB", "CC AA FF 00 " + HexOf(b249) + " CC BB",
        "CC AA 6C 00 " + HexOf(c102) + " CC BB"},
       {}},
      {"a double-byte character is never split", text(gbk),
       {"CC AA FE 00 " + HexOf(std::string(248, 'x')) + " CC BB", "CC AA 09 00 D6 D0 79 CC BB"}, {}},
      // Lead bytes below 0xA1: the GBK extension, where many traditional characters live.
      {"nor is 丂 (81 40)", text(std::string(248, 'x') + tw::ui::GbkFromUtf8("丂") + "y"),
       {"CC AA FE 00 " + HexOf(std::string(248, 'x')) + " CC BB", "CC AA 09 00 81 40 79 CC BB"}, {}},
      {"nor 們 (82 83)", text(std::string(248, 'x') + tw::ui::GbkFromUtf8("們") + "y"),
       {"CC AA FE 00 " + HexOf(std::string(248, 'x')) + " CC BB", "CC AA 09 00 82 83 79 CC BB"}, {}},
      {"nor 為 (9E E9)", text(std::string(248, 'x') + tw::ui::GbkFromUtf8("為") + "y"),
       {"CC AA FE 00 " + HexOf(std::string(248, 'x')) + " CC BB", "CC AA 09 00 9E E9 79 CC BB"}, {}},
      {"limits", mouse("32760", "-32760"), {"CC AA 0E 01 03 00 F8 7F 08 80 00 00 CC BB"}, {}},
      {"minus one", mouse("-1", "0"), {"CC AA 0E 01 03 00 FF FF 00 00 00 00 CC BB"}, {}},
      {"X past the limit", mouse("32761", "0"), {}, {"X Error"}},
      {"X far past it, Y too", mouse("40000", "-40000"), {}, {"X Error"}},
      {"Y past the limit", mouse("0", "-32761"), {}, {"Y Error"}},
      {"soft keyboard", [](TForm1& f) { f.ButtonHidKeyboardLayout->UserClick(); },
       {"CC AA 09 03 02 20 00 CC BB", "CC AA 09 03 02 00 00 CC BB"}, {}},
      {"left button down and up",
       [](TForm1& f) {
         f.ButtonHidMouseLeft->UserMouseDown();
         f.ButtonHidMouseLeft->UserMouseUp();
       },
       {"CC AA 0E 01 03 01 00 00 00 00 00 00 CC BB", "CC AA 0E 01 03 00 00 00 00 00 00 00 CC BB"}, {}},
      {"right button down and up",
       [](TForm1& f) {
         f.ButtonHidMouseRight->UserMouseDown();
         f.ButtonHidMouseRight->UserMouseUp();
       },
       {"CC AA 0E 01 03 02 00 00 00 00 00 00 CC BB", "CC AA 0E 01 03 00 00 00 00 00 00 00 CC BB"}, {}},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    Open o;
    ASSERT_TRUE(o.app.form.PortOpen());
    o.app.form.RichEdit1->Clear();
    c.act(o.app.form);
    EXPECT_EQ(Dumps(o.app), c.frames);
    EXPECT_EQ(o.app.messages, c.messages);
    EXPECT_TRUE(o.app.errors.empty());
    std::string wire;
    for (const std::string& f : c.frames) wire += Bytes(f);
    EXPECT_EQ(HexOf(o.pty.Receive(wire.empty() ? 1 : wire.size(), std::chrono::milliseconds(wire.empty() ? 200 : 5000))), HexOf(wire));
  }
}

TEST(HidButtons, ANumberThatIsNotOneEndsInTheErrorBoxAndSendsNothing) {
  Open o;
  o.app.form.RichEdit1->Clear();
  o.app.form.EditHidMouseX->SetText("12a");
  o.app.form.ButtonHidSendMouse->UserClick();
  EXPECT_EQ(o.app.errors, (std::vector<std::string>{"'12a' is not a valid integer value"}));
  EXPECT_TRUE(Dumps(o.app).empty());
}

TEST(HidButtons, AfterAFailedRefreshThePortAndItsHidButtonsAreClosed) {
  Open o;
  o.pty.Unplug();
  o.app.form.ButtonHidKeyboardLayout->UserClick();
  EXPECT_EQ(o.app.messages, (std::vector<std::string>{"Port Error"}));
  EXPECT_TRUE(Dumps(o.app).empty()) << "nothing of the failed action";
  EXPECT_FALSE(o.app.form.PortOpen());
  // The buttons go with the port: a frame that could go nowhere is not
  // logged as if it had been sent.
  EXPECT_FALSE(o.app.form.ButtonHidMouseRight->Enabled());
  o.app.form.ButtonHidMouseRight->UserMouseDown();
  EXPECT_TRUE(Dumps(o.app).empty());
  EXPECT_EQ(o.app.messages.size(), 1u);
}

TEST(HidButtons, ScaleMouseDeltaTruncatesTowardZeroAndClamps) {
  struct Case {
    const char* factor;
    std::int16_t delta, expected;
  };
  const Case cases[] = {
      {"0.5", 1, 0},   {"0.5", -3, -1},  {"10", -7, -70},         {"1", 5, 5},
      {"2", -3, -6},   {"0.5", 5, 2},    {"10", 32767, 32767},    {"10", -32768, -32768},
      {"9", 4000, 32767},
  };
  AppFixture app;
  app.form.FormCreate();
  for (const Case& c : cases) {
    app.form.ComboBoxMouseMultiple->SetText(c.factor);
    ASSERT_EQ(app.form.ComboBoxMouseMultiple->Text(), c.factor);
    EXPECT_EQ(app.form.ScaleMouseDelta(c.delta), c.expected) << c.factor << " x " << c.delta;
  }
}

TEST(HidButtons, TheNumberConverterWritesDecimalAndTheLow16BitsInHex) {
  struct Case {
    const char* in;
    const char* decimal;
    const char* hex;
  };
  const Case cases[] = {{"4660", "4660", "1234"}, {"-1", "-1", "FFFFFFFF"}, {"65535", "65535", "FFFFFFFF"},
                        {"70000", "70000", "1170"}, {"32768", "32768", "FFFF8000"}};
  AppFixture app;
  app.form.FormCreate();
  for (const Case& c : cases) {
    app.form.Edit1->SetText(c.in);
    app.form.Button1->UserClick();
    EXPECT_EQ(app.form.Edit2->Text(), c.decimal);
    EXPECT_EQ(app.form.Edit3->Text(), c.hex);
  }
}

}  // namespace

// Faults a user meets with real modules: the module vanishing while idle or in
// the middle of a read-all or write-all, the same device coming back (and
// another one under its name), and a burst of noise on the line. Each scenario also measures how long the window stopped
// answering: the GUI thread must never be held for long by a dead port.
#include <gtest/gtest.h>

#include <QStringDecoder>
#include <QTextDocument>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "e2e_fixture.h"
#include "qtview/log_view.h"
#include "protocol/catalogue.h"

using tw::e2e::GuiBlockMeter;
using tw::e2e::ScratchDir;
using tw::e2e::ScriptedModule;
using tw::e2e::SimModule;
using tw::e2e::Window;

namespace {

constexpr std::uint32_t kIdle = tw::app::TForm1::kIdle;

// Printed as well as recorded, so a plain run's output carries the figure.
void Report(const std::string& scenario, const GuiBlockMeter& meter) {
  const std::string key = "longest_gui_block_ms_" + scenario;
  ::testing::Test::RecordProperty(key, std::to_string(meter.LongestMs()));
  ::testing::Test::RecordProperty(key + "_wall", std::to_string(meter.LongestWallMs()));
  std::printf("[ figure   ] %s: longest GUI block %.1f ms (%.1f ms on the wall clock), bound %.0f ms\n",
              scenario.c_str(), meter.LongestMs(), meter.LongestWallMs(), GuiBlockMeter::BoundMs());
  std::fflush(stdout);
  EXPECT_LE(meter.LongestMs(), GuiBlockMeter::BoundMs()) << scenario;
}

const tw::protocol::ModelInfo& Model(const std::string& name) {
  const tw::protocol::ModelInfo* m = tw::protocol::FindModel(name);
  if (!m) throw std::runtime_error("no model " + name);
  return *m;
}

bool Crlf(const std::string& model) { return Model(model).dialect == tw::link::Dialect::Crlf; }

// ------------------------------------------------------------ the module vanishes

enum class Sequence { None, ReadAll, WriteAll };
enum class Vanish { KillSimulator, CloseDeviceEnd };

struct VanishCase {
  const char* name;
  Sequence sequence;
  Vanish how;
  const char* model;
  // The simulator's starting settings (KillSimulator only).
  std::string state;
  // Typed into the form before the sequence: edit -> text.
  std::vector<std::pair<const char*, QString>> typed;
  // Played by hand (CloseDeviceEnd only): the answer to each command, in order.
  std::vector<std::string> answers;
  // The module vanishes once the sequence has sent this step (none: idle).
  std::uint32_t atStep;
  // What must survive: the form's edits (edit -> text) ...
  std::vector<std::pair<const char*, QString>> formKeeps;
  // ... and what the module got: simulator settings ("key=value") or, played
  // by hand, the exact bytes of each command it received.
  std::vector<std::string> moduleGot;
};

void PrintTo(const VanishCase& c, std::ostream* os) { *os << c.name; }

std::vector<VanishCase> VanishCases() {
  return {
      {"IdleSimulatorKilled", Sequence::None, Vanish::KillSimulator, "VX-15", "name=Idle15\n", {}, {}, 0, {}, {}},
      {"IdleDeviceEndClosed", Sequence::None, Vanish::CloseDeviceEnd, "QM-32D", "", {}, {}, 0, {}, {}},
      {"ReadAllSimulatorKilled", Sequence::ReadAll, Vanish::KillSimulator, "QM-31D",
       "name=Vanish31D\npin=1357\n", {}, {}, 5,
       {{"EditDeviceName", "Vanish31D"}, {"EditPinCode", "1357"}}, {}},
      {"ReadAllDeviceEndClosed", Sequence::ReadAll, Vanish::CloseDeviceEnd, "QM-32D", "", {},
       {"+NAME:Hand32", "+ADDR:1234:56:abcdef", "HAND-V9", "+PIN:9753"}, 5,
       {{"EditDeviceName", "Hand32"}, {"EditApplicationVersion", "HAND-V9"}, {"EditPinCode", "9753"}}, {}},
      {"WriteAllSimulatorKilled", Sequence::WriteAll, Vanish::KillSimulator, "QM-32D", "",
       {{"EditDeviceName", "Gone32"}, {"EditPinCode", "2580"}}, {}, 3,
       {{"EditDeviceName", "Gone32"}, {"EditPinCode", "2580"}}, {"name=Gone32", "pin=2580"}},
      {"WriteAllDeviceEndClosed", Sequence::WriteAll, Vanish::CloseDeviceEnd, "QM-31D", "",
       {{"EditDeviceName", "Gone31"}, {"EditPinCode", "1470"}}, {"OK\r\n", "OK\r\n"}, 3,
       {{"EditDeviceName", "Gone31"}, {"EditPinCode", "1470"}}, {"AT+NAME=Gone31\r\n", "AT+PSWD=1470\r\n"}},
  };
}

std::uint32_t Step(const Window& w, Sequence s) { return s == Sequence::ReadAll ? w.form.ReadStep : w.form.WriteStep; }

// The command the sequence queues last: found in the log after the module
// went, it means the list ran on into a closed port.
std::string LastCommand(const std::string& model, Sequence s) {
  const tw::protocol::ModelInfo& m = Model(model);
  if (s == Sequence::ReadAll) return m.readList.back();
  return m.writeList.back().pieces.front().text;
}

// Answers each command of the sequence as it arrives, until the sequence has
// sent `atStep`. A CRLF command is whole at its line end; a bare query is
// whole when it is the one the step sends. Returns every byte received.
std::string PlayByHand(Window& w, ScriptedModule& m, const VanishCase& c) {
  std::string all, command;
  std::size_t next = 0;
  const bool crlf = Crlf(c.model);
  const bool reached = w.WaitFor(
      [&] {
        std::string got = m.Take();
        all += got;
        command += got;
        const std::uint32_t step = Step(w, c.sequence);
        if (next < c.answers.size() && step == next + 1) {
          const bool whole = crlf ? command.ends_with("\r\n") : command == Model(c.model).readList[next];
          if (whole) {
            EXPECT_TRUE(m.Send(c.answers[next], 5));
            command.clear();
            ++next;
          }
        }
        return next == c.answers.size() && step >= c.atStep;
      },
      30);
  EXPECT_TRUE(reached) << "the sequence did not get to step " << c.atStep;
  return all;
}

class ModuleVanishes : public ::testing::TestWithParam<VanishCase> {};

// The port's state is the truth: once the module is gone the window shows
// the port closed and says which went and why, within a second, whether a
// sequence runs or not; a sequence ends there. When the same module is back
// under the name, the window opens it again and says so.
TEST_P(ModuleVanishes, WindowShowsThePortClosedAndReopensItWhenBack) {
  const VanishCase& c = GetParam();
  const ScratchDir scratch;
  std::unique_ptr<SimModule> sim;
  std::unique_ptr<ScriptedModule> hand;
  if (c.how == Vanish::KillSimulator) {
    // As slow as a real module: at memory speed the rest of the sequence
    // would be over before the kill lands.
    sim = std::make_unique<SimModule>(c.model, std::vector<std::string>{"--latency", "50"}, c.state);
  } else {
    // A name of its own: the test's parallel cases share the directory, and
    // a window awaiting its module must find no other under the name.
    hand = std::make_unique<ScriptedModule>(std::string("by-hand-") + c.name);
  }
  const std::string port = sim ? sim->Port() : hand->Port();

  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxModelNo", c.model);
  w.Pick("ComboBoxUartPort", QString::fromStdString(port));
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  for (const auto& [edit, text] : c.typed) w.Type(edit, text);

  GuiBlockMeter meter;
  std::string received;
  if (c.sequence != Sequence::None) {
    w.Click(c.sequence == Sequence::ReadAll ? "ButtonReadAllInfo" : "ButtonWriteAllInfo");
    ASSERT_NE(Step(w, c.sequence), kIdle);
    if (sim) {
      ASSERT_TRUE(w.WaitFor([&] { return Step(w, c.sequence) >= c.atStep; }, 30));
    } else {
      received = PlayByHand(w, *hand, c);
    }
  } else {
    w.Settle(200);
  }
  QElapsedTimer sinceVanished;
  meter.Exclude([&] {
    if (sim) sim->Kill();
    if (hand) hand->Unplug();
  });
  sinceVanished.start();
  if (c.sequence != Sequence::None) {
    ASSERT_NE(Step(w, c.sequence), kIdle) << "the sequence ended before the module vanished";
  }

  ASSERT_TRUE(w.WaitFor([&] { return w.Text("ButtonOpenPort") == "Open"; }, 5)) << "the window still shows the port open";
  EXPECT_LT(sinceVanished.elapsed(), 1000) << "the window took that long to notice";
  EXPECT_FALSE(w.form.PortOpen());
  const QString status = w.Text("LabelStatus");
  EXPECT_TRUE(status.contains(QString::fromStdString(port)) && status.contains("went away")) << status.toStdString();
  EXPECT_TRUE(w.LogShown().endsWith("-- " + status + "\n")) << "the log does not end with the result";
  EXPECT_EQ(w.form.ReadStep, kIdle) << "the read-all runs on into a closed port";
  EXPECT_EQ(w.form.WriteStep, kIdle) << "the write-all runs on into a closed port";
  EXPECT_TRUE(w.Widget("ButtonOpenPort")->isEnabled());
  for (const char* needsPort : {"ButtonReadAllInfo", "ButtonWriteAllInfo", "ButtonSendCommand"})
    EXPECT_FALSE(w.Widget(needsPort)->isEnabled()) << needsPort << " offered with the port closed";
  // A while later still nothing was sent as if the port were open: the log
  // gains at most the window's own lines (a link that leads to another
  // program's terminal now is said to be another device).
  // A killed simulator's link stays; the terminal number it leads to, free
  // once the window has let go of it, goes to another program at once, as the
  // kernel soon gives it out again.
  std::unique_ptr<tw::e2e::TerminalOfAnotherProgram> other;
  if (sim) meter.Exclude([&] { other = std::make_unique<tw::e2e::TerminalOfAnotherProgram>(port); });
  const std::string logNow = w.form.RichEdit1->Text();
  w.Settle(1500);
  EXPECT_FALSE(w.form.PortOpen()) << "opened what the old link leads to now";
  std::istringstream later(w.form.RichEdit1->Text().substr(logNow.size()));
  for (std::string line; std::getline(later, line);) EXPECT_TRUE(line.starts_with("-- ")) << "sent: " << line;
  if (c.sequence != Sequence::None) {
    EXPECT_EQ(logNow.find(LastCommand(c.model, c.sequence)), std::string::npos) << "the list ran on to its end";
  }
  EXPECT_TRUE(w.messages.empty()) << "a box for what the status line says";
  EXPECT_TRUE(w.errors.empty());
  Report(std::string("vanish_") + c.name, meter);

  // Nothing was lost: what the module answered is in the form, what it
  // acknowledged is in the module, and the form still holds what was typed.
  for (const auto& [edit, text] : c.formKeeps) EXPECT_EQ(w.Text(edit), text) << edit;
  for (const std::string& got : c.moduleGot) {
    if (sim) {
      const auto eq = got.find('=');
      const auto state = sim->State();
      EXPECT_EQ(state.count(got.substr(0, eq)) ? state.at(got.substr(0, eq)) : "<missing>", got.substr(eq + 1));
    } else {
      EXPECT_NE(received.find(got), std::string::npos) << got << " not received whole";
    }
  }

  // The module comes back under the same name: the window opens it again
  // by itself and says so.
  meter.Restart();
  if (sim) {
    sim->Restart();
  } else {
    sim = std::make_unique<SimModule>(c.model, std::vector<std::string>{"--link", port}, "name=Returned\n");
  }
  ASSERT_EQ(sim->Port(), port);
  ASSERT_TRUE(w.WaitFor([&] { return w.form.PortOpen(); }, 10)) << "not reopened: " << w.Text("LabelStatus").toStdString();
  EXPECT_EQ(w.Text("ButtonOpenPort"), "Close");
  EXPECT_EQ(w.Text("ComboBoxUartPort").toStdString(), port);
  EXPECT_TRUE(w.Text("LabelStatus").contains("is back")) << w.Text("LabelStatus").toStdString();
  EXPECT_TRUE(w.Widget("ButtonSendCommand")->isEnabled());
  w.Type("EditDeviceName", "");
  w.Click("ButtonReadAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.ReadStep == kIdle; }, 60));
  EXPECT_EQ(w.Text("EditDeviceName").toStdString(), sim->State().at("name"));
  EXPECT_FALSE(w.Text("EditDeviceName").isEmpty());
  EXPECT_TRUE(w.messages.empty());
  Report(std::string("return_") + c.name, meter);
}

INSTANTIATE_TEST_SUITE_P(Fault, ModuleVanishes, ::testing::ValuesIn(VanishCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A name that comes back on another device is not the module that went: the
// window says so and leaves it closed, and still opens the module itself
// when that is back under the name.
TEST(Fault, AnotherDeviceUnderTheOldNameIsNotOpened) {
  const ScratchDir scratch;
  auto hand = std::make_unique<ScriptedModule>("by-hand-then-another");
  const std::string port = hand->Port();
  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxModelNo", "QM-31D");
  w.Pick("ComboBoxUartPort", QString::fromStdString(port));
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  hand->Unplug();
  ASSERT_TRUE(w.WaitFor([&] { return w.Text("ButtonOpenPort") == "Open"; }, 5));

  // A character device, but no terminal at all: what a stale link pointing
  // at whatever took the number looks like. The port code would open it.
  std::filesystem::create_symlink("/dev/null", port);
  ASSERT_TRUE(w.WaitFor([&] { return w.Text("LabelStatus").contains("another device"); }, 5))
      << w.Text("LabelStatus").toStdString();
  w.Settle(1500);  // past the once-a-second look
  EXPECT_FALSE(w.form.PortOpen());
  EXPECT_EQ(w.Text("ButtonOpenPort"), "Open");
  EXPECT_TRUE(w.messages.empty());

  std::filesystem::remove(port);
  SimModule sim("QM-31D", {"--link", port}, "name=Itself\n");
  ASSERT_TRUE(w.WaitFor([&] { return w.form.PortOpen(); }, 10)) << w.Text("LabelStatus").toStdString();
  EXPECT_TRUE(w.Text("LabelStatus").contains("is back"));
}

// ------------------------------------------------------------ a burst of noise

constexpr std::size_t kNoiseBytes = 100 * 1024;
// A process that grows by more than this has kept the noise somewhere it
// should not: the log holds it only up to its bound.
constexpr long kGrowthLimit = 50L << 20;

// Bytes of any value but the line ends and '+' (with which a reply keyword
// could start by chance), zero bytes and other control bytes among them. No
// two control bytes are neighbours: the log writes a run of them as one
// group ("[00 1B]"), and where the port's reads cut a run is chance.
bool Hidden(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u < 0x20 && c != '\t' && c != '\r' && c != '\n') || u == 0x7F;
}

std::string Noise() {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string noise;
  while (noise.size() < kNoiseBytes) {
    const char b = static_cast<char>(byte(random));
    if (b == '\r' || b == '\n' || b == '+') continue;
    if (Hidden(b) && !noise.empty() && Hidden(noise.back())) continue;
    noise += b;
  }
  return noise;
}

// The noise as the log keeps it: each control byte as the HEX view shows it.
std::string Visible(const std::string& noise) {
  std::string out;
  for (char c : noise) {
    if (!Hidden(c)) {
      out += c;
      continue;
    }
    char hex[5];
    std::snprintf(hex, sizeof hex, "[%02X]", static_cast<unsigned char>(c));
    out += hex;
  }
  return out;
}

// What the log view shows, without the breaks it adds to long lines.
QString ShownWithoutBreaks(tw::qt::LogView* view) {
  QString raw = view->Text();
  raw.remove(QLatin1Char('\n'));
  return raw;
}

class NoiseBurst : public ::testing::TestWithParam<const char*> {};

TEST_P(NoiseBurst, IsLoggedWithinBoundsAndTheNextReplyIsParsed) {
  const std::string model = GetParam();
  const bool crlf = Crlf(model);
  const ScratchDir scratch;
  ScriptedModule m("noisy");
  Window w(scratch.path + "/settings");
  w.Pick("ComboBoxModelNo", QString::fromStdString(model));
  w.Pick("ComboBoxUartPort", QString::fromStdString(m.Port()));
  w.Click("ButtonOpenPort");
  ASSERT_TRUE(w.form.PortOpen());
  auto* view = w.Widget<tw::qt::LogView>("RichEdit1");

  const std::string noise = Noise();
  const std::string logged = Visible(noise);
  ASSERT_NE(noise.find('\0'), std::string::npos);
  const long residentBefore = tw::e2e::ResidentBytes();
  GuiBlockMeter meter;
  bool sent = false;
  std::thread sender([&] { sent = m.Send(noise, 60); });
  const bool arrived = w.WaitFor([&] { return w.form.RichEdit1->Length() >= logged.size(); }, 60);
  sender.join();
  ASSERT_TRUE(sent);
  ASSERT_TRUE(arrived) << "logged " << w.form.RichEdit1->Length() << " of " << logged.size();
  ASSERT_TRUE(w.WaitFor([&] { return !view->HasPending(); }, 30));
  Report("noise_" + model, meter);
  const long growth = tw::e2e::ResidentBytes() - residentBefore;

  // The log shows every byte, in the order received, and nothing else; a
  // zero byte ends nothing.
  EXPECT_TRUE(w.form.RichEdit1->Text() == logged) << "the log holds " << w.form.RichEdit1->Length() << " bytes";
  const QString decoded = QStringDecoder("GBK").decode(QByteArray::fromStdString(logged));
  EXPECT_TRUE(ShownWithoutBreaks(view) == decoded) << "the view shows " << ShownWithoutBreaks(view).size()
                                                   << " characters of " << decoded.size();
  EXPECT_LE(w.form.RichEdit1->Length(), tw::ui::RichEdit::kCapacity);
  EXPECT_LE(view->CharacterCount(), tw::qt::LogView::kMaxChars);
  if (!tw::e2e::AddressSanitized()) {
    EXPECT_LT(growth, kGrowthLimit);
  }
  ::testing::Test::RecordProperty("resident_growth_bytes", std::to_string(growth));
  std::printf("[ figure   ] %s noise: resident growth %ld KB, log %zu bytes, view %lld characters\n", model.c_str(),
              growth / 1024, w.form.RichEdit1->Length(), static_cast<long long>(view->CharacterCount()));
  std::fflush(stdout);

  // The module then answers a real query, and the form takes the answer.
  meter.Restart();
  w.Click("ButtonReadAllInfo");
  const std::string query = Model(model).readList[0];
  std::string got;
  ASSERT_TRUE(w.WaitFor([&] {
    got += m.Take();
    return got.ends_with(query);
  }, 10)) << "received: " << got;
  ASSERT_TRUE(m.Send(std::string("+NAME:AfterNoise") + (crlf ? "\r\n" : ""), 5));
  EXPECT_TRUE(w.WaitFor([&] { return w.Text("EditDeviceName") == "AfterNoise"; }, 10))
      << "the reply after the noise was not parsed; the name shows " << w.Text("EditDeviceName").toStdString();
  EXPECT_TRUE(w.form.ReadStep >= 2 && w.form.ReadStep != kIdle) << "the reply did not move the read-all on";
  Report("reply_after_noise_" + model, meter);
  EXPECT_TRUE(w.errors.empty());
  EXPECT_TRUE(w.messages.empty());
}

INSTANTIATE_TEST_SUITE_P(Fault, NoiseBurst, ::testing::Values("QM-31D", "QM-32D"), [](const auto& info) {
  std::string name = info.param;
  std::erase(name, '-');
  return name;
});

}  // namespace

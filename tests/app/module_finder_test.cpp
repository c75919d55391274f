// The module finder on the form's port: the test plays the module on the
// pty and moves the form's clock, so every wait is the finder's own timer.
#include "app/module_finder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "form_on_pty.h"

namespace {

using tw::app::FinderProgress;
using tw::app::FinderResult;
using tw::test::FormOnPty;
using Strings = std::vector<std::string>;

const std::string kBareName = "AT+NAME?";
const std::string kCrlfName = "\r\nAT+NAME?\r\n";

// One question the module hears, and what it says back: nothing for a
// module that stays silent until the wait is up.
struct Exchange {
  std::string question;
  std::string reply;
};

class FinderRun {
 public:
  explicit FinderRun(const char* model = "VX-60") : b_(model) {}

  tw::app::TForm1& Form() { return b_.app.form; }

  void Start(std::vector<int> rates) {
    Form().Finder().Start(
        std::move(rates), [this](const FinderProgress& p) { progress.push_back(p); },
        [this](const FinderResult& r) {
          EXPECT_FALSE(result) << "done said twice";
          result = r;
        });
  }

  // The module hears `e.question` and answers it, or lets `silence` pass.
  void Play(const Exchange& e, int silence) {
    ASSERT_EQ(b_.Received(e.question.size()), e.question);
    if (e.reply.empty()) {
      b_.clock->Advance(silence - 1);
      // Nothing moves before the wait is up.
      EXPECT_EQ(b_.Received(0), "") << "after " << e.question;
      b_.clock->Advance(1);
      return;
    }
    b_.Answer(e.reply);
    b_.clock->Advance(1);
  }

  std::vector<std::string> Models() const {
    std::vector<std::string> names;
    for (const auto* m : result->models) names.emplace_back(m->name);
    return names;
  }

  std::vector<FinderProgress> progress;
  std::optional<FinderResult> result;

 private:
  FormOnPty b_;
};

TEST(ModuleFinder, AsksBareThenCrlfAtEachRateAndStopsAtTheFirstAnswer) {
  FinderRun run;
  run.Start({9600, 38400, 57600});
  run.Play({kBareName, ""}, tw::app::kBareAnswerWaitMs);
  run.Play({kCrlfName, ""}, tw::app::kCrlfAnswerWaitMs);
  run.Play({kBareName, ""}, tw::app::kBareAnswerWaitMs);
  run.Play({kCrlfName, "+NAME:Found\r\nOK\r\n"}, 0);
  run.Play({"AT+MBIND?\r\n", "ERROR\r\n"}, 0);
  run.Play({"AT+HIDKEY1?\r\n", "ERROR\r\n"}, 0);
  run.Play({"AT+LESADVUUID?\r\n", "+LESADVUUID:FFE0\r\nOK\r\n"}, 0);
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->baud, 38400);
  EXPECT_EQ(run.Models(), (Strings{"QM-31D", "RZT-70"}));
  EXPECT_FALSE(run.result->stopped);
  EXPECT_EQ(run.result->error, "");
  // The form is left at the rate and the first candidate, the model's layout applied.
  EXPECT_EQ(run.Form().ComboBoxBaudrate->Text(), "38400");
  EXPECT_EQ(run.Form().ComboBoxModelNo->Text(), "QM-31D");
  EXPECT_FALSE(run.Form().ButtonReadHidKeyCommand->Enabled());
  // Each rate once, in order, as it is begun.
  std::vector<std::pair<int, unsigned>> rates;
  for (const FinderProgress& p : run.progress) {
    EXPECT_EQ(p.total, 3u);
    if (p.said.empty()) rates.emplace_back(p.baud, p.number);
  }
  EXPECT_EQ(rates, (std::vector<std::pair<int, unsigned>>{{9600, 1}, {38400, 2}}));
}

struct NarrowCase {
  const char* name;
  std::vector<Exchange> talk;  // after the name question was answered
  Strings models;
};

void PrintTo(const NarrowCase& c, std::ostream* os) { *os << c.name; }

class ModuleFinderNarrows : public testing::TestWithParam<NarrowCase> {};

// At one rate, so every silence waits the one-rate time.
TEST_P(ModuleFinderNarrows, OnlyAnswersAndRefusalsRuleModelsOut) {
  const NarrowCase& c = GetParam();
  FinderRun run;
  run.Start({9600});
  const bool bare = c.talk.front().question.find("\r\n") == std::string::npos;
  run.Play({kBareName, bare ? "+NAME:Bare" : ""}, tw::app::kOneRateAnswerWaitMs);
  if (!bare) run.Play({kCrlfName, "+NAME:Crlf\r\nOK\r\n"}, 0);
  for (const Exchange& e : c.talk) run.Play(e, tw::app::kOneRateAnswerWaitMs);
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->baud, 9600);
  EXPECT_EQ(run.Models(), c.models);
}

INSTANTIATE_TEST_SUITE_P(
    ModuleFinder, ModuleFinderNarrows,
    testing::Values(
        NarrowCase{"MultiSppBinds", {{"AT+MBIND?\r\n", "+MBIND1:0000:00:000000\r\n"}}, {"VX-15"}},
        NarrowCase{"PioSlots", {{"AT+MBIND?\r\n", "ERROR\r\n"}, {"AT+HIDKEY1?\r\n", "+HIDKEY1:\r\nOK\r\n"}}, {"VX-60"}},
        NarrowCase{"BleOnly",
                   {{"AT+MBIND?\r\n", "ERROR\r\n"},
                    {"AT+HIDKEY1?\r\n", "ERROR\r\n"},
                    {"AT+LESADVUUID?\r\n", "+LESADVUUID:FFE0\r\n"}},
                   {"QM-31D", "RZT-70"}},
        NarrowCase{
            "NoneOfThem",
            {{"AT+MBIND?\r\n", "ERROR\r\n"}, {"AT+HIDKEY1?\r\n", "ERROR\r\n"}, {"AT+LESADVUUID?\r\n", "ERROR\r\n"}},
            {"QM-31"}},
        // A lost answer rules nothing out: VX-15 stays beside QM-31.
        NarrowCase{"SilenceKeepsTheCandidates",
                   {{"AT+MBIND?\r\n", ""}, {"AT+HIDKEY1?\r\n", "ERROR\r\n"}, {"AT+LESADVUUID?\r\n", "ERROR\r\n"}},
                   {"QM-31", "VX-15"}},
        NarrowCase{"BareWithoutBle", {{"AT+LESADVUUID?", "NOT SUPPORT"}}, {"QM-32"}},
        NarrowCase{"BareWithBle", {{"AT+LESADVUUID?", "+LESADVUUID:FFE0"}}, {"QM-32D"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleFinder, NothingAnsweringPutsTheFormBackAsItWas) {
  FinderRun run;
  auto& f = run.Form();
  f.MemoCommand->SetText("41 54");
  f.CheckBoxCommandHex->SetChecked(true);
  run.Start({9600, 19200});
  for (int i = 0; i < 2; ++i) {
    run.Play({kBareName, ""}, tw::app::kBareAnswerWaitMs);
    run.Play({kCrlfName, ""}, tw::app::kCrlfAnswerWaitMs);
  }
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->baud, 0);
  EXPECT_TRUE(run.result->models.empty());
  EXPECT_FALSE(run.result->stopped);
  EXPECT_EQ(f.ComboBoxModelNo->Text(), "VX-60");
  EXPECT_EQ(f.ComboBoxBaudrate->Text(), "9600");
  EXPECT_EQ(f.MemoCommand->Text(), "41 54");
  EXPECT_TRUE(f.CheckBoxCommandHex->Checked());
  EXPECT_TRUE(f.PortOpen());
  EXPECT_FALSE(f.TimerFind->Enabled());
}

TEST(ModuleFinder, StopEndsItAtOnceAndSaysSo) {
  FinderRun run;
  auto& f = run.Form();
  run.Start({});
  EXPECT_TRUE(f.Finder().Running());
  f.Finder().Stop();
  ASSERT_TRUE(run.result);
  EXPECT_TRUE(run.result->stopped);
  EXPECT_EQ(run.result->baud, 0);
  EXPECT_FALSE(f.Finder().Running());
  EXPECT_FALSE(f.TimerFind->Enabled());
  EXPECT_EQ(f.ComboBoxModelNo->Text(), "VX-60");
  // Nothing more goes out once it stopped, however long the clock runs.
  // (The bare question went out before the stop.)
  run.Play({kBareName, ""}, tw::app::kBareAnswerWaitMs + tw::app::kCrlfAnswerWaitMs);
}

TEST(ModuleFinder, AClosedPortIsAnErrorAndNothingIsSent) {
  FinderRun run;
  run.Form().ButtonOpenPort->UserClick();  // closes it
  ASSERT_FALSE(run.Form().PortOpen());
  run.Start({9600});
  ASSERT_TRUE(run.result);
  EXPECT_EQ(run.result->error, "the port is not open");
  EXPECT_EQ(run.result->baud, 0);
}

}  // namespace

// "Find Module…" in the real X11 window, against a simulated module that
// listens at another rate than the window's: what a new user meets first.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <string>

#include "e2e_fixture.h"

using tw::e2e::ScratchDir;
using tw::e2e::SimModule;
using tw::e2e::Window;

namespace {

std::string Status(const Window& w) { return w.Widget<QLabel>("LabelStatus")->text().toStdString(); }
QString Selected(const Window& w, const char* combo) { return w.Widget<QComboBox>(combo)->currentText(); }

bool Idle(Window& w) { return !w.form.Outcome().Running() && !w.form.Finder().Running(); }

TEST(FindModule, ANoAnswerReadOffersItAndItSetsTheRateAndModelThatReadAllThenFills) {
  const ScratchDir scratch;
  SimModule sim("QM-32D", {"--baud", "38400"}, "name=Found\npin=4321\n");
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "QM-31");  // a short read list: its unanswered run is 14 time-outs
  ASSERT_EQ(Selected(w, "ComboBoxBaudrate"), "9600");

  w.Click("ButtonReadAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return Idle(w); }, 60));
  EXPECT_EQ(Status(w), "No answer at 9600 Bd: the module may listen at another rate; Find Module… looks for it.");
  auto* find = w.Widget<QPushButton>("ButtonFindModule");
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(find->text(), QString::fromUtf8("Find Module…"));
  EXPECT_TRUE(find->isEnabled());

  w.Click("ButtonFindModule");
  // While it runs its button reads "Stop", and the status line says which rate it tries.
  EXPECT_EQ(find->text(), "Stop");
  ASSERT_TRUE(w.WaitFor([&] { return Status(w).starts_with("Finding the module: trying 115200 Bd, 2 of 14"); }, 10))
      << Status(w);
  EXPECT_FALSE(w.Widget("ButtonReadAllInfo")->isEnabled());
  ASSERT_TRUE(w.WaitFor([&] { return Idle(w); }, 20));
  const std::string found = "Found a QM-32D at 38400 Bd: the rate and the model are set; Read All reads it.";
  EXPECT_EQ(Status(w), found);
  EXPECT_TRUE(w.LogHasLine(QString::fromStdString("-- " + found), qRgb(0, 0, 0))) << w.LogShown().toStdString();
  EXPECT_EQ(find->text(), QString::fromUtf8("Find Module…"));
  EXPECT_EQ(Selected(w, "ComboBoxBaudrate"), "38400");
  EXPECT_EQ(Selected(w, "ComboBoxModelNo"), "QM-32D");
  EXPECT_TRUE(w.form.PortOpen());
  // Questions only: nothing was set on the module.
  EXPECT_EQ(sim.State().at("name"), "Found");

  w.Click("ButtonReadAllInfo");
  ASSERT_TRUE(w.WaitFor([&] { return Idle(w); }, 60));
  EXPECT_EQ(Status(w), "Read 15 of 15 settings.");
  EXPECT_EQ(w.Text("EditDeviceName"), "Found");
  EXPECT_EQ(w.Text("EditPinCode"), "4321");
}

TEST(FindModule, ModelsThatAnswerAlikeAreNamedAndTheFirstIsSet) {
  const ScratchDir scratch;
  SimModule sim("RZT-70", {"--baud", "38400"});
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "VX-15");
  w.Click("ButtonFindModule");
  ASSERT_TRUE(w.WaitFor([&] { return Idle(w); }, 20));
  const std::string found =
      "Found a module at 38400 Bd that answers as QM-31D or RZT-70 alike: QM-31D is set; pick another of them under "
      "Model Number if the module is one.";
  EXPECT_EQ(Status(w), found);
  EXPECT_EQ(Selected(w, "ComboBoxBaudrate"), "38400");
  EXPECT_EQ(Selected(w, "ComboBoxModelNo"), "QM-31D");
  w.Click("RadioButtonLanguageChinese");
  EXPECT_EQ(Status(w),
            "在 38400 波特率下找到模块，其应答与 QM-31D 或 RZT-70 相同：已设置 "
            "QM-31D；如模块是其中另一种，请在“模块型号”中选择。");
  EXPECT_EQ(w.Widget<QPushButton>("ButtonFindModule")->text(), QString::fromUtf8("查找模块…"));
}

TEST(FindModule, StopEndsItWithTheSelectionsAsTheyWere) {
  const ScratchDir scratch;
  SimModule sim("QM-31D", {"--silent"});
  Window w(scratch.path + "/settings");
  w.OpenOn(sim, "VX-60");
  w.Click("ButtonFindModule");
  ASSERT_TRUE(w.WaitFor([&] { return Status(w).starts_with("Finding the module: trying 38400 Bd, 3 of 14"); }, 10))
      << Status(w);
  w.Click("ButtonFindModule");
  EXPECT_FALSE(w.form.Finder().Running());
  EXPECT_EQ(Status(w), "Find Module stopped; the rate and the model are as they were.");
  EXPECT_EQ(Selected(w, "ComboBoxBaudrate"), "9600");
  EXPECT_EQ(Selected(w, "ComboBoxModelNo"), "VX-60");
  EXPECT_EQ(w.Widget<QPushButton>("ButtonFindModule")->text(), QString::fromUtf8("Find Module…"));
  for (const char* b : {"ButtonReadAllInfo", "ButtonWriteAllInfo", "ButtonOpenPort", "ButtonSendCommand"}) {
    EXPECT_TRUE(w.Widget(b)->isEnabled()) << b;
  }
}

}  // namespace

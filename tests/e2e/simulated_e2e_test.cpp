// Tarnwick started with --simulate: the window with a module played in
// process, and no port, pseudo-terminal or simulator process anywhere.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <string>

#include "e2e_fixture.h"

using tw::e2e::ScratchDir;
using tw::e2e::Window;

namespace {

void RunToEnd(Window& w, const char* button) {
  w.Click(button);
  ASSERT_TRUE(w.WaitFor([&] { return !w.form.Outcome().Running(); }, 60));
}

std::string Status(const Window& w) { return w.Widget<QLabel>("LabelStatus")->text().toStdString(); }

// A model of each dialect: the bare one's answers end only where the line rests.
struct Played {
  const char* model;
  const char* address;
  const char* version;
  const char* versionQuery;  // as the log shows it, in red
  const char* read;          // the status after a whole read
};

const Played kPlayed[] = {
    {"QM-31D", "1234:56:a31d00", "QM31D-V2.3", "AT+VERSION?", "Read 21 of 21 settings."},
    {"QM-32D", "1234:56:a32d00", "QM32D-V1.4", "AT+VERSION", "Read 15 of 15 settings."},
};

TEST(Simulated, ReadAllFillsTheFormAndWriteAllChangesTheModuleWithoutAnyPort) {
  for (const Played& p : kPlayed) {
    SCOPED_TRACE(p.model);
    const ScratchDir scratch;
    // Another model and no port, kept from the run before.
    {
      Window before(scratch.path + "/settings");
      before.Pick("ComboBoxModelNo", "VX-15");
    }
    Window w(scratch.path + "/settings", nullptr, p.model);
    const QString port = QString("Simulated ") + p.model;
    // Picked for the person, over what the settings held.
    EXPECT_EQ(w.Text("ComboBoxUartPort"), port);
    EXPECT_EQ(w.Widget<QComboBox>("ComboBoxUartPort")->itemText(0), port);
    EXPECT_EQ(w.Text("ComboBoxModelNo"), p.model);
    // What only the module can say: nothing the form's defaults hold.
    ASSERT_NE(w.Text("EditBluetoothAddress"), p.address);
    ASSERT_NE(w.Text("EditApplicationVersion"), p.version);

    w.Click("ButtonOpenPort");
    ASSERT_TRUE(w.form.PortOpen()) << (w.messages.empty() ? "" : w.messages.front());
    RunToEnd(w, "ButtonReadAllInfo");
    EXPECT_EQ(Status(w), p.read);
    EXPECT_EQ(w.Text("EditDeviceName"), p.model);
    EXPECT_EQ(w.Text("EditBluetoothAddress"), p.address);
    EXPECT_EQ(w.Text("EditApplicationVersion"), p.version);
    EXPECT_EQ(w.Text("EditPinCode"), "0386");
    EXPECT_TRUE(w.LogHasLine(p.versionQuery, qRgb(255, 0, 0)));

    w.Type("EditDeviceName", "Bench");
    w.Type("EditPinCode", "97531");
    RunToEnd(w, "ButtonWriteAllInfo");
    EXPECT_EQ(Status(w).rfind("Wrote ", 0), 0u) << Status(w);
    // The module restarts after its reset; a person waits a moment too.
    w.Settle(400);

    // Read back from the module, not left over in the form.
    w.Type("EditDeviceName", "");
    w.Type("EditPinCode", "");
    RunToEnd(w, "ButtonReadAllInfo");
    EXPECT_EQ(Status(w), p.read);
    EXPECT_EQ(w.Text("EditDeviceName"), "Bench");
    EXPECT_EQ(w.Text("EditPinCode"), "97531");
    EXPECT_TRUE(w.errors.empty());
    EXPECT_TRUE(w.messages.empty());
  }
}

}  // namespace

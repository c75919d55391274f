// The form's switch that lets write-all pass over entries: what goes out,
// and that a passed-over entry costs no time-out. Unset, the window's
// write-all is unchanged (its own tests say how).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "app_fixture.h"
#include "pick_item.h"
#include "pty_pair.h"
#include "cli/fields.h"
#include "ui/virtual_clock.h"

namespace tw::cli {
namespace {

struct Bench {
  explicit Bench(const std::string& model) {
    app.ports = {pty.path()};
    app.form.FormCreate();
    clock = std::make_unique<ui::VirtualClock>(app.form);
    test::PickItem(*app.form.ComboBoxModelNo, model);
    app.form.ButtonOpenPort->UserClick();
  }
  // Answers what the module receives with `ack` and returns it.
  std::string Exchange(std::size_t want, const std::string& ack) {
    std::string got = pty.Receive(want, std::chrono::seconds(5));
    const std::size_t before = app.replies.size();
    EXPECT_TRUE(pty.Send(ack));
    app.PumpUntil([&] { return app.replies.size() > before; });
    return got;
  }

  test::AppFixture app;
  test::PtyPair pty{test::kModulePort};
  std::unique_ptr<ui::VirtualClock> clock;
};

void SkipAllBut(app::TForm1& form, std::set<std::string> keys) {
  form.SkipWriteEntry = [keys](const protocol::WriteEntry& e) {
    const Field* f = FieldOfEntry(e);
    return f && !keys.count(f->key);
  };
}

TEST(SkipWriteEntry, PassedOverEntriesSendNothingAndWaitForNoTimeOut) {
  Bench b("QM-31D");
  app::TForm1& f = b.app.form;
  f.EditDeviceName->SetText("Kiosk");
  f.CheckBoxLedEnable->SetChecked(false);
  SkipAllBut(f, {"name", "led"});
  f.ButtonWriteAllInfo->UserClick();
  // The virtual clock never moves: every step below comes from an answer.
  EXPECT_EQ(f.WriteStep, 1u);
  EXPECT_EQ(b.Exchange(15, "OK\r\n"), "AT+NAME=Kiosk\r\n");
  EXPECT_EQ(f.WriteStep, 9u);
  EXPECT_EQ(b.Exchange(10, "OK\r\n"), "AT+LED=0\r\n");
  // The restart is no field: it always goes.
  EXPECT_EQ(f.WriteStep, 19u);
  EXPECT_EQ(b.Exchange(10, "OK\r\n"), "AT+RESET\r\n");
  EXPECT_EQ(f.WriteStep, app::TForm1::kIdle);
  EXPECT_EQ(b.pty.Receive(1 << 20, std::chrono::milliseconds(150)), "");
}

TEST(SkipWriteEntry, TrailingPassedOverEntriesEndTheSequenceAtOnce) {
  Bench b("QM-32");  // no restart at the end of its list
  app::TForm1& f = b.app.form;
  f.EditDeviceName->SetText("Desk");
  SkipAllBut(f, {"name"});
  f.ButtonWriteAllInfo->UserClick();
  EXPECT_EQ(b.Exchange(11, "OKsetname"), "AT+NAMEDesk");
  EXPECT_EQ(f.WriteStep, app::TForm1::kIdle);
  EXPECT_TRUE(f.ButtonWriteAllInfo->Enabled());
  // Each bare command still stands between line ends in the log, once.
  EXPECT_EQ(f.RichEdit1->Text().find("\r\nAT+NAMEDesk\r\n"), 0u);
}

}  // namespace
}  // namespace tw::cli

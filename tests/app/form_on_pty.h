// The form with its port open on a pty whose far end the test plays, and its
// timers on a virtual clock: what the sequence tests drive.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app_fixture.h"
#include "pty_pair.h"
#include "ui/virtual_clock.h"

namespace tw::test {

struct FormOnPty {
  explicit FormOnPty(const char* model) {
    app.ports = {pty.path()};
    app.form.FormCreate();
    clock = std::make_unique<ui::VirtualClock>(app.form);
    app.form.ComboBoxModelNo->SetText(model);
    app.form.ButtonOpenPort->UserClick();
  }
  // What the module receives: `want` bytes, or with `want` 0 whatever comes
  // within a short while (which should be nothing).
  std::string Received(std::size_t want = 0) {
    return want ? pty.Receive(want, std::chrono::seconds(5)) : pty.Receive(1 << 20, std::chrono::milliseconds(150));
  }
  // The module answers; back once the form has taken a reply.
  void Answer(const std::string& bytes) {
    const std::size_t before = app.replies.size();
    EXPECT_TRUE(pty.Send(bytes));
    app.PumpUntil([&] { return app.replies.size() > before; });
  }

  AppFixture app;
  PtyPair pty{kModulePort};
  std::unique_ptr<ui::VirtualClock> clock;
};

}  // namespace tw::test

// Every caption of the real window whole, for every model's panel, in both
// languages, narrow and extended.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "e2e_fixture.h"
#include "qtview/caption_fit.h"

using tw::e2e::ScratchDir;
using tw::e2e::Window;

namespace {

struct Clipped {
  QString name, text;
  int need, room, pixels;
};

// Captions shown now that would be cut off, or were made too small to read.
std::vector<Clipped> BadCaptions(const Window& w) {
  std::vector<Clipped> bad;
  for (QWidget* c : w.window->findChildren<QWidget*>()) {
    if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c))) continue;
    if (!c->parentWidget()->rect().intersects(c->geometry())) continue;  // placed beyond the window's edge
    const int need = tw::qt::CaptionNeed(*c), room = tw::qt::CaptionRoom(*c);
    const int pixels = c->font().pixelSize();
    if (need > room || pixels < tw::qt::kSmallestCaptionPixels) {
      auto* b = qobject_cast<QAbstractButton*>(c);
      bad.push_back({c->objectName(), b ? b->text() : static_cast<QLabel*>(c)->text(), need, room, pixels});
    }
  }
  return bad;
}

TEST(Captions, WholeForEveryModelInBothLanguagesNarrowAndExtended) {
  const ScratchDir scratch;
  Window w(scratch.path + "/settings");
  w.window->show();
  const char* models[] = {"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15", "VX-60"};
  for (const char* language : {"RadioButtonLanguageEnglish", "RadioButtonLanguageChinese"}) {
    w.Click(language);
    for (const char* model : models) {
      w.Pick("ComboBoxModelNo", QString::fromLatin1(model));
      for (int extended = 0; extended < 2; ++extended) {
        SCOPED_TRACE(std::string(language) + " " + model + (extended ? " extended" : " narrow"));
        w.Settle(20);
        for (const Clipped& c : BadCaptions(w)) {
          ADD_FAILURE() << c.name.toStdString() << " \"" << c.text.toStdString() << "\" needs " << c.need
                        << " px, has " << c.room << " px, at " << c.pixels << " px";
        }
        w.Click("ButtonExtend");
      }
    }
  }
  // The one the layout is known to be too narrow for is still there, only
  // smaller.
  w.Click("RadioButtonLanguageEnglish");
  w.Pick("ComboBoxModelNo", "VX-60");
  auto* role = w.Widget<QAbstractButton>("RadioButtonSppBleHidSlave");
  EXPECT_EQ(role->text(), "SPP+BLE+HID Slave");
  EXPECT_LT(role->font().pixelSize(), 11);
  EXPECT_EQ(w.Widget<QAbstractButton>("RadioButtonBleSlave")->font().pixelSize(), 11) << "a caption that fits shrank";
}

}  // namespace

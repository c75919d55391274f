// What the benchmarks that drive the main form share: picking a list item
// as a user would, and a Qt application that needs no display.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "ui/controls.h"
#include "process_kit.h"

namespace tw::bench {

inline void PickItem(ui::ComboBox& box, const std::string& text) {
  const auto& items = box.Items();
  const auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) throw std::runtime_error("no item " + text + " in " + box.Name());
  box.UserPick(int(it - items.begin()));
}

// Before the QApplication: offscreen unless QT_QPA_PLATFORM says otherwise,
// and `runtime` as the runtime directory if there is none, since Qt would
// make one in /tmp and leave it there.
inline void PrepareOffscreen(const TempDir& runtime) {
  auto unset = [](const char* name) {
    const char* v = getenv(name);
    return v == nullptr || *v == '\0';
  };
  if (unset("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (unset("XDG_RUNTIME_DIR")) setenv("XDG_RUNTIME_DIR", runtime.Path().c_str(), 1);
}

}  // namespace tw::bench

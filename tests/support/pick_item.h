// Choosing a list item by its text, as a user would.
#pragma once

#include <string>

#include "ui/controls.h"

namespace tw::test {

// Picks the item of `box` whose text is `text`; throws std::runtime_error
// naming both when there is none, so a renamed item fails where it is
// picked, not later as a wrong setting.
void PickItem(ui::ComboBox& box, const std::string& text);

}  // namespace tw::test

#include "pick_item.h"

#include <algorithm>
#include <stdexcept>

namespace tw::test {

void PickItem(ui::ComboBox& box, const std::string& text) {
  const auto& items = box.Items();
  const auto it = std::find(items.begin(), items.end(), text);
  if (it == items.end()) throw std::runtime_error("no item " + text + " in " + box.Name());
  box.UserPick(int(it - items.begin()));
}

}  // namespace tw::test

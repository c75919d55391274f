// A drop-down list whose items carry a hint: the list shows each item's text
// as it is, then its hint in a quieter colour, and the hint is the item's
// tooltip. The closed box shows the text alone, which is what gets picked.
#pragma once

#include <QComboBox>
#include <string>
#include <vector>

namespace tw::qt {

inline constexpr int kItemHintRole = Qt::UserRole + 1;

// Gives the box's items (already filled) the model's GBK hints, one per
// item. The first non-empty hint installs the drawing, and the closed box's
// tooltip then tells the chosen item's hint; the list is widened to show
// items and hints whole.
void ShowItemHints(QComboBox& box, const std::vector<std::string>& gbkHints);

}  // namespace tw::qt

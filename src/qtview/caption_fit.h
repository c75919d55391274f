// Captions in a layout of fixed rooms. The layout was drawn for another face,
// so a caption can come out wider than the room it has; rather than let the
// next control cover its end, its font steps down until it fits.
#pragma once

class QWidget;

namespace tw::qt {

// From the caption's left edge to the nearer of: its own right edge (unless
// it sizes itself to its text), its parent's inner right edge, and the left
// edge of the nearest shown sibling that starts to its right on the same line.
int CaptionRoom(const QWidget& w);
// The width its caption takes at its current font: text, and for a radio
// button or check box the indicator and the gap before the text.
int CaptionNeed(const QWidget& w);
// Back to the window's font, then a pixel smaller at a time (not below
// kSmallestCaptionPixels) while the caption does not fit its room. Labels,
// buttons, radio buttons and check boxes; other widgets are left as they are.
void FitCaption(QWidget& w);
// FitCaption for every child of `parent` (not their children).
void FitCaptionsOf(QWidget& parent);

inline constexpr int kSmallestCaptionPixels = 8;

}  // namespace tw::qt

// Reading text colours off a picture. Antialiased text over a white ground
// blends the text's colour with white channel by channel, so every pixel of
// pure red text keeps red at 255 with green equal to blue, and pure blue text
// keeps blue at 255 with red equal to green. Any other colour, red and blue
// swapped among them, shows as the wrong ink or as foreign pixels.
#pragma once

#include <QImage>
#include <algorithm>

namespace tw::test {

struct Inks {
  int red = 0;      // deep pixels of pure red text
  int blue = 0;     // deep pixels of pure blue text
  int foreign = 0;  // neither the ground nor a blend of either ink with it
};

inline Inks CountInks(const QImage& img, int top, int bottom) {
  Inks n;
  for (int y = std::max(0, top); y < std::min(img.height(), bottom); ++y)
    for (int x = 0; x < img.width(); ++x) {
      const QRgb p = img.pixel(x, y);
      const int r = qRed(p), g = qGreen(p), b = qBlue(p);
      if (r == 255 && g == 255 && b == 255) continue;
      if (r == 255 && g == b) n.red += g < 128;
      else if (b == 255 && r == g) n.blue += r < 128;
      else ++n.foreign;
    }
  return n;
}

}  // namespace tw::test

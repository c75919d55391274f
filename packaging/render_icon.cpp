// Renders the window's logo as a square desktop icon, so that the icon in the
// menu is the very drawing the window shows, pixel for pixel at that size.
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <exception>
#include <string>

#include "qtview/logo.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: tw_render_icon SIZE OUT.png\n", stderr);
    return 2;
  }
  int size = 0;
  try {
    size = std::stoi(argv[1]);
  } catch (const std::exception&) {
  }
  // The logo's grid is 72 x 63: at multiples of 16 it scales to whole pixels
  // and sits centred with whole pixels of room above and below.
  if (size <= 0 || size % 16 != 0) {
    std::fprintf(stderr, "tw_render_icon: size %s is not a positive multiple of 16\n", argv[1]);
    return 2;
  }

  // Runs during the build, where there may be no display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Without the logo's face, fontconfig would silently draw other letters.
  QFont letters(QStringLiteral("DejaVu Sans"));
  letters.setBold(true);
  if (QFontInfo(letters).family() != QStringLiteral("DejaVu Sans")) {
    std::fputs("tw_render_icon: the font DejaVu Sans Bold is missing (fonts-dejavu-core)\n", stderr);
    return 1;
  }

  const int height = size * 63 / 72;
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  painter.drawPixmap(0, (size - height) / 2, tw::qt::DrawLogo(QSize(size, height)));
  painter.end();
  if (!icon.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
    std::fprintf(stderr, "tw_render_icon: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}

#include "qtview/logo.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tw::qt {

QPixmap DrawLogo(QSize size) {
  QPixmap pm(size);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // Everything is laid out on a 72 x 63 grid and scaled to the size asked for.
  p.scale(size.width() / 72.0, size.height() / 63.0);

  QLinearGradient bg(0, 0, 0, 63);
  bg.setColorAt(0, QColor(0x1d, 0x4e, 0x6f));
  bg.setColorAt(1, QColor(0x0f, 0x2a, 0x3d));
  p.setPen(Qt::NoPen);
  p.setBrush(bg);
  p.drawRoundedRect(QRectF(1, 1, 70, 61), 9, 9);

  // Radio waves leaving the top right corner.
  const QColor wave(0xf2, 0xa9, 0x3b);
  p.setBrush(Qt::NoBrush);
  for (int i = 0; i < 3; ++i) {
    QPen pen(wave, 2.4 - 0.4 * i, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    const double r = 5 + 5 * i;
    p.drawArc(QRectF(51 - r, 22 - r, 2 * r, 2 * r), 0 * 16, 90 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(wave);
  p.drawEllipse(QPointF(51, 22), 2.6, 2.6);

  // The serial plug: a D-shaped shell with two rows of pins.
  QPainterPath shell;
  shell.moveTo(9, 38);
  shell.lineTo(43, 38);
  shell.lineTo(39, 55);
  shell.lineTo(13, 55);
  shell.closeSubpath();
  p.setPen(QPen(QColor(0xe8, 0xf1, 0xf7), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(0x2b, 0x6f, 0x99));
  p.drawPath(shell);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0xe8, 0xf1, 0xf7));
  for (int i = 0; i < 5; ++i) p.drawEllipse(QPointF(15 + 5.5 * i, 43.5), 1.5, 1.5);
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(17.75 + 5.5 * i, 49.5), 1.5, 1.5);

  // The lead from the plug up to the waves.
  p.setPen(QPen(wave, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  QPainterPath lead;
  lead.moveTo(43, 46);
  lead.cubicTo(57, 46, 51, 32, 51, 25);
  p.drawPath(lead);

  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(22);
  f.setBold(true);
  f.setLetterSpacing(QFont::AbsoluteSpacing, -1);
  p.setFont(f);
  p.setPen(QColor(0xff, 0xff, 0xff));
  p.drawText(QRectF(6, 6, 40, 28), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("TW"));
  return pm;
}

}  // namespace tw::qt

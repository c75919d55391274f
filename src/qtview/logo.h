#pragma once

#include <QPixmap>
#include <QSize>

namespace tw::qt {

// Tarnwick's mark, drawn at run time: a serial plug sending radio waves,
// with the letters TW.
QPixmap DrawLogo(QSize size);

}  // namespace tw::qt

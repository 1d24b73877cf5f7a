#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's own pictures, painted in code.
namespace app::artwork {

// 32 x 32, in the sixteen classic colours.
QIcon windowIcon();
// The same picture, smoothed, on a square of size pixels or SVG units: every installed icon.
void paintIcon(QPainter &painter, int size);
// 200 x 200, shown on the "Settings" page.
QPixmap galleryPicture();

} // namespace app::artwork

#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

// The program's own pictures, painted in code.
namespace app::artwork {

// 32 x 32, in the sixteen classic colours.
QIcon windowIcon();
// The same drawing on a square of size pixels: the installed icons are painted by it.
void paintIcon(QPainter &painter, int size);
// 200 x 200, shown on the "Settings" page.
QPixmap galleryPicture();

} // namespace app::artwork

#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, painted in code.
namespace artwork {

// 32 x 32, in the sixteen classic colours.
QIcon windowIcon();
// 200 x 200, shown on the "Settings" page.
QPixmap galleryPicture();

} // namespace artwork

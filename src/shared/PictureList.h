#pragma once

#include <QStringList>

namespace shared {

// The picture folder's GIF names (without folder), in the order the file list shows them.
// Positions count from 0.
using PictureList = QStringList;

} // namespace shared

#pragma once

#include <QStringList>

// The picture folder's GIF names (without folder), in the order the file list shows them.
// Positions count from 0.
using PictureList = QStringList;

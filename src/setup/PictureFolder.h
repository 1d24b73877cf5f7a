#pragma once

#include "host/Host.h"
#include "shared/PictureList.h"

#include <QString>
#include <QStringList>

// The picture side of a gallery: which files are pictures, in which order, how many
// pages they need. Plain functions over text and the host's listing; no window.
namespace setup {

// Natural order, in which the picture and folder lists are shown: letter case ignored, runs
// of digits compared by value, ties broken by byte order. The same on every machine,
// whatever its locale. A byte that is not UTF-8 sorts after every character, and such bytes
// among themselves by value.
//
// The pictures among a folder's entries, in natural order: the visible regular files (or
// links to one) whose names end in ".gif" in any letter case.
shared::PictureList picturesIn(const host::FolderListing &listing);
// The visible sub-folders among a folder's entries (links to folders too), in natural order.
QStringList subFoldersIn(const host::FolderListing &listing);

// The folder path with the separator at the end, added only when missing.
QString withTrailingSeparator(const QString &folder);

// The absolute, clean path of a folder the directory list is asked to open, or empty when
// requested names no folder. A relative path counts from the working folder.
QString folderToOpen(const QString &requested, host::Host host);

// The least number of pages of rows x columns pictures that holds them all, at least 1.
qint64 pagesRequired(qint64 pictures, int rows, int columns);

QString totalPicturesText(qint64 pictures);
QString totalPagesText(const QString &pages);

// A stored list position: a whole number from 0 to 9, else the default position 4.
int storedListPosition(const QString &stored);

inline constexpr int DefaultListPosition = 4;

} // namespace setup

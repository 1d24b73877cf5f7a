#pragma once

#include "host/Host.h"
#include "shared/PictureList.h"

#include <QString>
#include <QStringList>

// Which of a folder's entries are pictures and sub-folders, which folder to open; no window.
namespace setup {

// The pictures among a folder's entries, in natural order (setup/NaturalOrder.h): the
// visible regular files (or links to one) whose names end in ".gif" in any letter case.
shared::PictureList picturesIn(const host::FolderListing &listing);
// The visible sub-folders among a folder's entries (links to folders too), in natural order.
QStringList subFoldersIn(const host::FolderListing &listing);

// The folder path with the separator at the end, added only when missing.
QString withTrailingSeparator(const QString &folder);

// The absolute, clean path of a folder the directory list is asked to open, or empty when
// requested names no folder. A relative path counts from the working folder.
QString folderToOpen(const QString &requested, host::Host host);

} // namespace setup

#pragma once

#include "host/Host.h"
#include "shared/PictureList.h"

#include <QString>
#include <QStringList>

// Which of a folder's entries are pictures and sub-folders, which folder to open; no window.
namespace setup {

// The visible regular files (or links to one) named "*.gif" in any case, in natural order.
shared::PictureList picturesIn(const host::FolderListing &listing);
// The visible sub-folders among a folder's entries (links to folders too), in natural order.
QStringList subFoldersIn(const host::FolderListing &listing);

// The folder path with the separator at the end, added only when missing.
QString withTrailingSeparator(const QString &folder);
// The clean absolute path of a folder to open (relative: from the working folder), or empty.
QString folderToOpen(const QString &requested, host::Host host);

} // namespace setup

#pragma once

#include "host/Host.h"
#include "setup/PictureFolder.h"
#include "shared/Messages.h"
#include "shared/PictureList.h"

#include <QString>

// A folder's pictures as the window lists them, for checking the listing on its own.
struct PictureListing
{
    shared::PictureList names;
    QString error;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// The pictures of folder, in natural order, or the reason it cannot be read.
inline PictureListing listPictures(host::FileSystem &files, const QString &folder)
{
    const shared::Result<host::FolderListing> listing = files.listFolder(folder);
    if (!listing.ok())
        return {{}, shared::messages::reason(listing.error())};
    return {setup::picturesIn(listing.value()), {}};
}

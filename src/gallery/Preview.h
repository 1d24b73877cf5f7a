#pragma once

#include "gallery/GalleryBuild.h"
#include "gallery/PageText.h"

// A look at the gallery before it is uploaded: its pages as Generate makes them, kept in the
// user's cache, with the pictures taken straight from the picture folder.
namespace gallery {

struct PreviewOutcome
{
    enum class What {
        Made,
        UnusableName,
        InsideProgramFolder, // folder inside programFolder
        FolderRefused, // refused
        BuildFailed, // built
    };
    What what = What::Made;
    QString galleryName;
    QString folder; // the preview's, ending in "/"
    QString programFolder;
    host::OwnFolderOpening refused; // with FolderRefused; its folder is null
    BuildOutcome built; // with Made and BuildFailed
    QString firstPage; // the address of its page 1
    shared::Error leftPages; // with Made: why pages of an earlier, longer preview stayed
};

// Builds what Generate would for request, with the picture folder's address for the web path,
// into $XDG_CACHE_HOME (else ~/.cache)/kvx-vellomar/preview/ + the gallery name + "/". Those
// three folders are the program's own, made with mode 0700 and held open one below the other:
// a link, another user's folder or one that others may write, there or as the cache folder, is
// refused, and so is a cache inside programFolder however reached. The folder then holds this
// preview's pages and, unless leftPages, none of an earlier, longer one; nothing else changes.
PreviewOutcome buildPreview(const shared::GallerySession &session,
                            const shared::PictureList &pictures, const GalleryRequest &request,
                            const QString &programFolder, host::Host host,
                            const RecoveryTold &told);

} // namespace gallery

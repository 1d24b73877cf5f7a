#pragma once

#include "gallery/GalleryBuild.h"
#include "gallery/PageText.h"

// The gallery's pages as Generate makes them, in the user's cache, showing the picture folder.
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

// Builds what Generate would, the web path being the picture folder's, into $XDG_CACHE_HOME
// (else ~/.cache)/kvx-vellomar/preview/<gallery name>/: our own folders, mode 0700, held open.
// A link, another user's folder or one others may write, and a cache inside programFolder are
// refused. Unless leftPages, no page of an earlier, longer preview stays.
PreviewOutcome buildPreview(const shared::GallerySession &session,
                            const shared::PictureList &pictures, const GalleryRequest &request,
                            const QString &programFolder, host::Host host,
                            const RecoveryTold &told);

} // namespace gallery

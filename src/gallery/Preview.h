#pragma once

#include "gallery/GalleryBuild.h"
#include "gallery/PageText.h"

namespace host {
struct Host;
}

// A look at the gallery before it is uploaded: its pages as Generate makes them, kept in the
// user's cache, with the pictures taken straight from the picture folder.
namespace gallery {

struct PreviewOutcome
{
    enum class What {
        Made,
        UnusableName,
        InsideProgramFolder, // folder inside programFolder
        FolderRefused, // refusal and the fields below it
        BuildFailed, // built
    };
    What what = What::Made;
    QString galleryName;
    QString folder; // the preview's, ending in "/"
    QString programFolder;
    host::OwnFolderOpening refused; // with FolderRefused; its folder is null
    BuildOutcome built; // with Made and BuildFailed
    QString firstPage; // the address of its page 1
};

// Builds the pages that Generate would build for request, with the same page generator,
// checks and outcomes, but with the picture folder's address for the web path (the one in
// request is not used), into $XDG_CACHE_HOME/kvx-vellomar/preview/ + the gallery name + "/",
// with ~/.cache for XDG_CACHE_HOME when it is not set or not an absolute path. Those three
// folders are the program's own, made with mode 0700 and held open one below the other
// (FileSystem::openOwnFolder): a link, another user's folder or one that others may write,
// there or as the cache folder, is refused, naming it, and so is a cache inside
// the program's folder, however it is reached. Afterwards that folder holds this preview's
// pages and no page of an earlier, longer one. Nothing is asked and nothing outside that folder
// is changed; the gallery's own folder is not read.
PreviewOutcome buildPreview(const shared::GallerySession &session,
                            const shared::PictureList &pictures, const GalleryRequest &request,
                            const QString &programFolder, host::Host host,
                            const RecoveryTold &told);

} // namespace gallery

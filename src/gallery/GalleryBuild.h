#pragma once

#include "gallery/StoppedCommits.h"
#include "shared/GallerySession.h"
#include "shared/PictureList.h"

#include <QString>

#include <memory>

namespace gallery {

// What "Generate" reads from the window's fields.
struct GalleryRequest
{
    QString galleryName;
    QString webPath; // normalised already
    QString width;
    QString height;
    int rows = 5;
    int columns = 5;
    bool newFolder = false; // GetReady made the folder for this Generate: no earlier gallery
};

// What a build did: Created, or why nothing (or only a part) was replaced.
struct BuildOutcome
{
    enum class What {
        Created,
        Busy, // another build holds the folder
        NotOpened, // error
        RecoveryFailed, // recovery: a stopped commit that could not be finished
        TooManyPages, // needed
        FreeSpaceUnknown, // error
        PageTooLarge, // page number, needed (bytes)
        TooLarge, // needed and available bytes
        TooManyFiles, // needed and available files
        InTheWay, // page, error: what keeps it from being replaced
        PageNotWritten, // page, error
        OutOfMemory, // page number
        Cancelled,
        FolderNotSaved, // error: every page in place, the folder not on the disk
        PagesKept, // page, error, replaced; kept: staged for the recovery
        PagesNotSaved, // error
        PageNotPutInPlace, // page, error, replaced
    };
    What what = What::Created;
    QString galleryFolder;
    bool earlier = false; // there is an earlier gallery to keep
    QString page; // a page's name in galleryFolder
    qint64 pageNumber = 0;
    qint64 needed = 0;
    qint64 available = 0;
    shared::Error error;
    qsizetype replaced = 0; // new pages in place
    qsizetype kept = 0;
    host::StagingNotes notes; // what the staging could not do as the user expects
    RecoveryOutcome recovery; // with RecoveryFailed
};

// Writes the session.TotalPages pages into galleryFolder (ending in "/") as one transaction,
// every page staged and durable before any replaces an earlier one (Cancel works until then),
// the folder held against other builds. A stopped commit the staging finished is handed to told;
// a new folder that ends empty is removed. staging: one taken already (a preview's), else made.
BuildOutcome buildGallery(const QString &galleryFolder, const shared::GallerySession &session,
                          const shared::PictureList &pictures, const GalleryRequest &request,
                          host::Host host, const RecoveryTold &told,
                          std::unique_ptr<host::PageStaging> staging = nullptr);

} // namespace gallery

#pragma once

#include "shared/GallerySession.h"
#include "shared/Messages.h"
#include "shared/PictureList.h"

#include <QString>

namespace host {
class Host;
}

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
};

// The largest page a build writes: a larger one would not fit in memory on many machines.
inline constexpr qint64 MaxPageBytes = qint64(1) << 30;

// Builds the session.TotalPages pages of the gallery and writes them into its folder, which
// GetReady has made ready, as one transaction: every page is staged first, with progress
// and Cancel, and only when all are on the disk do they replace the earlier pages. Checks
// first that the gallery fits on the disk. Returns the closing message: "Gallery Created",
// or why nothing (or, when the folder changed under it, only a part) was replaced.
// WorkingPage equals TemplateText before, during and after: pages are written from the
// template's pieces and never put together in it.
messages::Message buildGallery(const GallerySession &session, const PictureList &pictures,
                               const GalleryRequest &request, host::Host &host);

} // namespace gallery

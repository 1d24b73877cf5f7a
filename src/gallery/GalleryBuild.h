#pragma once

#include "shared/GallerySession.h"
#include "shared/Messages.h"
#include "shared/PictureList.h"
#include "shared/ReadLimits.h"

#include <QString>

#include <memory>

namespace host {
struct Host;
class PageStaging;
} // namespace host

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

// Builds the session.TotalPages pages of the gallery and writes them into its folder, which
// GetReady has made ready, as one transaction: every page is staged first, then made
// durable, and only then do they replace the earlier pages; progress is shown throughout,
// and Cancel works until the first page is replaced. Holds the folder against other builds
// throughout, and checks first that the gallery fits on the disk and that nothing keeps a
// page from being replaced (something on its name, the folder's marks, another user's page).
// Returns the closing message: "Gallery Created", or why nothing (or, when the folder changed
// under it, only a part) was replaced, with what could not be kept (a page's group, hidden
// files the folder would not let go). A new folder that ends empty is removed again.
// WorkingPage equals TemplateText before, during and after: pages are written from the
// template's pieces and never put together in it. galleryFolder ends in "/": galleryFolder()
// for a gallery, the preview's own folder for a preview.
shared::messages::Message buildGallery(const QString &galleryFolder,
                                       const shared::GallerySession &session,
                                       const shared::PictureList &pictures,
                                       const GalleryRequest &request, host::Host host);
// The same, in the staging of galleryFolder taken already (a preview's, in the folder it holds).
shared::messages::Message buildGallery(const QString &galleryFolder,
                                       std::unique_ptr<host::PageStaging> staging,
                                       const shared::GallerySession &session,
                                       const shared::PictureList &pictures,
                                       const GalleryRequest &request, host::Host host);

} // namespace gallery

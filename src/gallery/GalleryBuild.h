#pragma once

#include "shared/GallerySession.h"
#include "shared/PictureList.h"

#include <QString>

#include <functional>

namespace host {
class Host;
}

namespace gallery {

// What "Generate" reads from the window's fields.
struct GalleryRequest
{
    QString galleryName;
    QString webPath;
    QString width;
    QString height;
    int rows = 5;
    int columns = 5;
};

// The whole of "Generate": prepares the gallery folder, normalises the web path and hands
// it to writeBackWebPath, builds every page in session.WorkingPage, writes the pages and
// tells the user how it went. Stops at the first page that cannot be written.
void buildGallery(GallerySession &session, const PictureList &pictures,
                  const GalleryRequest &request, host::Host &host,
                  const std::function<void(const QString &)> &writeBackWebPath);

} // namespace gallery

#pragma once

#include <QByteArray>
#include <QString>

namespace shared {

// The main window's working state from start-up to exit; counts are kept as decimal text.
struct GallerySession
{
    QByteArray TemplateText; // the template exactly as read; empty until one is opened
    QByteArray WorkingPage; // the page being built; equals TemplateText between pages
    QString PictureFolder; // the chosen picture folder, ending in the separator
    QString TotalPictures; // empty until a folder has been listed, never emptied afterwards
    QString TotalPages; // empty until first computed, then at least 1
};

} // namespace shared

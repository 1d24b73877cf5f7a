#pragma once

#include <QString>

namespace host {
struct Host;
}

namespace gallery {

// True when the name is one plain folder name: it must stay inside the application folder.
bool isUsableGalleryName(const QString &name);
// Where the gallery of that name goes: inside the folder that holds the program, with a "/"
// at its end.
QString galleryFolder(host::Host host, const QString &galleryName);

} // namespace gallery

// The outcome of GetReady: only Ready and Created let pages be written.
enum class GetReadyResult {
    Ready, // the folder was there, and the user agreed that it take the pages
    Created, // the folder was made just now for the pages
    Declined, // the folder exists and the user answered No
    Refused, // the folder cannot be used; the user has been told why
};

// Makes the gallery folder TheDir inside the application folder ready for the pages.
// An existing folder of exactly that name is reused only when the user agrees; otherwise
// the folder is created. Unless Ready, nothing on disk has changed.
GetReadyResult GetReady(const QString &TheDir, host::Host host);

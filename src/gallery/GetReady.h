#pragma once

#include <QString>

namespace host {
class Host;
}

namespace gallery {

// True when the name is one plain folder name: it must stay inside the application folder.
bool isUsableGalleryName(const QString &name);

} // namespace gallery

// Makes the gallery folder TheDir inside the application folder ready for the pages.
// An existing folder of exactly that name is reused only when the user agrees; otherwise
// the folder is created. True when pages may be written into it. Every other outcome is
// explained to the user before false is returned, and then nothing on disk has changed.
bool GetReady(const QString &TheDir, host::Host &host);

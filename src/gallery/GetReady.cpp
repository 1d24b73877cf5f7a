#include "gallery/GetReady.h"

#include "host/Host.h"
#include "shared/CharacterNames.h"
#include "shared/Messages.h"

#include <algorithm>
#include <cerrno>

namespace messages = shared::messages;

namespace gallery {

bool isUsableGalleryName(const QString &name)
{
    // A pasted line break or tab would make a folder with an invisible or two-line name; so
    // would the other controls (C1 too, U+0085 among them) and the Unicode line and paragraph
    // separators. Format characters stay allowed: the joiners are part of emoji sequences and
    // of names written in Persian or the Indic scripts.
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](QChar c) { return shared::isInvisibleBreak(c.unicode()); });
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !control;
}

} // namespace gallery

QString gallery::galleryFolder(host::Host host, const QString &galleryName)
{
    return host.desktop.applicationDirectory() + QLatin1Char('/') + galleryName + QLatin1Char('/');
}

GetReadyResult GetReady(const QString &TheDir, host::Host host)
{
    if (!gallery::isUsableGalleryName(TheDir)) {
        host.desktop.tell(messages::unusableGalleryName(TheDir));
        return GetReadyResult::Refused;
    }

    const QString applicationFolder = host.desktop.applicationDirectory();
    if (applicationFolder.isEmpty()) { // never a gallery in "/" or the current folder
        host.desktop.tell(messages::applicationFolderUnknown());
        return GetReadyResult::Refused;
    }
    const QString basePath = applicationFolder + QLatin1Char('/');
    const shared::Result<host::FolderListing> listed = host.files.listFolder(basePath);
    if (!listed.ok()) {
        host.desktop.tell(
            messages::applicationFolderUnreadable(basePath, messages::reason(listed.error())));
        return GetReadyResult::Refused;
    }
    const host::FolderListing &listing = listed.value();

    bool matched = false;
    GetReadyResult result = GetReadyResult::Declined;
    bool fileInTheWay = false;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        const QString name = listing.name(i);
        if (name != TheDir)
            continue;
        constexpr int DirectoryAttribute = 16; // the entry-attribute bit that marks a directory
        const int attributes = listing.isDirectory(i) ? DirectoryAttribute : 0;
        if (!(attributes & DirectoryAttribute)) {
            fileInTheWay = true;
            continue;
        }
        const messages::Message question = messages::galleryExists(name);
        result = host.desktop.messageBox(question.text, question.title, host::Buttons::YesNo)
                == host::Answer::Yes
            ? GetReadyResult::Ready
            : GetReadyResult::Declined;
        matched = true;
    }
    if (matched)
        return result;

    QString galleryFolder = gallery::galleryFolder(host, TheDir);
    galleryFolder.chop(1); // named in the messages without its last "/"
    if (fileInTheWay) {
        host.desktop.tell(messages::fileInTheWay(galleryFolder));
        return GetReadyResult::Refused;
    }
    const shared::Error created = host.files.createDirectory(galleryFolder);
    if (!created.ok()) {
        // The gallery folder goes straight into the application folder, so these are about
        // that folder: the user needs to know where else the program can be kept.
        const int code = created.systemError;
        if (code == EACCES || code == EPERM || code == EROFS) {
            host.desktop.tell(messages::applicationFolderNotWritable(
                applicationFolder, galleryFolder, messages::reason(created)));
            return GetReadyResult::Refused;
        }
        host.desktop.tell(
            messages::galleryFolderNotCreated(galleryFolder, messages::reason(created)));
        return GetReadyResult::Refused;
    }
    return GetReadyResult::Created;
}

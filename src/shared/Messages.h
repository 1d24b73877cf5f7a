#pragma once

#include <QString>

namespace host {
class Host;
}

// Every text the program shows in a message box, in one place.
namespace messages {

struct Message
{
    QString text;
    QString title;
};

// Generate
Message galleryExists(const QString &galleryName);
Message galleryCreated(const QString &galleryFolder);
Message galleryNotCreated();
Message noPictureFolderYet();
Message unusableGalleryName(const QString &galleryName);
Message applicationFolderUnknown();
Message applicationFolderUnreadable(const QString &folder, const QString &reason);
Message fileInTheWay(const QString &path);
Message galleryFolderNotCreated(const QString &folder, const QString &reason);
Message pageNotWritten(const QString &path, const QString &reason);

// Setup
Message pictureFolderUnreadable(const QString &folder, const QString &reason);
Message templateUnreadable(const QString &path, const QString &reason);
Message settingsNotSaved(const QString &path, const QString &reason);
Message settingsSetAside(const QString &path, const QString &keptAs);
Message settingsNotRead(const QString &path, const QString &reason);

// Shows the message in a modal box with an OK button.
void tell(host::Host &host, const Message &message);

} // namespace messages

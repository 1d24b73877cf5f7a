#include "shared/Messages.h"

#include "host/Host.h"

namespace messages {

namespace {
const QString NoGalleryTitle = QStringLiteral("No gallery");
const QString CrLf = QStringLiteral("\r\n");
} // namespace

Message galleryExists(const QString &galleryName)
{
    return {galleryName + QStringLiteral(" : Gallery already exists. Would you like to proceed?")
                + CrLf + QStringLiteral("Caution: This will replace the previous gallery"),
            QStringLiteral("Gallery exists")};
}

Message galleryCreated(const QString &galleryFolder)
{
    return {QStringLiteral("Gallery created in:") + CrLf + galleryFolder,
            QStringLiteral("Gallery Created")};
}

Message galleryNotCreated()
{
    return {QStringLiteral("Gallery could not be created"), NoGalleryTitle};
}

Message noPictureFolderYet()
{
    return {QStringLiteral("Choose the folder that holds your pictures on the Graphics page "
                           "first, then press Generate again."),
            NoGalleryTitle};
}

Message unusableGalleryName(const QString &galleryName)
{
    return {QStringLiteral("\"%1\" cannot be used as a gallery name.").arg(galleryName) + CrLf
                + QStringLiteral("The gallery name becomes a folder name: it must not be empty, "
                                 "\".\" or \"..\", and must not contain \"/\" or a control "
                                 "character such as a line break or a tab, which would make "
                                 "a folder with an invisible or two-line name."),
            NoGalleryTitle};
}

Message applicationFolderUnknown()
{
    return {QStringLiteral("The folder that holds KVX Vellomar could not be found, so there is "
                           "no place for the gallery. Nothing was created."),
            NoGalleryTitle};
}

Message applicationFolderUnreadable(const QString &folder, const QString &reason)
{
    return {QStringLiteral("The folder %1 could not be read:").arg(folder) + CrLf + reason,
            NoGalleryTitle};
}

Message fileInTheWay(const QString &path)
{
    return {QStringLiteral("The gallery folder %1 cannot be made, because a file of that name "
                           "is in the way.")
                    .arg(path)
                + CrLf + QStringLiteral("Choose another gallery name, or move the file."),
            NoGalleryTitle};
}

Message galleryFolderNotCreated(const QString &folder, const QString &reason)
{
    return {QStringLiteral("The gallery folder %1 could not be made:").arg(folder) + CrLf + reason,
            NoGalleryTitle};
}

Message pageNotWritten(const QString &path, const QString &reason)
{
    return {QStringLiteral("The page %1 could not be written:").arg(path) + CrLf + reason + CrLf
                + CrLf
                + QStringLiteral("The gallery is not complete. The pages before it were written; "
                                 "an earlier file of this name is unchanged."),
            QStringLiteral("Gallery not complete")};
}

Message pictureFolderUnreadable(const QString &folder, const QString &reason)
{
    return {QStringLiteral("The folder %1 could not be read:").arg(folder) + CrLf + reason + CrLf
                + QStringLiteral("The picture folder stays as it was."),
            QStringLiteral("Pictures")};
}

Message templateUnreadable(const QString &path, const QString &reason)
{
    return {QStringLiteral("The template %1 could not be read:").arg(path) + CrLf + reason,
            QStringLiteral("Template")};
}

Message settingsNotSaved(const QString &path, const QString &reason)
{
    return {QStringLiteral("Your settings could not be saved to %1:").arg(path) + CrLf + reason
                + CrLf + CrLf
                + QStringLiteral("KVX Vellomar goes on, but changes made now may not be "
                                 "remembered next time."),
            QStringLiteral("Settings not saved")};
}

Message settingsSetAside(const QString &path, const QString &keptAs)
{
    return {QStringLiteral("The settings file %1 could not be read: it is not a settings file "
                           "KVX Vellomar understands.")
                    .arg(path)
                + CrLf + QStringLiteral("It is kept unchanged as %1. KVX Vellomar starts with its "
                                        "default settings and saves them in a new file.")
                             .arg(keptAs),
            QStringLiteral("Settings not read")};
}

Message settingsNotRead(const QString &path, const QString &reason)
{
    return {QStringLiteral("The settings file %1 could not be read:").arg(path) + CrLf + reason
                + CrLf + CrLf
                + QStringLiteral("KVX Vellomar starts with its default settings and leaves the "
                                 "file as it is, so changes made now are not remembered."),
            QStringLiteral("Settings not read")};
}

void tell(host::Host &host, const Message &message)
{
    host.messageBox(message.text, message.title, host::Buttons::Ok);
}

} // namespace messages

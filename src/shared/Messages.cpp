#include "shared/Messages.h"

#include "host/Host.h"

#include <QLocale>

namespace messages {

namespace {
const QString NoGalleryTitle = QStringLiteral("No gallery");
const QString CrLf = QStringLiteral("\r\n");
const QString Unchanged = QStringLiteral("The earlier gallery is unchanged.");
} // namespace

QString readableSize(qint64 bytes)
{
    return QLocale::c().formattedDataSize(bytes, 1);
}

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
                                 "\".\" or \"..\", and must not contain \"/\"."),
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

Message galleryTooLarge(const QString &galleryFolder, qint64 needed, qint64 free)
{
    QString neededText = readableSize(needed);
    QString freeText = readableSize(free);
    if (neededText == freeText) { // too close to tell apart when rounded
        neededText = QStringLiteral("%1 bytes").arg(needed);
        freeText = QStringLiteral("%1 bytes").arg(free);
    }
    return {QStringLiteral("The gallery needs %1, but only %2 are free on the disk of %3.")
                    .arg(neededText, freeText, galleryFolder)
                + CrLf + QStringLiteral("Nothing was written. ") + Unchanged,
            NoGalleryTitle};
}

Message pageTooLarge(qint64 page, qint64 bytes)
{
    return {QStringLiteral("Page %1 would be %2; a page may be at most 1 GiB.")
                    .arg(page)
                    .arg(readableSize(bytes))
                + CrLf
                + QStringLiteral("Choose more rows or columns, or use fewer placeholders in the "
                                 "template. Nothing was written."),
            NoGalleryTitle};
}

Message freeSpaceUnknown(const QString &galleryFolder, const QString &reason)
{
    return {QStringLiteral("The free space on the disk of %1 could not be read:").arg(galleryFolder)
                + CrLf + reason + CrLf + QStringLiteral("Nothing was written."),
            NoGalleryTitle};
}

Message pageNotWritten(const QString &path, const QString &reason)
{
    return {QStringLiteral("The page %1 could not be written:").arg(path) + CrLf + reason + CrLf
                + CrLf + QStringLiteral("No page was replaced. ") + Unchanged,
            NoGalleryTitle};
}

Message outOfMemory(qint64 page)
{
    return {QStringLiteral("There was not enough memory to build page %1.").arg(page) + CrLf
                + CrLf + QStringLiteral("No page was replaced. ") + Unchanged,
            NoGalleryTitle};
}

Message buildCancelled()
{
    return {QStringLiteral("Generating was cancelled. The gallery was not changed."),
            NoGalleryTitle};
}

Message pagesNotSaved(const QString &galleryFolder, const QString &reason)
{
    return {QStringLiteral("The new pages could not be saved to the disk of %1:").arg(galleryFolder)
                + CrLf + reason + CrLf + CrLf + QStringLiteral("No page was replaced. ")
                + Unchanged,
            NoGalleryTitle};
}

Message pageNotPutInPlace(const QString &path, const QString &reason, qsizetype replaced)
{
    QString text = QStringLiteral("The page %1 could not be put in place:").arg(path) + CrLf
        + reason + CrLf + CrLf;
    if (replaced == 0) {
        text += QStringLiteral("No page was replaced. ") + Unchanged;
    } else {
        text += (replaced == 1 ? QStringLiteral("Only page1.html was replaced")
                               : QStringLiteral("Only page1.html to page%1.html were replaced")
                                     .arg(replaced))
            + QStringLiteral(" by the new gallery; the later pages were not. Press Generate "
                             "again to write the whole gallery.");
    }
    return {text, NoGalleryTitle};
}

Message folderNotSaved(const QString &galleryFolder, const QString &reason)
{
    return {QStringLiteral("Every page was replaced in %1, but the folder could not be saved to "
                           "the disk:")
                    .arg(galleryFolder)
                + CrLf + reason + CrLf + CrLf
                + QStringLiteral("After a power cut some pages could come back as they were. "
                                 "Press Generate again to be sure."),
            NoGalleryTitle};
}

QString writingPage(qint64 page, qint64 totalPages)
{
    return QStringLiteral("Writing page %1 of %2").arg(page).arg(totalPages);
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

void tell(host::Host &host, const Message &message)
{
    host.messageBox(message.text, message.title, host::Buttons::Ok);
}

} // namespace messages

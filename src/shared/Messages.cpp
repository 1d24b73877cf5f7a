#include "shared/Messages.h"

#include "shared/CharacterNames.h"
#include "shared/FileNames.h"
#include "shared/ReadLimits.h"
#include "shared/SettingKeys.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <grp.h>
#include <iterator>
#include <pwd.h>

namespace shared::messages {

namespace {
const QString NoGalleryTitle = QStringLiteral("No gallery");
const QString CrLf = QStringLiteral("\r\n");
const QString Unchanged = QStringLiteral("The earlier gallery is unchanged.");

// After "Nothing was written. " or "No page was replaced. ": only a gallery that was there
// can be unchanged.
QString nothingReplaced(bool earlierGallery)
{
    return earlierGallery ? QStringLiteral("No page was replaced. ") + Unchanged
                          : QStringLiteral("No page was written.");
}

const QString KeptForThisRun
    = QStringLiteral("Settings changed now are kept for this run only, until the settings file "
                     "can be read and written again.");

// After a preview refused for its cache folder.
const QString CacheFolderHint = QStringLiteral("Previews go into the cache folder, $XDG_CACHE_HOME "
                                               "or ~/.cache: let it be a folder of your own.");

// After pages kept ready by a commit that could not end.
const QString PutInPlaceLater = QStringLiteral("they are put in place when KVX Vellomar starts "
                                               "again, or when you press Generate for this "
                                               "gallery again.");

// A name or a path as a message writes it. One that holds right-to-left letters or a
// direction mark is isolated (U+2068 ... U+2069), so that it cannot reorder the words
// around it; any other is left as it is, to be copied from the box as it stands.
QString named(const QString &text)
{
    const bool turns = std::any_of(text.begin(), text.end(), [](QChar c) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirPDF:
        case QChar::DirRLI:
        case QChar::DirLRI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return true;
        default:
            return false;
        }
    });
    return turns ? QChar(0x2068) + text + QChar(0x2069) : text;
}

// A user or a group as ls shows them: by name, or by number when the system has none.
QString userName(quint32 uid)
{
    std::array<char, 4096> buffer {};
    passwd entry = {};
    passwd *found = nullptr;
    if (::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return QStringLiteral("the user %1").arg(named(QString::fromLocal8Bit(found->pw_name)));
    return QStringLiteral("the user with number %1").arg(uid);
}

QString groupName(quint32 gid)
{
    std::array<char, 4096> buffer {};
    group entry = {};
    group *found = nullptr;
    if (::getgrgid_r(gid_t(gid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return named(QString::fromLocal8Bit(found->gr_name));
    return QString::number(gid);
}

// A page's file name as the messages write it.
QString pageName(qint64 page)
{
    return QString::fromLatin1(pageFileName(page));
}

// A size as a person reads it: "812 bytes", "1.5 KiB", "64 MiB", "64 GiB".
QString readableSize(qint64 bytes)
{
    static const char *const Units[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
    if (bytes < 1024)
        return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
    double value = double(bytes) / 1024;
    size_t unit = 0;
    while (value >= 1023.95 && unit + 1 < std::size(Units)) { // so that it never reads "1024"
        value /= 1024;
        ++unit;
    }
    // One decimal, dropped when it is zero: "64 MiB", "1.5 KiB".
    QString number = QString::number(value, 'f', 1);
    if (number.endsWith(QStringLiteral(".0")))
        number.chop(2);
    return number + QLatin1Char(' ') + QLatin1String(Units[unit]);
}

// The setting as the window names it.
QString settingName(const QString &section, const QString &key)
{
    namespace keys = shared::settingkeys;
    const auto is
        = [&](const SettingKey &entry) { return section == entry.section && key == entry.key; };
    if (is(keys::PictureFolder))
        return QStringLiteral("picture folder");
    if (section == keys::Rows.section)
        return QStringLiteral("number of rows");
    if (section == keys::Columns.section)
        return QStringLiteral("number of columns");
    if (is(keys::Width))
        return QStringLiteral("picture width");
    if (is(keys::Height))
        return QStringLiteral("picture height");
    if (is(keys::WebPath))
        return QStringLiteral("web path");
    return QStringLiteral("setting %1 of [%2]").arg(named(key), named(section));
}
} // namespace

Message galleryExists(const QString &galleryName)
{
    return {named(galleryName)
                + QStringLiteral(" : Gallery already exists. Would you like to proceed?") + CrLf
                + QStringLiteral("Caution: This will replace the previous gallery"),
            QStringLiteral("Gallery exists")};
}

Message galleryCreated(const QString &galleryFolder)
{
    return {QStringLiteral("Gallery created in:") + CrLf + named(galleryFolder),
            QStringLiteral("Gallery Created")};
}

bool isGalleryCreated(const Message &message)
{
    return message.title == galleryCreated({}).title;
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

namespace {
// "It contains U+2028 LINE SEPARATOR." for the characters that cannot be seen, each once.
QString invisibleCharactersOf(const QString &name)
{
    QStringList named;
    for (const QChar c : name) {
        if (isInvisibleBreak(c.unicode()) && !named.contains(characterName(c.unicode())))
            named.append(characterName(c.unicode()));
    }
    if (named.isEmpty())
        return {};
    const QString last = named.takeLast();
    const QString list = named.isEmpty()
        ? last
        : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral(" It contains %1.").arg(list);
}
} // namespace

Message unusableGalleryName(const QString &galleryName)
{
    return {QStringLiteral("\"%1\" cannot be used as a gallery name.").arg(named(galleryName))
                + invisibleCharactersOf(galleryName) + CrLf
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
    return {QStringLiteral("The folder %1 could not be read:").arg(named(folder)) + CrLf + reason,
            NoGalleryTitle};
}

Message fileInTheWay(const QString &path)
{
    return {QStringLiteral("The gallery folder %1 cannot be made, because a file of that name "
                           "is in the way.")
                    .arg(named(path))
                + CrLf + QStringLiteral("Choose another gallery name, or move the file."),
            NoGalleryTitle};
}

Message galleryFolderNotCreated(const QString &folder, const QString &reason)
{
    return {QStringLiteral("The gallery folder %1 could not be made:").arg(named(folder)) + CrLf
                + reason,
            NoGalleryTitle};
}

Message applicationFolderNotWritable(const QString &applicationFolder, const QString &folder,
                                     const QString &reason)
{
    return {QStringLiteral("The gallery folder %1 could not be made:").arg(named(folder)) + CrLf
                + reason + CrLf + CrLf
                + QStringLiteral("Galleries are made beside the program, in the folder that holds "
                                 "KVX Vellomar: %1. That folder cannot be written.")
                      .arg(named(applicationFolder))
                + CrLf
                + QStringLiteral("Install KVX Vellomar for yourself with \"bash scripts/setup.sh "
                                 "install\", or start a copy of it kept in a folder of your own."),
            NoGalleryTitle};
}

Message galleryTooLarge(const QString &galleryFolder, qint64 needed, qint64 free,
                        bool earlierGallery)
{
    QString neededText = readableSize(needed);
    QString freeText = readableSize(free);
    if (neededText == freeText) { // too close to tell apart when rounded
        neededText = QStringLiteral("%1 bytes").arg(needed);
        freeText = QStringLiteral("%1 bytes").arg(free);
    }
    return {QStringLiteral("The gallery needs %1, but only %2 are free on the disk of %3.")
                    .arg(neededText, freeText, named(galleryFolder))
                + CrLf + QStringLiteral("Nothing was written.")
                + (earlierGallery ? QStringLiteral(" ") + Unchanged : QString()),
            NoGalleryTitle};
}

Message tooManyFiles(const QString &galleryFolder, qint64 needed, qint64 free, bool earlierGallery)
{
    return {QStringLiteral("The gallery needs %1 new files, but the disk of %2 can take only %3 "
                           "more.")
                    .arg(QString::number(needed), named(galleryFolder), QString::number(free))
                + CrLf + QStringLiteral("Nothing was written.")
                + (earlierGallery ? QStringLiteral(" ") + Unchanged : QString()),
            NoGalleryTitle};
}

Message pageTooLarge(qint64 page, qint64 bytes)
{
    return {QStringLiteral("Page %1 would be %2; a page may be at most %3.")
                    .arg(QString::number(page), readableSize(bytes), readableSize(MaxPageBytes))
                + CrLf
                + QStringLiteral("Choose more rows or columns, or use fewer placeholders in the "
                                 "template. Nothing was written."),
            NoGalleryTitle};
}

Message tooManyPages(qint64 pages)
{
    return {QStringLiteral("The gallery would have %1 pages; a gallery may have at most %2.")
                    .arg(QString::number(pages), QString::number(MaxGalleryPages))
                + CrLf + QStringLiteral("Choose more rows or columns. Nothing was written."),
            NoGalleryTitle};
}

Message freeSpaceUnknown(const QString &galleryFolder, const QString &reason)
{
    return {QStringLiteral("The free space on the disk of %1 could not be read:")
                    .arg(named(galleryFolder))
                + CrLf + reason + CrLf + QStringLiteral("Nothing was written."),
            NoGalleryTitle};
}

Message galleryBusy(const QString &galleryFolder)
{
    return {QStringLiteral("The gallery folder %1 is being written by another window of KVX "
                           "Vellomar; try again when it has finished.")
                    .arg(named(galleryFolder))
                + CrLf + QStringLiteral("Nothing was written."),
            NoGalleryTitle};
}

Message galleryFolderNotOpened(const QString &galleryFolder, const QString &reason)
{
    return {QStringLiteral("The gallery folder %1 could not be opened:").arg(named(galleryFolder))
                + CrLf + reason + CrLf + QStringLiteral("Nothing was written."),
            NoGalleryTitle};
}

Message pageInTheWay(const QString &path, const QString &obstacle, bool earlierGallery)
{
    return {QStringLiteral("The page %1 cannot be replaced: %2.").arg(named(path), obstacle) + CrLf
                + QStringLiteral("Move or rename it, then press Generate again.") + CrLf + CrLf
                + nothingReplaced(earlierGallery),
            NoGalleryTitle};
}

Message cannotReplace(const QString &galleryFolder, const QString &page,
                      const shared::Error &obstacle, bool earlierGallery)
{
    using Code = shared::Error::Code;
    if (obstacle.code == Code::FolderAppendOnly || obstacle.code == Code::FolderImmutable) {
        return {QStringLiteral("The pages in %1 cannot be replaced: %2.")
                        .arg(named(galleryFolder), reason(obstacle))
                    + CrLf
                    + QStringLiteral("Have the mark taken off the folder (chattr, as root), or "
                                     "choose another gallery name, then press Generate again.")
                    + CrLf + CrLf + nothingReplaced(earlierGallery),
                NoGalleryTitle};
    }
    if (obstacle.code == Code::OthersFileInTheWay) {
        return {QStringLiteral("The page %1 cannot be replaced: %2.")
                        .arg(named(galleryFolder + page), reason(obstacle))
                    + CrLf
                    + QStringLiteral("Ask its owner to remove it, or choose another gallery "
                                     "name, then press Generate again.")
                    + CrLf + CrLf + nothingReplaced(earlierGallery),
                NoGalleryTitle};
    }
    return pageInTheWay(galleryFolder + page, reason(obstacle), earlierGallery);
}

Message pageNotWritten(const QString &path, const QString &reason, bool earlierGallery)
{
    return {QStringLiteral("The page %1 could not be written:").arg(named(path)) + CrLf + reason
                + CrLf + CrLf + nothingReplaced(earlierGallery),
            NoGalleryTitle};
}

Message outOfMemory(qint64 page, bool earlierGallery)
{
    return {QStringLiteral("There was not enough memory to build page %1.").arg(page) + CrLf + CrLf
                + nothingReplaced(earlierGallery),
            NoGalleryTitle};
}

Message buildCancelled(bool earlierGallery)
{
    return {earlierGallery
                ? QStringLiteral("Generating was cancelled. The gallery was not changed.")
                : QStringLiteral("Generating was cancelled. No page was written."),
            NoGalleryTitle};
}

Message pagesNotSaved(const QString &galleryFolder, const QString &reason, bool earlierGallery)
{
    return {QStringLiteral("The new pages could not be saved to the disk of %1:")
                    .arg(named(galleryFolder))
                + CrLf + reason + CrLf + CrLf + nothingReplaced(earlierGallery),
            NoGalleryTitle};
}

Message pageNotPutInPlace(const QString &path, const QString &reason, qsizetype replaced,
                          bool earlierGallery)
{
    QString text = QStringLiteral("The page %1 could not be put in place:").arg(named(path)) + CrLf
        + reason + CrLf + CrLf;
    if (replaced == 0) {
        text += nothingReplaced(earlierGallery);
    } else {
        text += (replaced == 1 ? QStringLiteral("Only %1 was replaced").arg(pageName(1))
                               : QStringLiteral("Only %1 to %2 were replaced")
                                     .arg(pageName(1), pageName(replaced)))
            + QStringLiteral(" by the new gallery; the later pages were not. Press Generate "
                             "again to write the whole gallery.");
    }
    return {text, NoGalleryTitle};
}

Message folderNotSaved(const QString &galleryFolder, const QString &reason)
{
    return {QStringLiteral("Every page was replaced in %1, but the folder could not be saved to "
                           "the disk:")
                    .arg(named(galleryFolder))
                + CrLf + reason + CrLf + CrLf
                + QStringLiteral("After a power cut some pages could come back as they were. "
                                 "Press Generate again to be sure."),
            NoGalleryTitle};
}

Message pagesKeptToPutInPlace(const QString &path, const QString &reason, qsizetype replaced,
                              qsizetype kept)
{
    return {QStringLiteral("The page %1 could not be put in place:").arg(named(path)) + CrLf
                + reason + CrLf + CrLf
                + (replaced == 1 ? QStringLiteral("%1 is new already. ").arg(pageName(1))
                                 : QStringLiteral("%1 to %2 are new already. ")
                                       .arg(pageName(1), pageName(replaced)))
                + QStringLiteral("The other %1 new pages are kept ready in the folder; ").arg(kept)
                + PutInPlaceLater,
            NoGalleryTitle};
}

Message galleryCompleted(const QString &galleryName, qsizetype pages)
{
    return {named(galleryName)
                + (pages == 1
                       ? QStringLiteral(" was being replaced when KVX Vellomar was stopped; its "
                                        "other page has now been put in place.")
                       : QStringLiteral(" was being replaced when KVX Vellomar was stopped; its "
                                        "other %1 pages have now been put in place.")
                             .arg(pages)),
            QStringLiteral("Gallery Completed")};
}

Message galleryNotCompleted(const QString &galleryName, const QString &recordPath, bool refused,
                            const QString &failedPath, const QString &reason, qsizetype left)
{
    const QString stopped
        = named(galleryName) + QStringLiteral(" was being replaced when KVX Vellomar was stopped");
    QString text;
    if (refused) {
        text = stopped
            + QStringLiteral(", but the record of that replacement, %1, cannot be used: %2.")
                  .arg(named(recordPath), reason)
            + CrLf + CrLf
            + QStringLiteral("Nothing was renamed. Look at that file, then move it away or "
                             "remove it to generate this gallery again.");
    } else {
        text = stopped
            + (failedPath.isEmpty()
                   ? QStringLiteral(", and its other pages could not be put in place:") + CrLf
                       + reason
                   : QStringLiteral(", and the page %1 could not be put in place:")
                           .arg(named(failedPath))
                       + CrLf + reason)
            + CrLf + CrLf
            + (left > 0 ? QStringLiteral("%1 new pages are kept ready in the folder; ").arg(left)
                        : QStringLiteral("The new pages are kept ready in the folder; "))
            + PutInPlaceLater;
    }
    return {text, QStringLiteral("Gallery not completed")};
}

QString writingPage(qint64 page, qint64 totalPages)
{
    return QStringLiteral("Writing page %1 of %2").arg(page).arg(totalPages);
}

QString savingToDisk(qint64 saved, qint64 totalPages)
{
    return QStringLiteral("Saving to disk\u2026 (%1 of %2 pages)").arg(saved).arg(totalPages);
}

QString puttingPageInPlace(qint64 page, qint64 totalPages)
{
    return QStringLiteral("Putting page %1 of %2 in place").arg(page).arg(totalPages) + CrLf
        + QStringLiteral("The gallery is being replaced; this can no longer be cancelled.");
}

QString folderInTheWay()
{
    return QStringLiteral("a folder of that name is in its place");
}

QString unchangeableFileInTheWay()
{
    return QStringLiteral("the file is marked as not to be changed or replaced (immutable or "
                          "append-only; see lsattr and chattr)");
}

QString folderAppendOnly()
{
    return QStringLiteral("the gallery folder is marked append-only, so files can be added to "
                          "it but none can be replaced or removed (see lsattr and chattr)");
}

QString folderImmutable()
{
    return QStringLiteral("the gallery folder is marked immutable, so nothing in it can be "
                          "added, replaced or removed (see lsattr and chattr)");
}

QString othersFileInTheWay(quint32 owner)
{
    return QStringLiteral("it belongs to %1, and in this gallery folder (its sticky bit is set) "
                          "only a file's owner may replace it")
        .arg(userName(owner));
}

QString groupsNotKept(qsizetype pages, quint32 group)
{
    if (pages == 1)
        return QStringLiteral("One replaced page could not keep its group %1 and now has your "
                              "own group.")
            .arg(groupName(group));
    return QStringLiteral("%1 replaced pages could not keep their group %2 and now have your own "
                          "group.")
        .arg(QString::number(pages), groupName(group));
}

QString aclsNotKept(qsizetype pages)
{
    if (pages == 1)
        return QStringLiteral("One replaced page could not keep its access list (ACL); see "
                              "getfacl for who may read or change it now.");
    return QStringLiteral("%1 replaced pages could not keep their access lists (ACLs); see "
                          "getfacl for who may read or change them now.")
        .arg(QString::number(pages));
}

QString stagedFilesLeft(qsizetype files, const QString &reason)
{
    if (files == 1)
        return QStringLiteral("One hidden file of the new pages could not be removed from the "
                              "folder (%1); remove it yourself.")
            .arg(reason);
    return QStringLiteral("%1 hidden files of the new pages could not be removed from the folder "
                          "(%2); remove them yourself.")
        .arg(QString::number(files), reason);
}

Message previewRefused(Message refusal)
{
    refusal.title = QStringLiteral("No preview");
    return refusal;
}

Message noPictureFolderForPreview()
{
    return previewRefused(
        {QStringLiteral("Choose the folder that holds your pictures on the Graphics page first, "
                        "then choose Preview in Browser again."),
         {}});
}

Message previewInsideProgramFolder(const QString &previewFolder, const QString &programFolder)
{
    return previewRefused(
        {QStringLiteral("The preview would go into %1, inside the folder that holds KVX Vellomar "
                        "(%2), where the galleries are. Nothing was written.")
                 .arg(named(previewFolder), named(programFolder))
             + CrLf
             + QStringLiteral("Previews go into the cache folder, $XDG_CACHE_HOME or ~/.cache: "
                              "let it be a folder outside the program's."),
         {}});
}

namespace {
// A folder of the previews refused: what is wrong with it, that nothing was written, and what
// the user may do.
Message previewFolderRefused(const QString &wrong, const QString &remedy)
{
    return previewRefused({wrong + QStringLiteral(" Nothing was written.") + CrLf + remedy, {}});
}

const QString ChoosePreviewAgain = QStringLiteral(", then choose Preview in Browser again.");
} // namespace

Message previewFolderIsLink(const QString &folder)
{
    return previewFolderRefused(
        QStringLiteral("The preview folder %1 is a symbolic link. KVX Vellomar writes previews "
                       "only into folders it made itself, never through a link.")
            .arg(named(folder)),
        QStringLiteral("Move the link away") + ChoosePreviewAgain);
}

Message previewFolderInTheWay(const QString &folder)
{
    return previewFolderRefused(
        QStringLiteral("The preview folder %1 cannot be made, because a file of that name is in "
                       "the way.")
            .arg(named(folder)),
        QStringLiteral("Move the file away") + ChoosePreviewAgain);
}

Message previewFolderOfOthers(const QString &folder, quint32 owner)
{
    return previewFolderRefused(
        QStringLiteral("The preview folder %1 belongs to %2, not to you. KVX Vellomar writes "
                       "previews only into folders of your own.")
            .arg(named(folder), userName(owner)),
        QStringLiteral("Move the folder away") + ChoosePreviewAgain);
}

Message previewFolderOpenToOthers(const QString &folder)
{
    return previewFolderRefused(
        QStringLiteral("Others may write in the preview folder %1. KVX Vellomar writes previews "
                       "only into folders that nobody else may change.")
            .arg(named(folder)),
        QStringLiteral("Let only yourself write there (chmod go-w), or move the folder away")
            + ChoosePreviewAgain);
}

Message cacheFolderOfOthers(const QString &folder, quint32 owner)
{
    return previewFolderRefused(
        QStringLiteral("The folder %1, which holds the previews, belongs to %2, not to you.")
            .arg(named(folder), userName(owner)),
        CacheFolderHint);
}

Message cacheFolderOpenToOthers(const QString &folder)
{
    return previewFolderRefused(
        QStringLiteral("Others may write in the folder %1, which holds the previews, and its "
                       "sticky bit is not set, so they could put folders of their own in place "
                       "of the preview's.")
            .arg(named(folder)),
        CacheFolderHint);
}

Message browserNotStarted(const QString &firstPage)
{
    return {QStringLiteral("The preview is ready, but no web browser could be started to show "
                           "it. Open this address in your browser:")
                + CrLf + firstPage,
            QStringLiteral("Preview in Browser")};
}

Message fileManagerNotStarted(const QString &folder)
{
    return {QStringLiteral("No file manager could be started to show the gallery folder %1.")
                .arg(named(folder)),
            QStringLiteral("Open Folder")};
}

Message pictureFolderUnreadable(const QString &folder, const QString &reason)
{
    return {QStringLiteral("The folder %1 could not be read:").arg(named(folder)) + CrLf + reason
                + CrLf + QStringLiteral("The picture folder stays as it was."),
            QStringLiteral("Pictures")};
}

Message templateUnreadable(const QString &path, const QString &reason)
{
    return {QStringLiteral("The template %1 could not be read:").arg(named(path)) + CrLf + reason,
            QStringLiteral("Template")};
}

Message settingsNotSaved(const QString &path, const QString &reason)
{
    return {
        QStringLiteral("Your settings could not be saved to the settings file %1:").arg(named(path))
            + CrLf + reason + CrLf + CrLf + KeptForThisRun,
        QStringLiteral("Settings not saved")};
}

QString notARegularFile(shared::FileKind kind)
{
    using shared::FileKind;
    switch (kind) {
    case FileKind::Folder:
        return QStringLiteral("It is a folder, not a file.");
    case FileKind::NamedPipe:
        return QStringLiteral("It is a named pipe, not a regular file.");
    case FileKind::Device:
        return QStringLiteral("It is a device, not a regular file.");
    case FileKind::Socket:
        return QStringLiteral("It is a socket, not a regular file.");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("It is not a regular file.");
}

QString fileTooLarge(qint64 size, shared::FileUse use)
{
    const qint64 limit = shared::maxReadBytes(use);
    const QString text = use == shared::FileUse::Settings
        ? QStringLiteral("It is %1 (%2 bytes); a settings file can be at most %3 (%4 bytes).")
        : QStringLiteral("It is %1 (%2 bytes); a template can be at most %3 (%4 bytes).");
    return text.arg(readableSize(size), QString::number(size), readableSize(limit),
                    QString::number(limit));
}

QString notEnoughMemoryToRead(qint64 size)
{
    return QStringLiteral("There is not enough memory to read its %1.").arg(readableSize(size));
}

QString reason(const shared::Error &error)
{
    using Code = shared::Error::Code;
    switch (error.code) {
    case Code::None:
    case Code::Cancelled:
    case Code::FolderBusy:
        break;
    case Code::System:
        return qt_error_string(error.systemError);
    case Code::NotARegularFile:
        return notARegularFile(error.kind);
    case Code::TooLarge:
        return fileTooLarge(error.size, error.use);
    case Code::NotEnoughMemory:
        return notEnoughMemoryToRead(error.size);
    case Code::FolderInTheWay:
        return folderInTheWay();
    case Code::UnchangeableFileInTheWay:
        return unchangeableFileInTheWay();
    case Code::FolderAppendOnly:
        return folderAppendOnly();
    case Code::FolderImmutable:
        return folderImmutable();
    case Code::OthersFileInTheWay:
        return othersFileInTheWay(error.owner);
    case Code::SettingsFileChanged:
        return settingsFileChanged();
    case Code::CommitRecordIsLink:
        return QStringLiteral("it is a link, not a file of its own");
    case Code::CommitRecordDamaged:
        return QStringLiteral("it is cut off or damaged");
    case Code::CommitRecordNamesOthers:
        return QStringLiteral("it names files that are not the gallery's pages");
    case Code::CommitRecordOfOthers:
        return QStringLiteral("it was left by %1, not by you").arg(userName(error.owner));
    }
    return {};
}

Message settingsSetAside(const QString &path, const QString &keptAs)
{
    return {QStringLiteral("The settings file %1 could not be read: it is not a settings file "
                           "KVX Vellomar understands.")
                    .arg(named(path))
                + CrLf
                + QStringLiteral("It is kept unchanged as %1. KVX Vellomar starts with its "
                                 "default settings and saves them in a new file.")
                      .arg(named(keptAs)),
            QStringLiteral("Settings not read")};
}

Message settingsNotRead(const QString &path, const QString &reason)
{
    return {QStringLiteral("The settings file %1 could not be read:").arg(named(path)) + CrLf
                + reason + CrLf + CrLf
                + QStringLiteral("KVX Vellomar starts with its default settings and leaves the "
                                 "file as it is. ")
                + KeptForThisRun,
            QStringLiteral("Settings not read")};
}

Message settingsNotSavedToFile(const QString &path, const QString &reason)
{
    return {QStringLiteral("The settings file %1 could not be read:").arg(named(path)) + CrLf
                + reason + CrLf + CrLf
                + QStringLiteral("Your settings are not being saved: KVX Vellomar leaves the "
                                 "file as it is. ")
                + KeptForThisRun,
            QStringLiteral("Settings not saved")};
}

Message settingTooLarge(const QString &section, const QString &key, const QString &path,
                        qint64 fileSize, qint64 limit)
{
    return {QStringLiteral("The %1 is too long to be saved: with it, the settings file %2 would "
                           "be %3 (%4 bytes), and a settings file can be at most %5 (%6 bytes).")
                    .arg(settingName(section, key), named(path), readableSize(fileSize),
                         QString::number(fileSize), readableSize(limit), QString::number(limit))
                + CrLf + CrLf
                + QStringLiteral("The field keeps what you typed, for this run only; the "
                                 "settings file keeps the earlier %1.")
                      .arg(settingName(section, key)),
            QStringLiteral("Settings not saved")};
}

QString notASettingsFile()
{
    return QStringLiteral("It is not a settings file KVX Vellomar understands.");
}

QString settingsFileChanged()
{
    return QStringLiteral("Something else changed or replaced it while it was being saved.");
}

} // namespace shared::messages

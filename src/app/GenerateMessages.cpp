#include "app/GenerateMessages.h"

#include "shared/CharacterNames.h"
#include "shared/FileNames.h"
#include "shared/ReadLimits.h"

#include <QStringList>

#include <array>
#include <grp.h>

using namespace shared::messages;

namespace app {

namespace {

const QString Unchanged = QStringLiteral("The earlier gallery is unchanged.");

Message noGallery(const QString &text)
{
    return {text, QStringLiteral("No gallery")};
}

// A sentence ending in ":", then why.
QString because(const QString &sentence, const QString &why)
{
    return sentence + CrLf + why;
}

// After "Nothing was written. " or "No page was replaced. ": only a gallery that was there
// can be unchanged.
QString nothingReplaced(bool earlierGallery)
{
    return earlierGallery ? QStringLiteral("No page was replaced. ") + Unchanged
                          : QStringLiteral("No page was written.");
}

QString nothingWritten(bool earlierGallery)
{
    return QStringLiteral("Nothing was written.")
        + (earlierGallery ? QStringLiteral(" ") + Unchanged : QString());
}

QString pageName(qint64 page)
{
    return QString::fromLatin1(shared::pageFileName(page));
}

// A group as ls shows it: by name, or by number when the system has none.
QString groupName(quint32 gid)
{
    std::array<char, 4096> buffer {};
    group entry = {};
    group *found = nullptr;
    if (::getgrgid_r(gid_t(gid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return named(QString::fromLocal8Bit(found->gr_name));
    return QString::number(gid);
}

// "It contains U+2028 LINE SEPARATOR." for the characters that cannot be seen, each once.
QString invisibleCharactersOf(const QString &name)
{
    QStringList named;
    for (const QChar c : name) {
        if (shared::isInvisibleBreak(c.unicode())
            && !named.contains(shared::characterName(c.unicode())))
            named.append(shared::characterName(c.unicode()));
    }
    if (named.isEmpty())
        return {};
    const QString last = named.takeLast();
    const QString list = named.isEmpty()
        ? last
        : named.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral(" It contains %1.").arg(list);
}

// What keeps a page from being replaced: a mark on the gallery folder, another user's page,
// or something on its name.
Message cannotReplace(const gallery::BuildOutcome &built)
{
    using Code = shared::Error::Code;
    const QString after = CrLf + CrLf + nothingReplaced(built.earlier);
    const QString why = reason(built.error);
    if (built.error.code == Code::FolderAppendOnly || built.error.code == Code::FolderImmutable)
        return noGallery(
            QStringLiteral("The pages in %1 cannot be replaced: %2.")
                .arg(named(built.galleryFolder), why)
            + CrLf
            + QStringLiteral("Have the mark taken off the folder (chattr, as root), or choose "
                             "another gallery name, then press Generate again.")
            + after);
    const QString page = QStringLiteral("The page %1 cannot be replaced: %2.")
                             .arg(named(built.galleryFolder + built.page), why)
        + CrLf;
    if (built.error.code == Code::OthersFileInTheWay)
        return noGallery(page
                         + QStringLiteral("Ask its owner to remove it, or choose another gallery "
                                          "name, then press Generate again.")
                         + after);
    return noGallery(page + QStringLiteral("Move or rename it, then press Generate again.")
                     + after);
}

Message closing(const gallery::BuildOutcome &built)
{
    using What = gallery::BuildOutcome::What;
    const QString folder = named(built.galleryFolder);
    const QString page = named(built.galleryFolder + built.page);
    const QString why = reason(built.error);
    const QString notInPlace
        = because(QStringLiteral("The page %1 could not be put in place:").arg(page), why) + CrLf
        + CrLf;
    switch (built.what) {
    case What::Created:
        return {QStringLiteral("Gallery created in:") + CrLf + folder,
                QStringLiteral("Gallery Created")};
    case What::Busy:
        return noGallery(QStringLiteral("The gallery folder %1 is being written by another "
                                        "window of KVX Vellomar; try again when it has finished.")
                             .arg(folder)
                         + CrLf + QStringLiteral("Nothing was written."));
    case What::NotOpened:
        return noGallery(
            because(QStringLiteral("The gallery folder %1 could not be opened:").arg(folder), why)
            + CrLf + QStringLiteral("Nothing was written."));
    case What::RecoveryFailed:
        return recoveryMessage(built.recovery);
    case What::TooManyPages:
        return noGallery(
            QStringLiteral("The gallery would have %1 pages; a gallery may have at most %2.")
                .arg(QString::number(built.needed), QString::number(shared::MaxGalleryPages))
            + CrLf + QStringLiteral("Choose more rows or columns. Nothing was written."));
    case What::FreeSpaceUnknown:
        return noGallery(
            because(
                QStringLiteral("The free space on the disk of %1 could not be read:").arg(folder),
                why)
            + CrLf + QStringLiteral("Nothing was written."));
    case What::PageTooLarge:
        return noGallery(QStringLiteral("Page %1 would be %2; a page may be at most %3.")
                             .arg(QString::number(built.pageNumber), readableSize(built.needed),
                                  readableSize(shared::MaxPageBytes))
                         + CrLf
                         + QStringLiteral("Choose more rows or columns, or use fewer "
                                          "placeholders in the template. Nothing was written."));
    case What::TooLarge: {
        QString needed = readableSize(built.needed);
        QString free = readableSize(built.available);
        if (needed == free) { // too close to tell apart when rounded
            needed = QStringLiteral("%1 bytes").arg(built.needed);
            free = QStringLiteral("%1 bytes").arg(built.available);
        }
        return noGallery(QStringLiteral("The gallery needs %1, but only %2 are free on the disk "
                                        "of %3.")
                             .arg(needed, free, folder)
                         + CrLf + nothingWritten(built.earlier));
    }
    case What::TooManyFiles:
        return noGallery(
            QStringLiteral("The gallery needs %1 new files, but the disk of %2 can "
                           "take only %3 more.")
                .arg(QString::number(built.needed), folder, QString::number(built.available))
            + CrLf + nothingWritten(built.earlier));
    case What::InTheWay:
        return cannotReplace(built);
    case What::PageNotWritten:
        return noGallery(because(QStringLiteral("The page %1 could not be written:").arg(page), why)
                         + CrLf + CrLf + nothingReplaced(built.earlier));
    case What::OutOfMemory:
        return noGallery(
            QStringLiteral("There was not enough memory to build page %1.").arg(built.pageNumber)
            + CrLf + CrLf + nothingReplaced(built.earlier));
    case What::Cancelled:
        return noGallery(built.earlier
                             ? QStringLiteral("Generating was cancelled. The gallery was not "
                                              "changed.")
                             : QStringLiteral("Generating was cancelled. No page was written."));
    case What::FolderNotSaved:
        return noGallery(
            because(QStringLiteral("Every page was replaced in %1, but the folder could not be "
                                   "saved to the disk:")
                        .arg(folder),
                    why)
            + CrLf + CrLf
            + QStringLiteral("After a power cut some pages could come back as they were. Press "
                             "Generate again to be sure."));
    case What::PagesKept:
        return noGallery(notInPlace
                         + (built.replaced == 1
                                ? QStringLiteral("%1 is new already. ").arg(pageName(1))
                                : QStringLiteral("%1 to %2 are new already. ")
                                      .arg(pageName(1), pageName(built.replaced)))
                         + QStringLiteral("The other %1 new pages are kept ready in the folder; ")
                               .arg(built.kept)
                         + putInPlaceLater());
    case What::PagesNotSaved:
        return noGallery(
            because(
                QStringLiteral("The new pages could not be saved to the disk of %1:").arg(folder),
                why)
            + CrLf + CrLf + nothingReplaced(built.earlier));
    case What::PageNotPutInPlace:
        if (built.replaced == 0)
            return noGallery(notInPlace + nothingReplaced(built.earlier));
        return noGallery(notInPlace
                         + (built.replaced == 1
                                ? QStringLiteral("Only %1 was replaced").arg(pageName(1))
                                : QStringLiteral("Only %1 to %2 were replaced")
                                      .arg(pageName(1), pageName(built.replaced)))
                         + QStringLiteral(" by the new gallery; the later pages were not. Press "
                                          "Generate again to write the whole gallery."));
    }
    return {};
}

// The sentence for one, or the one for n with n as its %1.
QString counted(qsizetype n, const QString &one, const QString &many)
{
    return n == 1 ? one : many.arg(n);
}

// Sentences added to a closing message: replaced pages that could not keep their group (the
// first one's) or their access ACL, and staged files that could not be removed again. A
// group or an ACL lost on a page that never went in place is nothing to tell.
QString notes(const host::StagingNotes &notes, bool replaced)
{
    const QString gap = CrLf + CrLf;
    QString text;
    if (replaced && notes.groupsNotKept > 0)
        text += gap
            + counted(notes.groupsNotKept,
                      QStringLiteral("One replaced page could not keep its group %1 and now has "
                                     "your own group."),
                      QStringLiteral("%1 replaced pages could not keep their group %2 and now "
                                     "have your own group."))
                  .arg(groupName(notes.group));
    if (replaced && notes.aclsNotKept > 0)
        text += gap
            + counted(notes.aclsNotKept,
                      QStringLiteral("One replaced page could not keep its access list (ACL); "
                                     "see getfacl for who may read or change it now."),
                      QStringLiteral("%1 replaced pages could not keep their access lists "
                                     "(ACLs); see getfacl for who may read or change them now."));
    if (notes.leftBehind > 0)
        text += gap
            + counted(notes.leftBehind,
                      QStringLiteral("One hidden file of the new pages could not be removed from "
                                     "the folder (%1); remove it yourself."),
                      QStringLiteral("%1 hidden files of the new pages could not be removed from "
                                     "the folder (%2); remove them yourself."))
                  .arg(reason(notes.leftReason));
    return text;
}

} // namespace

Message noPictureFolderYet()
{
    return noGallery(QStringLiteral("Choose the folder that holds your pictures on the Graphics "
                                    "page first, then press Generate again."));
}

Message unusableGalleryName(const QString &galleryName)
{
    return noGallery(
        QStringLiteral("\"%1\" cannot be used as a gallery name.").arg(named(galleryName))
        + invisibleCharactersOf(galleryName) + CrLf
        + QStringLiteral("The gallery name becomes a folder name: it must not be empty, \".\" or "
                         "\"..\", and must not contain \"/\" or a control character such as a "
                         "line break or a tab, which would make a folder with an invisible or "
                         "two-line name."));
}

Message getReadyMessage(const GetReadyOutcome &outcome)
{
    using Refusal = GetReadyOutcome::Refusal;
    const QString folder = named(outcome.folder);
    const QString why = reason(outcome.error);
    const QString notMade
        = because(QStringLiteral("The gallery folder %1 could not be made:").arg(folder), why);
    if (outcome.result == GetReadyResult::Declined)
        return noGallery(QStringLiteral("Gallery could not be created"));
    switch (outcome.refusal) {
    case Refusal::None:
        break;
    case Refusal::UnusableName:
        return unusableGalleryName(outcome.folder);
    case Refusal::ProgramFolderUnknown:
        return noGallery(QStringLiteral("The folder that holds KVX Vellomar could not be found, "
                                        "so there is no place for the gallery. Nothing was "
                                        "created."));
    case Refusal::ProgramFolderUnreadable:
        return noGallery(
            because(QStringLiteral("The folder %1 could not be read:").arg(folder), why));
    case Refusal::FileInTheWay:
        return noGallery(QStringLiteral("The gallery folder %1 cannot be made, because a file of "
                                        "that name is in the way.")
                             .arg(folder)
                         + CrLf + QStringLiteral("Choose another gallery name, or move the file."));
    case Refusal::ProgramFolderNotWritable:
        return noGallery(
            notMade + CrLf + CrLf
            + QStringLiteral("Galleries are made beside the program, in the folder that holds "
                             "KVX Vellomar: %1. That folder cannot be written.")
                  .arg(named(outcome.programFolder))
            + CrLf
            + QStringLiteral("Install KVX Vellomar for yourself with \"bash scripts/setup.sh "
                             "install\", or start a copy of it kept in a folder of your own."));
    case Refusal::FolderNotCreated:
        return noGallery(notMade);
    }
    return {};
}

Message buildMessage(const gallery::BuildOutcome &outcome)
{
    Message message = closing(outcome);
    message.text += notes(outcome.notes, outcome.replaced > 0);
    return message;
}

Message fileManagerNotStarted(const QString &folder)
{
    return {QStringLiteral("No file manager could be started to show the gallery folder %1.")
                .arg(named(folder)),
            QStringLiteral("Open Folder")};
}

} // namespace app

/*
 * Puts into words how Generate ended, as messages that pair a text with a title, and leaves
 * showing them to the caller. getReadyMessage covers the steps before a build and buildMessage the
 * build itself: it takes the text from notCreated, or the whole message from the recovery, and
 * then appends the notes on the staging. Small helpers supply the closing sentences about an
 * earlier gallery, so that different failures end in the same words. An empty message from
 * getReadyMessage means that nothing stands in the way of the build. Nothing is remembered between
 * calls.
 */
#include "app/GenerateMessages.h"

#include "shared/CharacterNames.h"

#include <QStringList>

#include <array>
#include <grp.h>

using namespace shared::messages;
using namespace Qt::StringLiterals;

namespace app {

namespace {

// Shared by nothingReplaced and nothingWritten. It has no leading space, so each of them puts the
// space before it.
const QString Unchanged = u"The earlier gallery is unchanged."_s;

// The title also covers a build that replaced some pages and then stopped, because buildMessage
// sends every text of notCreated through here.
Message noGallery(const QString &text)
{
    return {text, u"No gallery"_s};
}

// Only a gallery that was there can be unchanged.
QString nothingReplaced(bool earlierGallery)
{
    return earlierGallery ? u"No page was replaced. "_s + Unchanged : u"No page was written."_s;
}

// With no earlier gallery the second sentence is left out, not reworded: false gives "Nothing was
// written." alone.
QString nothingWritten(bool earlierGallery)
{
    return u"Nothing was written."_s + (earlierGallery ? QLatin1Char(' ') + Unchanged : QString());
}

// The new pages from the first to the n-th, by their names.
QString pagesUpTo(qsizetype n)
{
    // n counts from 1: one page is named alone, three as the first name "to" the third.
    // PageNotPutInPlace deals with 0 before it calls this, since a range cannot end before the
    // first page.
    const QString first = QString::fromLatin1(shared::pageFileName(1));
    return n == 1 ? first : u"%1 to %2"_s.arg(first, QString::fromLatin1(shared::pageFileName(n)));
}

// A group as ls shows it: by name, or by number when the system has none.
QString groupName(quint32 gid)
{
    // getgrgid_r puts the strings of the entry into this buffer, so gr_name is good only while the
    // buffer lives. It is copied into a QString before the return.
    std::array<char, 4096> buffer {};
    group entry = {};
    group *found = nullptr;
    // Both tests are needed: an unknown number is no error, it returns 0 and leaves found null. An
    // entry too big for the buffer returns an error, and then the number is shown as well.
    if (::getgrgid_r(gid_t(gid), &entry, buffer.data(), buffer.size(), &found) == 0 && found)
        return named(QString::fromLocal8Bit(found->gr_name));
    return QString::number(gid);
}

// "It contains U+2028 LINE SEPARATOR." for the characters that cannot be seen, each once.
QString invisibleCharactersOf(const QString &name)
{
    // This list hides the function named() for the rest of the body.
    QStringList named;
    for (const QChar c : name) {
        if (shared::isInvisibleBreak(c.unicode()))
            named.append(shared::characterName(c.unicode()));
    }
    // Keeps the first of equal names, so the characters are told in the order in which they
    // appear.
    named.removeDuplicates();
    if (named.isEmpty())
        return {};
    // Taking the last name out shortens the list, so the isEmpty() below asks whether there was
    // just one. Three names A, B and C read "A, B and C"; a single one reads "A".
    const QString last = named.takeLast();
    return u" It contains %1."_s.arg(named.isEmpty() ? last
                                                     : named.join(u", "_s) + u" and "_s + last);
}

// Why a build made no gallery, or only part of one.
QString notCreated(const gallery::BuildOutcome &built)
{
    using What = gallery::BuildOutcome::What;
    // Folder and page are joined without a separator, so galleryFolder has to end in "/".
    // folderRefusal adds that slash when it fills in an outcome of its own.
    const QString folder = named(built.galleryFolder);
    const QString page = named(built.galleryFolder + built.page);
    const QString why = reason(built.error);
    // A sentence ending in ":" with its %1 filled, then why.
    const auto failed = [&why](const QString &sentence, const QString &name) {
        // The reason is added after arg() has run, so a "%1" inside it stays plain text. The
        // result ends in one line break; a caller that adds another gets a blank line.
        return sentence.arg(name) + CrLf + why + CrLf;
    };
    const QString notInPlace = failed(u"The page %1 could not be put in place:"_s, page) + CrLf;
    switch (built.what) {
    // buildMessage words these two itself and does not ask here. They leave the switch for the
    // empty string at the end.
    case What::Created:
    case What::RecoveryFailed:
        break;
    case What::Busy:
        return u"The gallery folder %1 is being written by another window of KVX Vellomar; try "
               "again when it has finished.\r\nNothing was written."_s.arg(folder);
    // The flag is false whatever the outcome holds, so with the folder not opened or its disk not
    // measured the text says nothing about an earlier gallery.
    case What::NotOpened:
    case What::FreeSpaceUnknown:
        return failed(built.what == What::NotOpened
                          ? u"The gallery folder %1 could not be opened:"_s
                          : u"The free space on the disk of %1 could not be read:"_s,
                      folder)
            + nothingWritten(false);
    // What needed counts depends on the case: pages here, bytes for PageTooLarge and TooLarge, new
    // files for TooManyFiles.
    case What::TooManyPages:
        return u"The gallery would have %1 pages; a gallery may have at most %2.\r\nChoose more "
               "rows or columns. Nothing was written."_s.arg(
                   QString::number(built.needed), QString::number(shared::MaxGalleryPages));
    case What::PageTooLarge:
        return u"Page %1 would be %2; a page may be at most %3.\r\nChoose more rows or columns, or "
               "use fewer placeholders in the template. Nothing was written."_s.arg(
                   QString::number(built.pageNumber), readableSize(built.needed),
                   readableSize(shared::MaxPageBytes));
    case What::TooLarge: {
        // In bytes when the two are too close to tell apart rounded.
        const bool close = readableSize(built.needed) == readableSize(built.available);
        const auto size
            = [close](qint64 n) { return close ? u"%1 bytes"_s.arg(n) : readableSize(n); };
        // One arg() call with several strings fills all the places at once, so a folder name that
        // contains "%2" is not taken for a place to fill.
        return u"The gallery needs %1, but only %2 are free on the disk of %3.\r\n"_s.arg(
                   size(built.needed), size(built.available), folder)
            + nothingWritten(built.earlier);
    }
    case What::TooManyFiles:
        return u"The gallery needs %1 new files, but the disk of %2 can take only %3 more.\r\n"_s
                   .arg(QString::number(built.needed), folder, QString::number(built.available))
            + nothingWritten(built.earlier);
    case What::InTheWay: { // the folder's mark, another user's page, or something on its name
        using Code = shared::Error::Code;
        // A mark on the folder stops every page, so it changes both the subject of the sentence,
        // folder instead of page, and the advice.
        const bool marked = built.error.code == Code::FolderAppendOnly
            || built.error.code == Code::FolderImmutable;
        // There are three kinds of advice: take the mark off, ask the owner when the file is
        // another user's, and otherwise move or rename what is there.
        return (marked ? u"The pages in %1 cannot be replaced: %2.\r\n"_s
                       : u"The page %1 cannot be replaced: %2.\r\n"_s)
                   .arg(marked ? folder : page, why)
            + (marked ? u"Have the mark taken off the folder (chattr, as root), or choose another "
                        "gallery name, then press Generate again."_s
                   : built.error.code == Code::OthersFileInTheWay
                   ? u"Ask its owner to remove it, or choose another gallery name, then press "
                     "Generate again."_s
                   : u"Move or rename it, then press Generate again."_s)
            + CrLf + CrLf + nothingReplaced(built.earlier);
    }
    case What::PageNotWritten:
        return failed(u"The page %1 could not be written:"_s, page) + CrLf
            + nothingReplaced(built.earlier);
    case What::OutOfMemory:
        return u"There was not enough memory to build page %1.\r\n\r\n"_s.arg(built.pageNumber)
            + nothingReplaced(built.earlier);
    case What::Cancelled:
        return built.earlier ? u"Generating was cancelled. The gallery was not changed."_s
                             : u"Generating was cancelled. No page was written."_s;
    // The pages are in place here, but a rename is certain to last through a power cut only once
    // the folder itself has been saved. Hence the advice to generate again although no page is
    // missing.
    case What::FolderNotSaved:
        return failed(u"Every page was replaced in %1, but the folder could not be saved to the "
                      "disk:"_s,
                      folder)
            + u"\r\nAfter a power cut some pages could come back as they were. Press Generate "
              u"again to be sure."_s;
    // Unlike PageNotPutInPlace, the remaining pages still exist and can be put in place later, so
    // the text promises that. With 3 replaced and 4 kept, the first to the third "are new already"
    // and the "other 4" wait.
    case What::PagesKept:
        return notInPlace + pagesUpTo(built.replaced) + (built.replaced == 1 ? u" is"_s : u" are"_s)
            + u" new already. The other %1 new pages are kept ready in the folder; "_s.arg(
                built.kept)
            + putInPlaceLater();
    case What::PagesNotSaved:
        return failed(u"The new pages could not be saved to the disk of %1:"_s, folder) + CrLf
            + nothingReplaced(built.earlier);
    case What::PageNotPutInPlace:
        // Has to come before the text below, which names the replaced pages as a range and so
        // needs at least one.
        if (built.replaced == 0)
            return notInPlace + nothingReplaced(built.earlier);
        return notInPlace + u"Only "_s + pagesUpTo(built.replaced)
            + (built.replaced == 1 ? u" was"_s : u" were"_s)
            + u" replaced by the new gallery; the later pages were not. Press Generate again to "
              "write the whole gallery."_s;
    }
    return {};
}

// What the staging could not do; a group or an ACL lost on a page never put in place is not told.
QString notes(const host::StagingNotes &notes, bool replaced)
{
    // After a blank line, the text for one, or the one for n with n as its %1.
    const auto note = [](qsizetype n, const char *one, const char *many) {
        // arg() fills the lowest-numbered place left. For n = 3 the count takes %1 and leaves %2
        // to the caller's own arg(); the text for one has no count, so there the caller's arg()
        // fills %1. Thus one arg() after note() serves both texts.
        return CrLf + CrLf + (n == 1 ? QString::fromLatin1(one) : QString::fromLatin1(many).arg(n));
    };
    QString text;
    if (replaced && notes.groupsNotKept > 0)
        text += note(notes.groupsNotKept,
                     "One replaced page could not keep its group %1 and now has your own group.",
                     "%1 replaced pages could not keep their group %2 and now have your own group.")
                    .arg(groupName(notes.group));
    if (replaced && notes.aclsNotKept > 0)
        text += note(notes.aclsNotKept,
                     "One replaced page could not keep its access list (ACL); see getfacl for who "
                     "may read or change it now.",
                     "%1 replaced pages could not keep their access lists (ACLs); see getfacl for "
                     "who may read or change them now.");
    // Does not depend on replaced: hidden files can stay behind even when no page was put in
    // place.
    if (notes.leftBehind > 0)
        text += note(notes.leftBehind,
                     "One hidden file of the new pages could not be removed from the folder (%1); "
                     "remove it yourself.",
                     "%1 hidden files of the new pages could not be removed from the folder (%2); "
                     "remove them yourself.")
                    .arg(reason(notes.leftReason));
    return text;
}

} // namespace

Message noPictureFolderYet()
{
    return noGallery(u"Choose the folder that holds your pictures on the Graphics page first, then "
                     "press Generate again."_s);
}

// previewRefusal uses this text too, under its own title, so the wording has to suit both.
Message unusableGalleryName(const QString &galleryName)
{
    return noGallery(
        u"\"%1\" cannot be used as a gallery name."_s.arg(named(galleryName))
        + invisibleCharactersOf(galleryName)
        + u"\r\nThe gallery name becomes a folder name: it must not be empty, \".\" or \"..\", and "
          "must not contain \"/\" or a control character such as a line break or a tab, which "
          "would "
          "make a folder with an invisible or two-line name."_s);
}

Message getReadyMessage(const GetReadyOutcome &outcome)
{
    using Refusal = GetReadyOutcome::Refusal;
    const QString folder = named(outcome.folder);
    const QString why = reason(outcome.error);
    // Tested before the refusal, which is not looked at once the user has declined.
    if (outcome.result == GetReadyResult::Declined)
        return noGallery(u"Gallery could not be created"_s);
    switch (outcome.refusal) {
    case Refusal::None:
        break;
    case Refusal::UnusableName:
        // Hands over the name as it is, not the local folder: unusableGalleryName calls named()
        // itself and has to search the original characters for invisible ones.
        return unusableGalleryName(outcome.folder);
    case Refusal::ProgramFolderUnknown:
        return noGallery(u"The folder that holds KVX Vellomar could not be found, so there is no "
                         "place for the gallery. Nothing was created."_s);
    case Refusal::ProgramFolderUnreadable:
        return noGallery(u"The folder %1 could not be read:\r\n%2"_s.arg(folder, why));
    case Refusal::FileInTheWay:
        return noGallery(
            u"The gallery folder %1 cannot be made, because a file of that name is in the "
            "way.\r\nChoose another gallery name, or move the file."_s.arg(folder));
    // Both share the first sentence and the reason; only a program folder that cannot be written
    // adds where galleries go and what to do. That second text has a %1 of its own, filled with
    // the program folder.
    case Refusal::ProgramFolderNotWritable:
    case Refusal::FolderNotCreated:
        return noGallery(u"The gallery folder %1 could not be made:\r\n%2"_s.arg(folder, why)
                         + (outcome.refusal == Refusal::FolderNotCreated
                                ? QString()
                                : u"\r\n\r\nGalleries are made beside the program, in the folder "
                                  "that holds KVX Vellomar: %1. That folder cannot be "
                                  "written.\r\nInstall KVX Vellomar for yourself with \"bash "
                                  "scripts/setup.sh install\", or start a copy of it kept in a "
                                  "folder of your own."_s.arg(named(outcome.programFolder))));
    }
    return {};
}

Message buildMessage(const gallery::BuildOutcome &outcome)
{
    using What = gallery::BuildOutcome::What;
    // A failed recovery keeps the title that recoveryMessage gives it; all other failures get "No
    // gallery".
    Message message = outcome.what == What::Created
        ? Message {u"Gallery created in:\r\n"_s + named(outcome.galleryFolder),
                   u"Gallery Created"_s}
        : outcome.what == What::RecoveryFailed ? recoveryMessage(outcome.recovery)
                                               : noGallery(notCreated(outcome));
    // Added to successes and failures alike. A build that stopped after replacing 2 pages still
    // tells of groups and access lists lost, because those pages are in use.
    message.text += notes(outcome.notes, outcome.replaced > 0);
    return message;
}

Message fileManagerNotStarted(const QString &folder)
{
    return {u"No file manager could be started to show the gallery folder %1."_s.arg(named(folder)),
            u"Open Folder"_s};
}

} // namespace app

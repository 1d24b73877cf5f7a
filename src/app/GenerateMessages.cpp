#include "app/GenerateMessages.h"

#include "host/CommitRecord.h"
#include "host/Desktop.h"

namespace messages = shared::messages;

namespace app {

namespace {

// The closing message, without what the staging could not do.
messages::Message closing(const gallery::BuildOutcome &built)
{
    using What = gallery::BuildOutcome::What;
    const QString &folder = built.galleryFolder;
    const QString reason = messages::reason(built.error);
    const bool earlier = built.earlier;
    switch (built.what) {
    case What::Created:
        return messages::galleryCreated(folder);
    case What::Busy:
        return messages::galleryBusy(folder);
    case What::NotOpened:
        return messages::galleryFolderNotOpened(folder, reason);
    case What::RecoveryFailed:
        return recoveryMessage(built.recovery);
    case What::TooManyPages:
        return messages::tooManyPages(built.needed);
    case What::FreeSpaceUnknown:
        return messages::freeSpaceUnknown(folder, reason);
    case What::PageTooLarge:
        return messages::pageTooLarge(built.pageNumber, built.needed);
    case What::TooLarge:
        return messages::galleryTooLarge(folder, built.needed, built.available, earlier);
    case What::TooManyFiles:
        return messages::tooManyFiles(folder, built.needed, built.available, earlier);
    case What::InTheWay:
        return messages::cannotReplace(folder, built.page, built.error, earlier);
    case What::PageNotWritten:
        return messages::pageNotWritten(folder + built.page, reason, earlier);
    case What::OutOfMemory:
        return messages::outOfMemory(built.pageNumber, earlier);
    case What::Cancelled:
        return messages::buildCancelled(earlier);
    case What::FolderNotSaved:
        return messages::folderNotSaved(folder, reason);
    case What::PagesKept:
        return messages::pagesKeptToPutInPlace(folder + built.page, reason, built.replaced,
                                               built.kept);
    case What::PagesNotSaved:
        return messages::pagesNotSaved(folder, reason, earlier);
    case What::PageNotPutInPlace:
        return messages::pageNotPutInPlace(folder + built.page, reason, built.replaced, earlier);
    }
    return {};
}

} // namespace

messages::Message getReadyMessage(const GetReadyOutcome &outcome)
{
    using Refusal = GetReadyOutcome::Refusal;
    const QString &folder = outcome.folder;
    if (outcome.result == GetReadyResult::Declined)
        return messages::galleryNotCreated();
    switch (outcome.refusal) {
    case Refusal::None:
        break;
    case Refusal::UnusableName:
        return messages::unusableGalleryName(folder);
    case Refusal::ProgramFolderUnknown:
        return messages::applicationFolderUnknown();
    case Refusal::ProgramFolderUnreadable:
        return messages::applicationFolderUnreadable(folder, messages::reason(outcome.error));
    case Refusal::FileInTheWay:
        return messages::fileInTheWay(folder);
    case Refusal::ProgramFolderNotWritable:
        return messages::applicationFolderNotWritable(outcome.programFolder, folder,
                                                      messages::reason(outcome.error));
    case Refusal::FolderNotCreated:
        return messages::galleryFolderNotCreated(folder, messages::reason(outcome.error));
    }
    return {};
}

messages::Message recoveryMessage(const gallery::RecoveryOutcome &outcome)
{
    const host::CommitRecovery &recovery = outcome.recovery;
    const QString &folder = outcome.galleryFolder;
    if (!outcome.toTell())
        return {};
    if (recovery.ok())
        return messages::galleryCompleted(outcome.galleryName, recovery.finished);
    return messages::galleryNotCompleted(
        outcome.galleryName, folder + QLatin1String(host::CommitRecordName), recovery.refused,
        recovery.failedName.isEmpty() ? QString() : folder + recovery.failedName,
        messages::reason(recovery.error), recovery.left);
}

QList<messages::Message> recoveryMessages(const QList<gallery::RecoveryOutcome> &outcomes)
{
    QList<messages::Message> told;
    for (const gallery::RecoveryOutcome &outcome : outcomes)
        told.append(recoveryMessage(outcome));
    return told;
}

gallery::RecoveryTold tellingRecovery(host::Desktop &desktop)
{
    return [&desktop](const gallery::RecoveryOutcome &outcome) {
        desktop.tell(recoveryMessage(outcome));
    };
}

messages::Message buildMessage(const gallery::BuildOutcome &outcome)
{
    // Pages that lost their group or their access ACL, and hidden files still in the folder;
    // a group or an ACL lost on a page that never went in place is nothing to tell.
    messages::Message message = closing(outcome);
    const host::StagingNotes &notes = outcome.notes;
    const bool replaced = outcome.replaced > 0;
    const QString gap = QStringLiteral("\r\n\r\n");
    if (replaced && notes.groupsNotKept > 0)
        message.text += gap + messages::groupsNotKept(notes.groupsNotKept, notes.group);
    if (replaced && notes.aclsNotKept > 0)
        message.text += gap + messages::aclsNotKept(notes.aclsNotKept);
    if (notes.leftBehind > 0)
        message.text += gap
            + messages::stagedFilesLeft(notes.leftBehind, messages::reason(notes.leftReason));
    return message;
}

} // namespace app

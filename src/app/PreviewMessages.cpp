/*
 * Words what a preview, and the recovery of a replacement that was cut short, have to tell. A
 * refused preview borrows Generate's texts where the cause is the same, keeping the text and
 * giving it the title "No preview". Recovery messages are made in one place and reach the user by
 * three ways: through buildMessage, as a list, or through the callback of tellingRecovery. An
 * empty message means that there is nothing to tell.
 */
#include "app/PreviewMessages.h"

#include "app/GenerateMessages.h"
#include "host/CommitRecord.h"

#include <algorithm>

using namespace shared::messages;
using namespace Qt::StringLiterals;

namespace app {

namespace {

Message noPreview(const QString &text)
{
    return {text, u"No preview"_s};
}

// Why the preview's folders were not opened, as the user reads it; empty when they were.
Message folderRefusal(const host::OwnFolderOpening &outcome)
{
    using Refusal = host::OwnFolderRefusal;
    // Dealt with before the tables below, which have no row for it.
    if (outcome.refusal == Refusal::Failed) { // told as Generate tells of its own folder
        GetReadyOutcome notMade;
        // This refusal is picked because its text stops after the reason; ProgramFolderNotWritable
        // would add advice about galleries beside the program, which does not fit a preview.
        notMade.refusal = GetReadyOutcome::Refusal::FolderNotCreated;
        gallery::BuildOutcome notOpened;
        notOpened.what = gallery::BuildOutcome::What::NotOpened;
        notMade.folder = notOpened.galleryFolder = outcome.refusedPath + QLatin1Char('/');
        notMade.error = notOpened.error = outcome.error;
        // creating decides between "could not be made" and "could not be opened". Both outcomes
        // are filled in, but only one is worded.
        return noPreview(
            (outcome.creating ? getReadyMessage(notMade) : buildMessage(notOpened)).text);
    }
    // Neither has a row in the tables, and both would give a wrong index below.
    if (outcome.refusal == Refusal::None || outcome.refusal == Refusal::Inside)
        return {};
    // From Link on: what is wrong with a folder of the preview's own, and how it is moved.
    static const char *const Own[][2]
        = {{"The preview folder %1 is a symbolic link. KVX Vellomar writes previews only into "
            "folders it made itself, never through a link.",
            "Move the link away"},
           {"The preview folder %1 cannot be made, because a file of that name is in the way.",
            "Move the file away"},
           {"The preview folder %1 belongs to %2, not to you. KVX Vellomar writes previews only "
            "into folders of your own.",
            "Move the folder away"},
           {"Others may write in the preview folder %1. KVX Vellomar writes previews only into "
            "folders that nobody else may change.",
            "Let only yourself write there (chmod go-w), or move the folder away"}};
    // The cache folder that holds them (or, while it is not there, the folder it is made in).
    static const char *const Start[]
        = {"The folder %1, which holds the previews, belongs to %2, not to you.",
           "Others may write in the folder %1, which holds the previews, and its sticky bit is not "
           "set, so they could put folders of their own in place of the preview's."};
    // The rows of Own follow the order of the enumerators from Link on, so a new refusal needs its
    // row at the same position. Start begins two later, at OthersFolder: its index at = 2 becomes
    // row 0, and the next becomes row 1.
    const auto at = size_t(outcome.refusal) - size_t(Refusal::Link);
    // Start has no row for a link or a file in the way, so these use Own even when start is set.
    // The comparison also keeps at - 2 from going below zero.
    const bool start = outcome.start && outcome.refusal >= Refusal::OthersFolder;
    const QString wrong = QString::fromLatin1(start ? Start[at - 2] : Own[at][0]);
    const QString folder = named(outcome.refusedPath);
    // Only the texts about another owner have a %2, so the user's name is looked up for them
    // alone.
    return noPreview(
        (outcome.refusal == Refusal::OthersFolder ? wrong.arg(folder, userName(outcome.owner))
                                                  : wrong.arg(folder))
        + u" Nothing was written.\r\n"_s
        + (start ? u"Previews go into the cache folder, $XDG_CACHE_HOME or ~/.cache: let it be a "
                   "folder of your own."_s
                 : QString::fromLatin1(Own[at][1]) + u", then choose Preview in Browser again."_s));
}

} // namespace

Message noPictureFolderForPreview()
{
    return noPreview(u"Choose the folder that holds your pictures on the Graphics page first, then "
                     "choose Preview in Browser again."_s);
}

Message previewRefusal(const gallery::PreviewOutcome &outcome)
{
    using What = gallery::PreviewOutcome::What;
    switch (outcome.what) {
    case What::Made:
        break;
    case What::UnusableName:
        return noPreview(unusableGalleryName(outcome.galleryName).text);
    case What::InsideProgramFolder:
        return noPreview(
            u"The preview would go into %1, inside the folder that holds KVX Vellomar (%2), where "
            "the galleries are. Nothing was written.\r\nPreviews go into the cache folder, "
            "$XDG_CACHE_HOME or ~/.cache: let it be a folder outside the program's."_s.arg(
                named(outcome.folder), named(outcome.programFolder)));
    case What::FolderRefused:
        return folderRefusal(outcome.refused);
    // The text brings along the staging's notes that buildMessage adds. A failed recovery comes
    // this way too and then also reads "No preview".
    case What::BuildFailed:
        return noPreview(buildMessage(outcome.built).text);
    }
    return {};
}

Message browserNotStarted(const QString &firstPage)
{
    // The address is added as it came, without named(), so that it can be copied into a browser.
    return {u"The preview is ready, but no web browser could be started to show it. Open this "
            "address in your browser:\r\n"_s
                + firstPage,
            u"Preview in Browser"_s};
}

Message recoveryMessage(const gallery::RecoveryOutcome &outcome)
{
    // Read before ok() is asked, because a failed recovery carries details as well: the texts
    // further down need refused, failedName and left beside the error.
    const host::CommitRecovery &recovery = outcome.recovery.value();
    if (!outcome.toTell())
        return {};
    const QString stopped
        = named(outcome.galleryName) + u" was being replaced when KVX Vellomar was stopped"_s;
    // finished counts the pages put in place just now: 1 reads "its other page", 3 reads "its
    // other 3 pages".
    if (outcome.recovery.ok())
        return {stopped
                    + (recovery.finished == 1
                           ? u"; its other page has now been put in place."_s
                           : u"; its other %1 pages have now been put in place."_s.arg(
                               recovery.finished)),
                u"Gallery Completed"_s};
    // Here the record itself cannot be used, so the user has to deal with that file. It is asked
    // before the last text, which promises that the pages will be put in place later.
    if (recovery.refused)
        return {stopped
                    + u", but the record of that replacement, %1, cannot be used: "
                      "%2.\r\n\r\nNothing was renamed. Look at that file, then move it away or "
                      "remove it to generate this gallery again."_s.arg(
                          named(outcome.galleryFolder + QLatin1String(host::CommitRecordName)),
                          reason(outcome.recovery.error())),
                u"Gallery not completed"_s};
    // An empty failedName means that the failure is not tied to one page, so the text speaks of
    // the pages together. When left is 0 the number is dropped from the sentence.
    return {stopped
                + (recovery.failedName.isEmpty()
                       ? u", and its other pages could not be put in place:\r\n"_s
                       : u", and the page %1 could not be put in place:\r\n"_s.arg(
                           named(outcome.galleryFolder + recovery.failedName)))
                + reason(outcome.recovery.error()) + CrLf + CrLf
                + (recovery.left > 0
                       ? u"%1 new pages are kept ready in the folder; "_s.arg(recovery.left)
                       : u"The new pages are kept ready in the folder; "_s)
                + putInPlaceLater(),
            u"Gallery not completed"_s};
}

QList<Message> recoveryMessages(const QList<gallery::RecoveryOutcome> &outcomes)
{
    // Made at full size first, since std::transform writes over existing elements and adds none.
    // Each outcome keeps its position, and one with nothing to tell leaves an empty message there.
    QList<Message> told(outcomes.size());
    std::transform(outcomes.begin(), outcomes.end(), told.begin(), recoveryMessage);
    return told;
}

gallery::RecoveryTold tellingRecovery(host::Desktop &desktop)
{
    // Holds desktop by reference, so the desktop has to outlive the returned callback.
    return [&desktop](const gallery::RecoveryOutcome &outcome) {
        desktop.tell(recoveryMessage(outcome));
    };
}

// Only the end of a sentence: callers write the part about the pages kept, up to "; ", and add
// this. notCreated and recoveryMessage share it, so both make the same promise.
QString putInPlaceLater()
{
    return u"they are put in place when KVX Vellomar starts again, or when you press Generate for "
           "this gallery again."_s;
}

Message earlierPagesLeft(const QString &folder, const shared::Error &error)
{
    // The preview itself succeeded, so this does not go through noPreview and its title.
    return {u"The preview is ready, but pages of an earlier, longer preview could not be removed "
            "from %1:\r\n"_s.arg(named(folder))
                + reason(error),
            u"Preview in Browser"_s};
}

} // namespace app

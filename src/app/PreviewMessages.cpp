#include "app/PreviewMessages.h"

#include "app/GenerateMessages.h"
#include "host/CommitRecord.h"
#include "host/Desktop.h"

using namespace shared::messages;

namespace app {

namespace {

Message noPreview(const QString &text)
{
    return {text, QStringLiteral("No preview")};
}

// A folder of the previews refused: what is wrong with it, that nothing was written, and what
// the user may do.
Message refused(const QString &wrong, const QString &remedy)
{
    return noPreview(wrong + QStringLiteral(" Nothing was written.") + CrLf + remedy);
}

// A folder of the preview's own (kvx-vellomar, preview, the gallery's) that is not written to.
Message ownFolderRefused(const QString &wrong, const QString &moved)
{
    return refused(wrong, moved + QStringLiteral(", then choose Preview in Browser again."));
}

// The cache folder that holds them (or, while it is not there, the folder it is made in).
Message cacheFolderRefused(const QString &wrong)
{
    return refused(wrong,
                   QStringLiteral("Previews go into the cache folder, $XDG_CACHE_HOME or "
                                  "~/.cache: let it be a folder of your own."));
}

// Why the preview's folders were not opened, as the user reads it.
Message folderRefusal(const host::OwnFolderOpening &outcome)
{
    using Refusal = host::OwnFolderRefusal;
    const QString folder = named(outcome.refusedPath);
    switch (outcome.refusal) {
    case Refusal::None:
    case Refusal::Inside:
        break;
    case Refusal::Failed: {
        // Told as Generate tells of its own folder.
        GetReadyOutcome notMade;
        notMade.refusal = GetReadyOutcome::Refusal::FolderNotCreated;
        gallery::BuildOutcome notOpened;
        notOpened.what = gallery::BuildOutcome::What::NotOpened;
        notMade.folder = notOpened.galleryFolder = outcome.refusedPath + QLatin1Char('/');
        notMade.error = notOpened.error = outcome.error;
        return noPreview(
            (outcome.creating ? getReadyMessage(notMade) : buildMessage(notOpened)).text);
    }
    case Refusal::Link:
        return ownFolderRefused(QStringLiteral("The preview folder %1 is a symbolic link. KVX "
                                               "Vellomar writes previews only into folders it "
                                               "made itself, never through a link.")
                                    .arg(folder),
                                QStringLiteral("Move the link away"));
    case Refusal::NotAFolder:
        return ownFolderRefused(QStringLiteral("The preview folder %1 cannot be made, because a "
                                               "file of that name is in the way.")
                                    .arg(folder),
                                QStringLiteral("Move the file away"));
    case Refusal::OthersFolder:
        if (outcome.start)
            return cacheFolderRefused(QStringLiteral("The folder %1, which holds the previews, "
                                                     "belongs to %2, not to you.")
                                          .arg(folder, userName(outcome.owner)));
        return ownFolderRefused(QStringLiteral("The preview folder %1 belongs to %2, not to you. "
                                               "KVX Vellomar writes previews only into folders "
                                               "of your own.")
                                    .arg(folder, userName(outcome.owner)),
                                QStringLiteral("Move the folder away"));
    case Refusal::OpenToOthers:
        if (outcome.start)
            return cacheFolderRefused(
                QStringLiteral("Others may write in the folder %1, which holds the previews, and "
                               "its sticky bit is not set, so they could put folders of their "
                               "own in place of the preview's.")
                    .arg(folder));
        return ownFolderRefused(QStringLiteral("Others may write in the preview folder %1. KVX "
                                               "Vellomar writes previews only into folders that "
                                               "nobody else may change.")
                                    .arg(folder),
                                QStringLiteral("Let only yourself write there (chmod go-w), or "
                                               "move the folder away"));
    }
    return {};
}

} // namespace

Message noPictureFolderForPreview()
{
    return noPreview(QStringLiteral("Choose the folder that holds your pictures on the Graphics "
                                    "page first, then choose Preview in Browser again."));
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
            QStringLiteral("The preview would go into %1, inside the folder that holds KVX "
                           "Vellomar (%2), where the galleries are. Nothing was written.")
                .arg(named(outcome.folder), named(outcome.programFolder))
            + CrLf
            + QStringLiteral("Previews go into the cache folder, $XDG_CACHE_HOME or ~/.cache: let "
                             "it be a folder outside the program's."));
    case What::FolderRefused:
        return folderRefusal(outcome.refused);
    case What::BuildFailed:
        return noPreview(buildMessage(outcome.built).text);
    }
    return {};
}

Message browserNotStarted(const QString &firstPage)
{
    return {QStringLiteral("The preview is ready, but no web browser could be started to show "
                           "it. Open this address in your browser:")
                + CrLf + firstPage,
            QStringLiteral("Preview in Browser")};
}

Message recoveryMessage(const gallery::RecoveryOutcome &outcome)
{
    const host::CommitRecovery &recovery = outcome.recovery.value();
    if (!outcome.toTell())
        return {};
    const QString stopped = named(outcome.galleryName)
        + QStringLiteral(" was being replaced when KVX Vellomar was stopped");
    if (outcome.recovery.ok())
        return {stopped
                    + (recovery.finished == 1
                           ? QStringLiteral("; its other page has now been put in place.")
                           : QStringLiteral("; its other %1 pages have now been put in place.")
                                 .arg(recovery.finished)),
                QStringLiteral("Gallery Completed")};
    const QString title = QStringLiteral("Gallery not completed");
    if (recovery.refused)
        return {stopped
                    + QStringLiteral(", but the record of that replacement, %1, cannot be used: "
                                     "%2.")
                          .arg(named(outcome.galleryFolder + QLatin1String(host::CommitRecordName)),
                               reason(outcome.recovery.error()))
                    + CrLf + CrLf
                    + QStringLiteral("Nothing was renamed. Look at that file, then move it away "
                                     "or remove it to generate this gallery again."),
                title};
    return {stopped
                + (recovery.failedName.isEmpty()
                       ? QStringLiteral(", and its other pages could not be put in place:")
                       : QStringLiteral(", and the page %1 could not be put in place:")
                             .arg(named(outcome.galleryFolder + recovery.failedName)))
                + CrLf + reason(outcome.recovery.error()) + CrLf + CrLf
                + (recovery.left > 0
                       ? QStringLiteral("%1 new pages are kept ready in the folder; ")
                             .arg(recovery.left)
                       : QStringLiteral("The new pages are kept ready in the folder; "))
                + putInPlaceLater(),
            title};
}

QList<Message> recoveryMessages(const QList<gallery::RecoveryOutcome> &outcomes)
{
    QList<Message> told;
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

QString putInPlaceLater()
{
    return QStringLiteral("they are put in place when KVX Vellomar starts again, or when you "
                          "press Generate for this gallery again.");
}

Message earlierPagesLeft(const QString &folder, const shared::Error &error)
{
    return {QStringLiteral("The preview is ready, but pages of an earlier, longer preview could "
                           "not be removed from %1:")
                    .arg(named(folder))
                + CrLf + reason(error),
            QStringLiteral("Preview in Browser")};
}

} // namespace app

/*
 * Goes through the folders directly under programFolder, has a stopped commit in each one
 * finished, and collects the recoveries worth telling the user about.
 */
#include "gallery/StoppedCommits.h"

#include "gallery/GetReady.h"
#include "gallery/PageText.h"

namespace gallery {

QList<RecoveryOutcome> finishStoppedGalleries(const QString &programFolder, host::Host host)
{
    QList<RecoveryOutcome> told;
    if (programFolder.isEmpty())
        return told;
    const host::FolderListing listing = host.files.listFolder(programFolder).value();
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (!listing.isDirectory(i))
            continue;
        RecoveryOutcome outcome {listing.name(i), galleryFolder(programFolder, listing.name(i))};
        outcome.recovery = withRecoveryProgress(host.desktop, [&](const host::CommitSteps &steps) {
            return host.files.finishStoppedCommit(outcome.galleryFolder, shared::isPageFileName,
                                                  steps);
        });
        // A recovery that found a commit but failed is told too, and the loop still goes on to the
        // next folder.
        if (outcome.toTell())
            told.append(outcome);
    }
    return told;
}

} // namespace gallery

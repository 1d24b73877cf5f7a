#include "gallery/StoppedCommits.h"

#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "host/Host.h"

namespace gallery {

RecoveryProgress::RecoveryProgress(host::Desktop &desktop)
    : m_desktop(desktop)
{ }

RecoveryProgress::~RecoveryProgress()
{
    if (m_begun)
        m_desktop.endProgress();
}

host::CommitSteps RecoveryProgress::steps()
{
    return [this](host::ProgressStage stage, qint64 done, qint64 total) {
        if (!m_begun) {
            m_desktop.beginProgress(total);
            m_begun = true;
        }
        return m_desktop.progress(stage, done, total);
    };
}

QList<RecoveryOutcome> finishStoppedGalleries(const QString &programFolder, host::Host host)
{
    QList<RecoveryOutcome> told;
    if (programFolder.isEmpty())
        return told;
    const host::FolderListing listing = host.files.listFolder(programFolder);
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (!listing.isDirectory(i))
            continue;
        RecoveryOutcome outcome {
            listing.name(i), galleryFolder(programFolder, listing.name(i)), {}};
        RecoveryProgress progress(host.desktop);
        outcome.recovery = host.files.finishStoppedCommit(outcome.galleryFolder,
                                                          shared::isPageFileName, progress.steps());
        if (outcome.toTell())
            told.append(outcome);
    }
    return told;
}

} // namespace gallery

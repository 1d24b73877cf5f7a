#include "gallery/StoppedCommits.h"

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

QList<RecoveryOutcome> finishStoppedGalleries(host::Host host)
{
    QList<RecoveryOutcome> told;
    const QString applicationFolder = host.desktop.applicationDirectory();
    if (applicationFolder.isEmpty())
        return told;
    const host::FolderListing listing = host.files.listFolder(applicationFolder);
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (!listing.isDirectory(i))
            continue;
        RecoveryOutcome outcome {listing.name(i), {}, {}};
        outcome.galleryFolder
            = applicationFolder + QLatin1Char('/') + outcome.galleryName + QLatin1Char('/');
        RecoveryProgress progress(host.desktop);
        outcome.recovery = host.files.finishStoppedCommit(outcome.galleryFolder,
                                                          shared::isPageFileName, progress.steps());
        if (outcome.toTell())
            told.append(outcome);
    }
    return told;
}

} // namespace gallery

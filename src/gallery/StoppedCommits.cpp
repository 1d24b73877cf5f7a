#include "gallery/StoppedCommits.h"

#include "gallery/PageText.h"
#include "host/CommitRecord.h"
#include "host/Host.h"

namespace messages = shared::messages;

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

messages::Message recoveryMessage(const QString &galleryName, const QString &galleryFolder,
                                  const shared::Result<host::CommitRecovery> &result)
{
    const host::CommitRecovery &recovery = result.value();
    if (!recovery.found)
        return {};
    if (result.ok()) {
        if (recovery.finished == 0) // only the record's removal was lost: nothing to tell
            return {};
        return messages::galleryCompleted(galleryName, recovery.finished);
    }
    return messages::galleryNotCompleted(
        galleryName, galleryFolder + QLatin1String(host::CommitRecordName), recovery.refused,
        recovery.failedName.isEmpty() ? QString() : galleryFolder + recovery.failedName,
        messages::reason(result.error()), recovery.left);
}

QList<messages::Message> finishStoppedGalleries(host::Host host)
{
    QList<messages::Message> told;
    const QString applicationFolder = host.desktop.applicationDirectory();
    if (applicationFolder.isEmpty())
        return told;
    const host::FolderListing listing = host.files.listFolder(applicationFolder).value();
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (!listing.isDirectory(i))
            continue;
        const QString name = listing.name(i);
        const QString folder = applicationFolder + QLatin1Char('/') + name + QLatin1Char('/');
        shared::Result<host::CommitRecovery> recovery = host::CommitRecovery();
        {
            RecoveryProgress progress(host.desktop);
            recovery
                = host.files.finishStoppedCommit(folder, shared::isPageFileName, progress.steps());
        }
        const messages::Message message = recoveryMessage(name, folder, recovery);
        if (!message.text.isEmpty())
            told.append(message);
    }
    return told;
}

} // namespace gallery

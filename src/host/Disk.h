#pragma once

#include "host/FileSystem.h"
#include "host/PageCalls.h"

#include <QSet>

#include <optional>

// The real disk, in Qt Core and POSIX, so that a failure comes with the system's own reason.
namespace host {

class Disk final : public FileSystem
{
public:
    // clock: milliseconds, by which a staging times how often it shows its progress.
    explicit Disk(PageCalls &calls, std::function<qint64()> clock = steadyMilliseconds)
        : m_calls(calls)
        , m_clock(std::move(clock))
    { }

    shared::Result<FolderListing> listFolder(const QString &path) override;
    bool isDirectory(const QString &path) override;
    shared::Error createDirectory(const QString &path) override;
    shared::Result<FileContent> readFile(const QString &path,
                                         shared::FileUse use = shared::FileUse::Template) override;
    QString resolveLinks(const QString &path) override;
    std::unique_ptr<FolderHold> holdForReplacing(const QString &path) override;
    shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                              const FileIdentity &expected) override;
    shared::Result<QString> moveAside(const QString &path, const QString &suffix) override;
    std::unique_ptr<PageStaging> stagePages(const QString &folder, const OwnName &isOwnName,
                                            const CommitSteps &recoverySteps) override;
    shared::Result<CommitRecovery> finishStoppedCommit(const QString &folder,
                                                       const OwnName &isOwnName,
                                                       const CommitSteps &steps) override;
    OwnFolderOpening openOwnFolder(const QString &base, const QStringList &names,
                                   const QString &outside) override;

private:
    PageCalls &m_calls;
    std::function<qint64()> m_clock;
};

// Disk::stagePages() in the open folder (or why it could not be opened), which the staging
// takes over; path, when not empty, is where removeFolderIfEmpty() finds it.
std::unique_ptr<PageStaging> stagePagesIn(PageCalls &calls, const std::function<qint64()> &clock,
                                          const CommitSteps &recoverySteps, const QByteArray &path,
                                          const shared::Result<int> &folder,
                                          const OwnName &isOwnName);

// A folder as its staging takes it over.
struct TakenFolder
{
    QByteArray path; // ends in '/'; empty when an OwnFolder holds it
    int fd = -1; // open; the staging closes it, and so ends the lock
    shared::Error lock; // why the staging may not go ahead
    bool held = false; // the lock is ours; without, a stopped commit is not told from a live one
    shared::Result<CommitRecovery> recovery = CommitRecovery();
    std::optional<QSet<QByteArray>> listed; // its entries in lower case, if they could be read
};
std::unique_ptr<PageStaging> stagingIn(PageCalls &calls, const std::function<qint64()> &clock,
                                       TakenFolder taken);

// The folder of the program's executable, without a separator at the end; empty if unknown.
QString programFolder();

} // namespace host

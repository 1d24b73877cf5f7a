#pragma once

#include "host/Disk.h"
#include "shared/Messages.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <functional>

// The disk steps of a staging that a test can make fail or stop at.
enum class StagingStep { Write, Sync, Rename };

// The real disk, with faults on demand: its page calls and the answers of a few reads go
// through here first.
class FaultyDisk : public host::FileSystem, public host::PageCalls
{
public:
    FaultyDisk();
    // What a test set and saw is copied; each keeps its own disk.
    FaultyDisk(const FaultyDisk &other);
    FaultyDisk &operator=(const FaultyDisk &other);

    shared::Result<host::FolderListing> listFolder(const QString &path) override;
    bool isDirectory(const QString &path) override;
    shared::Error createDirectory(const QString &path) override;
    shared::Result<host::FileContent>
    readFile(const QString &path, shared::FileUse use = shared::FileUse::Template) override;
    QString resolveLinks(const QString &path) override;
    std::unique_ptr<host::FolderHold> holdForReplacing(const QString &path) override;
    shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                              const host::FileIdentity &expected) override;
    shared::Result<QString> moveAside(const QString &path, const QString &suffix) override;
    std::unique_ptr<host::PageStaging>
    stagePages(const QString &folder, const std::function<bool(QStringView name)> &isOwnName,
               const host::CommitSteps &recoverySteps) override;
    shared::Result<host::CommitRecovery>
    finishStoppedCommit(const QString &folder,
                        const std::function<bool(QStringView name)> &isOwnName,
                        const host::CommitSteps &steps) override;
    host::OwnFolderOpening openOwnFolder(const QString &base, const QStringList &names,
                                         const QString &outside) override;

    shared::Error create(const QString &name, int folderFd, const QByteArray &target,
                         QByteArray &temporary, int &fd) override;
    shared::Error openToSync(const QString &name, int folderFd, const QByteArray &temporary,
                             int &fd) override;
    shared::Error rename(const QString &name, int folderFd, const QByteArray &staged,
                         const QByteArray &target) override;

    // Runs before each step of a staging: writing a staged file, making each durable, each
    // rename (a recovery's too). An error makes that step fail with it as the reason. Here:
    // notes the step in staged and renamed, then asks stagingFault.
    virtual shared::Error beforeStagingStep(StagingStep step, const QString &name);
    // The free space of a staging's folder, as the disk says or as a test sets it.
    shared::Result<host::FreeSpace> freeSpaceOf(host::PageStaging &staging);

    // Returns an error number (errno) to make that step of a page staging fail with it as the
    // system's reason; 0 for none.
    std::function<int(StagingStep step, const QString &name)> stagingFault;
    QStringList staged; // page names handed to the staging, in order
    QStringList renamed; // page names about to be renamed into place, in order
    qint64 freeBytes = -1; // when not negative, the free space reported for every folder
    qint64 blockSize = 1; // with freeBytes: the block size reported with it
    qint64 freeFiles = -1; // when not negative, how many more files every folder may take
    QStringList listed; // every folder read through listFolder(), in order
    // Returns an error number to make readFile() of that path fail with it, as for a user who
    // may not read it (tests run as root, who may); 0 for none.
    std::function<int(const QString &path)> readFault;
    // The errors the system itself gave the page calls, not the faults above, in order.
    QList<int> systemErrors;
    // The staging's clock, in milliseconds; unset, it stands still, so that no test depends on
    // how fast the machine is.
    std::function<qint64()> clock;

private:
    // What a real page call gave, its system error noted.
    shared::Error noted(const shared::Error &outcome);

    host::Disk m_disk;
};

// The reason the program gives for the system's error number, in the words of the user's
// language: what a message that names it must hold.
QString reasonOf(int error);

#pragma once

#include "host/Disk.h"

#include <QString>
#include <QStringList>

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

    host::FolderListing listFolder(const QString &path) override;
    bool isDirectory(const QString &path) override;
    shared::Error createDirectory(const QString &path) override;
    host::FileContent readFile(const QString &path,
                               shared::FileUse use = shared::FileUse::Template) override;
    shared::Error removeFile(const QString &path) override;
    QString resolveLinks(const QString &path) override;
    shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                              const host::FileIdentity &expected) override;
    shared::Result<QString> moveAside(const QString &path, const QString &suffix) override;
    std::unique_ptr<host::PageStaging>
    stagePages(const QString &folder, const std::function<bool(QStringView name)> &isOwnName,
               const host::CommitSteps &recoverySteps) override;
    host::CommitRecovery finishStoppedCommit(const QString &folder,
                                             const std::function<bool(QStringView name)> &isOwnName,
                                             const host::CommitSteps &steps) override;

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
    host::FreeSpace freeSpaceOf(host::PageStaging &staging);

    // Returns an error text to make that step of a page staging fail. Every fault below is
    // the system's own text for an error number ("Input/output error"), and fails as it.
    std::function<QString(StagingStep step, const QString &name)> stagingFault;
    QStringList staged; // page names handed to the staging, in order
    QStringList renamed; // page names about to be renamed into place, in order
    qint64 freeBytes = -1; // when not negative, the free space reported for every folder
    qint64 blockSize = 1; // with freeBytes: the block size reported with it
    qint64 freeFiles = -1; // when not negative, how many more files every folder may take
    QStringList listed; // every folder read through listFolder(), in order
    // Returns an error text to make readFile() of that path fail, as for a user who may not
    // read it (tests run as root, who may).
    std::function<QString(const QString &path)> readFault;

private:
    host::Disk m_disk;
};

// The system's error whose text this is, as the disk would give it.
shared::Error systemErrorReading(const QString &text);

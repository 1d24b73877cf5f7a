#pragma once

#include "host/FileSystem.h"

#include <QStringView>

#include <functional>
#include <optional>

// The real disk, in plain Qt Core and POSIX so that failures come back with the system's own
// reason.
namespace host {

// What a staging does to each page on the disk, apart from the order it does it in: the
// system's own calls. Handed to the disk, so that a test can hand it calls that fail or stop
// at a page of its choosing.
class PageCalls
{
public:
    virtual ~PageCalls() = default;
    // Makes the staged file of page name: a new hidden file beside target (a plain name in
    // folderFd), open for writing in fd, its name put in temporary.
    virtual shared::Error create(const QString &name, int folderFd, const QByteArray &target,
                                 QByteArray &temporary, int &fd);
    // Readies the staged file of page name (temporary, in folderFd) to be made durable: opens
    // it again into fd unless fd is still open.
    virtual shared::Error openToSync(const QString &name, int folderFd, const QByteArray &temporary,
                                     int &fd);
    // Puts the staged file of page name onto it, both plain names in folderFd.
    virtual shared::Error rename(const QString &name, int folderFd, const QByteArray &staged,
                                 const QByteArray &target);
};

class Disk final : public FileSystem
{
public:
    // clock: milliseconds, by which a staging times how often it shows its progress.
    explicit Disk(PageCalls &calls, std::function<qint64()> clock = steadyMilliseconds);

    FolderListing listFolder(const QString &path) override;
    bool isDirectory(const QString &path) override;
    shared::Error createDirectory(const QString &path) override;
    FileContent readFile(const QString &path,
                         shared::FileUse use = shared::FileUse::Template) override;
    QString resolveLinks(const QString &path) override;
    std::unique_ptr<FolderHold> holdForReplacing(const QString &path) override;
    shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                              const FileIdentity &expected) override;
    shared::Result<QString> moveAside(const QString &path, const QString &suffix) override;
    std::unique_ptr<PageStaging> stagePages(const QString &folder,
                                            const std::function<bool(QStringView name)> &isOwnName,
                                            const CommitSteps &recoverySteps) override;
    CommitRecovery finishStoppedCommit(const QString &folder,
                                       const std::function<bool(QStringView name)> &isOwnName,
                                       const CommitSteps &steps) override;
    OwnFolderOpening openOwnFolder(const QString &base, const QStringList &names,
                                   const QString &outside) override;

private:
    PageCalls &m_calls;
    std::function<qint64()> m_clock;
};

// Disk::stagePages() in the open folder fd, which the staging takes over (openError: why it
// could not be opened, when fd is negative); path, when not empty, is where
// removeFolderIfEmpty() finds it.
std::unique_ptr<PageStaging> stagePagesIn(PageCalls &calls, const std::function<qint64()> &clock,
                                          const CommitSteps &recoverySteps, const QByteArray &path,
                                          int fd, int openError,
                                          const std::function<bool(QStringView name)> &isOwnName);

// True for the hidden name under which a staging or a replaced file's writer puts a new target
// before renaming it: "." target ".tmp-" and eight random letters or digits. One that is
// still there was left by a write that never finished.
bool isUnfinishedReplacement(QStringView entryName, QStringView target);
// The target whose unfinished replacement entryName is, or nothing when it is none.
std::optional<QStringView> replacementTarget(QStringView entryName);

// The folder that holds the program's executable, without a separator at the end; empty when
// it cannot be told.
QString programFolder();

} // namespace host

/*
 * Puts a test's faults, free space figures and clock between the program and a real host::Disk.
 * The disk is built with this object as its page calls, so create(), openToSync() and rename()
 * first ask beforeStagingStep() for a fault, then run the real PageCalls step and pass its outcome
 * through noted(). Stagings and own folders are handed out inside wrappers that forward to the
 * real ones, except that free space is answered by freeSpaceOf(). What happened is collected in
 * lists that a test reads afterwards.
 */
#include "FaultyDisk.h"

namespace {

// The real staging, with the free space its folder reports as the test sets it.
class FaultyStaging final : public host::PageStaging
{
public:
    // Keeps a reference to the disk, not a copy of its settings: free space set after the staging
    // was made still counts, and the FaultyDisk must outlive the staging.
    FaultyStaging(std::unique_ptr<host::PageStaging> real, FaultyDisk &disk)
        : m_real(std::move(real))
        , m_disk(disk)
    { }

    [[nodiscard]] shared::Error lock() const override { return m_real->lock(); }
    shared::Error inTheWay(const QString &name) override { return m_real->inTheWay(name); }
    shared::Error stage(const QString &name, const QList<QByteArrayView> &pieces) override
    {
        return m_real->stage(name, pieces);
    }
    shared::Result<host::CommitStatus> commit(const host::CommitSteps &steps) override
    {
        return m_real->commit(steps);
    }
    void discard() override { m_real->discard(); }
    void removeFolderIfEmpty() override { m_real->removeFolderIfEmpty(); }
    [[nodiscard]] host::StagingNotes notes() const override { return m_real->notes(); }
    [[nodiscard]] shared::Result<host::CommitRecovery> recovery() const override
    {
        return m_real->recovery();
    }
    // Passes the real staging, not this wrapper: freeSpaceOf() calls freeSpace() on what it gets,
    // so *this would recurse without end.
    shared::Result<host::FreeSpace> freeSpace() override { return m_disk.freeSpaceOf(*m_real); }

private:
    std::unique_ptr<host::PageStaging> m_real;
    FaultyDisk &m_disk;
};

// The real folder, whose stagings are FaultyStaging.
class FaultyOwnFolder final : public host::OwnFolder
{
public:
    FaultyOwnFolder(std::unique_ptr<host::OwnFolder> real, FaultyDisk &disk)
        : m_real(std::move(real))
        , m_disk(disk)
    { }

    std::unique_ptr<host::PageStaging>
    stagePages(const std::function<bool(QStringView name)> &isOwnName) override
    {
        // Wrapped here too, so that a staging reached through an own folder reports the same free
        // space as one from FaultyDisk::stagePages().
        return std::make_unique<FaultyStaging>(m_real->stagePages(isOwnName), m_disk);
    }
    shared::Error removeFiles(const std::function<bool(QStringView name)> &remove) override
    {
        return m_real->removeFiles(remove);
    }
    void removeIfEmpty() override { m_real->removeIfEmpty(); }

private:
    std::unique_ptr<host::OwnFolder> m_real;
    FaultyDisk &m_disk;
};

} // namespace

// The lambda looks at clock on each call, so a test may set or change it after construction; until
// then the time is 0.
FaultyDisk::FaultyDisk()
    : m_disk(*this, [this] { return clock ? clock() : 0; })
{ }

// Builds a new m_disk tied to this object, since the other's disk calls back into the other's page
// calls and clock. The assignment then brings over the settings and records.
FaultyDisk::FaultyDisk(const FaultyDisk &other)
    : FileSystem(other)
    , PageCalls(other)
    , m_disk(*this, [this] { return clock ? clock() : 0; })
{
    *this = other;
}

// Leaves m_disk alone, as it is bound to its own object. A field added to the class must be added
// here as well, or both kinds of copy lose it.
FaultyDisk &FaultyDisk::operator=(const FaultyDisk &other)
{
    stagingFault = other.stagingFault;
    staged = other.staged;
    renamed = other.renamed;
    freeBytes = other.freeBytes;
    blockSize = other.blockSize;
    freeFiles = other.freeFiles;
    listed = other.listed;
    readFault = other.readFault;
    systemErrors = other.systemErrors;
    clock = other.clock;
    return *this;
}

shared::Result<host::FolderListing> FaultyDisk::listFolder(const QString &path)
{
    // Noted before the call, so a folder that cannot be listed appears too.
    listed.append(path);
    return m_disk.listFolder(path);
}

bool FaultyDisk::isDirectory(const QString &path)
{
    return m_disk.isDirectory(path);
}

shared::Error FaultyDisk::createDirectory(const QString &path)
{
    return m_disk.createDirectory(path);
}

shared::Result<host::FileContent> FaultyDisk::readFile(const QString &path, shared::FileUse use)
{
    // A fault is returned before the disk is touched: EACCES from readFault gives a system error
    // with that number, while 0 goes on to the real read.
    if (readFault) {
        if (const int fault = readFault(path); fault != 0)
            return shared::Error::system(fault);
    }
    return m_disk.readFile(path, use);
}

QString FaultyDisk::resolveLinks(const QString &path)
{
    return m_disk.resolveLinks(path);
}

std::unique_ptr<host::FolderHold> FaultyDisk::holdForReplacing(const QString &path)
{
    return m_disk.holdForReplacing(path);
}

shared::Error FaultyDisk::replaceFile(const QString &path, const QByteArray &bytes,
                                      const host::FileIdentity &expected)
{
    return m_disk.replaceFile(path, bytes, expected);
}

shared::Result<QString> FaultyDisk::moveAside(const QString &path, const QString &suffix)
{
    return m_disk.moveAside(path, suffix);
}

std::unique_ptr<host::PageStaging>
FaultyDisk::stagePages(const QString &folder,
                       const std::function<bool(QStringView name)> &isOwnName,
                       const host::CommitSteps &recoverySteps)
{
    return std::make_unique<FaultyStaging>(m_disk.stagePages(folder, isOwnName, recoverySteps),
                                           *this);
}

shared::Result<host::CommitRecovery>
FaultyDisk::finishStoppedCommit(const QString &folder,
                                const std::function<bool(QStringView name)> &isOwnName,
                                const host::CommitSteps &steps)
{
    return m_disk.finishStoppedCommit(folder, isOwnName, steps);
}

host::OwnFolderOpening FaultyDisk::openOwnFolder(const QString &base, const QStringList &names,
                                                 const QString &outside)
{
    host::OwnFolderOpening opening = m_disk.openOwnFolder(base, names, outside);
    // A missing folder stays null; wrapping it would make a failed opening look like a usable one.
    if (opening.folder)
        opening.folder = std::make_unique<FaultyOwnFolder>(std::move(opening.folder), *this);
    return opening;
}

shared::Error FaultyDisk::create(const QString &name, int folderFd, const QByteArray &target,
                                 QByteArray &temporary, int &fd)
{
    // On a fault the real call is skipped, so no file is made, temporary and fd keep their values,
    // and systemErrors gets no entry.
    if (shared::Error fault = beforeStagingStep(StagingStep::Write, name); !fault.ok())
        return fault;
    return noted(PageCalls::create(name, folderFd, target, temporary, fd));
}

shared::Error FaultyDisk::openToSync(const QString &name, int folderFd, const QByteArray &temporary,
                                     int &fd)
{
    if (shared::Error fault = beforeStagingStep(StagingStep::Sync, name); !fault.ok())
        return fault;
    return noted(PageCalls::openToSync(name, folderFd, temporary, fd));
}

shared::Error FaultyDisk::rename(const QString &name, int folderFd, const QByteArray &stagedName,
                                 const QByteArray &target)
{
    if (shared::Error fault = beforeStagingStep(StagingStep::Rename, name); !fault.ok())
        return fault;
    return noted(PageCalls::rename(name, folderFd, stagedName, target));
}

// Records the name before asking for a fault, so a page whose write is made to fail with ENOSPC is
// still in staged. Sync steps leave no record. An override that doesn't call this version loses
// both the records and stagingFault.
shared::Error FaultyDisk::beforeStagingStep(StagingStep step, const QString &name)
{
    if (step == StagingStep::Write)
        staged.append(name);
    if (step == StagingStep::Rename)
        renamed.append(name);
    if (!stagingFault)
        return {};
    const int fault = stagingFault(step, name);
    return fault == 0 ? shared::Error() : shared::Error::system(fault);
}

// Adds an entry just for errors that carry a system number, and hands every outcome back unchanged
// so that callers can return it directly.
shared::Error FaultyDisk::noted(const shared::Error &outcome)
{
    if (outcome.code == shared::Error::Code::System)
        systemErrors.append(outcome.systemError);
    return outcome;
}

shared::Result<host::FreeSpace> FaultyDisk::freeSpaceOf(host::PageStaging &staging)
{
    const shared::Result<host::FreeSpace> real = staging.freeSpace();
    host::FreeSpace free = real.value();
    shared::Error error = real.error();
    // Setting freeBytes also clears a real error, so the test's figure holds even where the query
    // failed; freeFiles alone does not. With freeBytes 4096 and freeFiles -1, bytes is 4096 and
    // files stays as the real staging gave it.
    if (freeBytes >= 0) {
        free.bytes = freeBytes;
        free.blockSize = blockSize;
        error = {};
    }
    if (freeFiles >= 0)
        free.files = freeFiles;
    if (!error.ok())
        return error;
    return free;
}

// Builds the error the same way as the injected faults, so the wording matches for the same
// number.
QString reasonOf(int error)
{
    return shared::messages::reason(shared::Error::system(error));
}

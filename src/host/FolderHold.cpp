#include "host/Disk.h"

#include "host/CommitRecord.h"
#include "host/FileSteps.h"

#include <cerrno>

// Holding a gallery folder: its lock, a stopped commit's recovery, the leftovers' sweep.
namespace host {

using shared::decodeFileName;
using shared::Error;

namespace {

// The folder's path in the disk's bytes, ending in '/'.
QByteArray folderBytes(const QString &folder)
{
    QByteArray path = shared::encodeFileName(folder);
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// A killed build's hidden files would go up to the web site. Only the folder's holder tells
// them from a live build's (sweep), and not while a record stays, whose files they are.
// listed gets every entry in lower case, as a folder that ignores case (vfat) finds it.
Error listAndSweep(int fd, const OwnName &isOwnName, bool sweep, QSet<QByteArray> *listed)
{
    const shared::Result<QList<QByteArray>> leftovers
        = pickEntries(fd, [&](const char *entry, unsigned char, int) {
              if (listed)
                  listed->insert(QByteArray(entry).toLower());
              if (!sweep || entry[0] != '.') // every staged name is hidden
                  return false;
              const QString name = decodeFileName(entry);
              const std::optional<QStringView> target = replacementTarget(name);
              return target && (isOwnName(*target) || *target == QLatin1String(CommitRecordStem));
          });
    // One that cannot be removed now is swept again by the next holder.
    (void)removeEntries(fd, leftovers.value());
    return leftovers.error();
}

// A commit stopped in the folder is finished by its holder alone: without locks, none knows.
shared::Result<CommitRecovery> recoverIn(int fd, FolderLock locked, const OwnName &isOwnName,
                                         PageCalls &calls, const CommitSteps &steps,
                                         const std::function<qint64()> &clock)
{
    if (locked == FolderLock::Held)
        return finishRecordedCommit(fd, isOwnName, calls, steps, clock);
    CommitRecovery recovery;
    recovery.found = locked == FolderLock::Unsupported && hasCommitRecord(fd);
    if (recovery.found)
        return {Error::system(ENOLCK), recovery};
    return recovery;
}

} // namespace

std::unique_ptr<PageStaging> Disk::stagePages(const QString &folder, const OwnName &isOwnName,
                                              const CommitSteps &recoverySteps)
{
    const QByteArray path = folderBytes(folder);
    return stagePagesIn(m_calls, m_clock, recoverySteps, path, openFolder(path), isOwnName);
}

std::unique_ptr<PageStaging> stagePagesIn(PageCalls &calls, const std::function<qint64()> &clock,
                                          const CommitSteps &recoverySteps, const QByteArray &path,
                                          const shared::Result<int> &folder,
                                          const OwnName &isOwnName)
{
    TakenFolder taken;
    taken.path = path;
    const int fd = folder.ok() ? folder.value() : -1;
    taken.fd = fd;
    taken.lock = folder.error();
    // Never waits: the other build may take minutes; the user is told at once instead.
    const FolderLock locked = fd < 0 ? FolderLock::Unsupported : lockFolder(fd, false);
    if (locked == FolderLock::Busy)
        taken.lock = Error::of(Error::Code::FolderBusy);
    taken.held = locked == FolderLock::Held;
    if (!taken.lock.ok())
        return stagingIn(calls, clock, std::move(taken));

    // A commit stopped there before is finished first; while its record stays (refused, or a
    // rename that failed again), the files it names are not leftovers.
    taken.recovery = recoverIn(fd, locked, isOwnName, calls, recoverySteps, clock);
    const bool recordStays = taken.recovery.value().found && !taken.recovery.ok();
    QSet<QByteArray> names;
    if (listAndSweep(fd, isOwnName, taken.held && !recordStays, &names).ok())
        taken.listed = std::move(names);
    return stagingIn(calls, clock, std::move(taken));
}

shared::Result<CommitRecovery>
Disk::finishStoppedCommit(const QString &folder, const OwnName &isOwnName, const CommitSteps &steps)
{
    const shared::Result<int> opened = openFolder(folderBytes(folder));
    if (!opened.ok())
        return CommitRecovery();
    const int fd = opened.value();
    const Descriptor held(fd); // and so the lock
    // Another build holds it and finishes it; or there are no locks.
    const FolderLock locked = lockFolder(fd, false);
    shared::Result<CommitRecovery> recovery
        = recoverIn(fd, locked, isOwnName, m_calls, steps, m_clock);
    // And what a build killed before its commit left, as the next build would: a power cut
    // may leave such files even where the record never reached the disk. Where it did, the
    // folder was synced before, and so what the build removed as it began stays removed.
    if (locked == FolderLock::Held && !recovery.value().found)
        (void)listAndSweep(fd, isOwnName, true, nullptr); // nothing to tell of a failed look
    return recovery;
}

} // namespace host

#include "host/Disk.h"

#include "host/CommitRecord.h"
#include "host/FileSteps.h"

#include <QHash>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <linux/aio_abi.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/vfs.h>

// The staged transaction: a folder holds its old pages or all the new ones, never a mix.
namespace host {

using shared::encodeFileName;
using shared::Error;

namespace {

// Files made durable together (Linux native AIO, no thread of ours): the file system joins
// their syncs into a few journal commits and cache flushes instead of one per file.
class DataSyncBatch
{
public:
    static constexpr int Size = 256; // open descriptors at a time, far below the usual limit

    DataSyncBatch()
        : m_context(sharedContext())
    { }
    DataSyncBatch(const DataSyncBatch &) = delete;
    DataSyncBatch &operator=(const DataSyncBatch &) = delete;

    [[nodiscard]] bool available() const { return m_context != 0; }

    // Starts an fdatasync of each; false, with nothing started, where the system cannot.
    bool start(const std::vector<int> &fds)
    {
        m_blocks.assign(fds.size(), iocb {});
        std::vector<iocb *> pointers;
        for (size_t i = 0; i < fds.size(); ++i) {
            m_blocks[i].aio_fildes = quint32(fds[i]);
            m_blocks[i].aio_lio_opcode = IOCB_CMD_FDSYNC;
            m_blocks[i].aio_data = i;
            pointers.push_back(&m_blocks[i]);
        }
        size_t submitted = 0;
        while (submitted < pointers.size()) {
            const long started
                = ::syscall(SYS_io_submit, m_context, long(pointers.size() - submitted),
                            pointers.data() + submitted);
            if (started < 0 && errno == EINTR)
                continue;
            if (started <= 0) {
                if (submitted == 0)
                    return false;
                // Some are under way: the rest one by one, as if they had been started too.
                for (size_t i = submitted; i < pointers.size(); ++i)
                    m_early.emplace_back(i, ::fdatasync(fds[i]) == 0 ? 0 : errno);
                break;
            }
            submitted += size_t(started);
        }
        m_waiting = std::min(submitted, pointers.size());
        return true;
    }
    // Waits for started syncs to end, appending (position, error) for each; false: none left.
    bool wait(std::vector<std::pair<size_t, int>> &ended)
    {
        ended.insert(ended.end(), m_early.begin(), m_early.end());
        const bool early = !m_early.empty();
        m_early.clear();
        if (m_waiting == 0)
            return early;
        std::vector<io_event> events(m_waiting);
        long got = -1;
        do {
            got = ::syscall(SYS_io_getevents, m_context, 1L, long(m_waiting), events.data(),
                            nullptr);
        } while (got < 0 && errno == EINTR);
        if (got < 0) { // cannot happen with a valid context: count every one as failed
            const int error = errno;
            // What it still holds must not reach a later batch: the next one makes another.
            s_context = 0;
            m_context = 0;
            for (size_t i = 0; i < m_waiting; ++i)
                ended.emplace_back(i, error);
            m_waiting = 0;
            return true;
        }
        for (long i = 0; i < got; ++i) {
            const io_event &event = events[size_t(i)];
            ended.emplace_back(size_t(event.data), event.res < 0 ? int(-event.res) : 0);
        }
        m_waiting -= size_t(got);
        return true;
    }

private:
    // One context for the process's life: tearing one down waits tens of milliseconds for the
    // kernel's grace period. A forked child does not inherit it and makes its own.
    static aio_context_t sharedContext()
    {
        const pid_t process = ::getpid();
        if (s_madeIn != process || s_context == 0) {
            s_madeIn = process;
            if (::syscall(SYS_io_setup, Size, &s_context) != 0)
                s_context = 0;
        }
        return s_context;
    }
    static inline aio_context_t s_context = 0;
    static inline pid_t s_madeIn = 0;

    aio_context_t m_context = 0;
    std::vector<iocb> m_blocks;
    std::vector<std::pair<size_t, int>> m_early;
    size_t m_waiting = 0;
};

constexpr rlim_t OpenFilesWanted = 16384;
int openFilesRaisers = 0;
std::optional<rlimit> openFilesBefore;

// The soft limit on open files, raised toward the hard one while a staging keeps pages open:
// what it starts keeps the usual 1024. What may be open; undone by releaseOpenFiles().
rlim_t raiseOpenFiles()
{
    ++openFilesRaisers;
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    const rlim_t most = std::min(limit.rlim_max, OpenFilesWanted);
    if (limit.rlim_cur >= most)
        return std::min(limit.rlim_cur, OpenFilesWanted);
    if (const rlimit raised {most, limit.rlim_max}; ::setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return limit.rlim_cur;
    if (!openFilesBefore)
        openFilesBefore = limit;
    return most;
}

void releaseOpenFiles()
{
    if (--openFilesRaisers == 0 && openFilesBefore) {
        ::setrlimit(RLIMIT_NOFILE, &*openFilesBefore);
        openFilesBefore.reset();
    }
}

// Pages written under hidden names beside their own, made visible once all are on the disk.
// The lock is on the folder's descriptor: it leaves nothing in the folder, stale or not.
class DiskStaging final : public PageStaging
{
public:
    DiskStaging(PageCalls &calls, std::function<qint64()> clock, TakenFolder taken)
        : m_calls(calls)
        , m_clock(std::move(clock))
        , m_taken(std::move(taken))
    { }
    ~DiskStaging() override
    {
        discard();
        if (m_taken.fd >= 0)
            ::close(m_taken.fd); // and so the lock
        if (m_openBudget)
            releaseOpenFiles();
    }
    DiskStaging(const DiskStaging &) = delete;
    DiskStaging &operator=(const DiskStaging &) = delete;

    [[nodiscard]] Error lock() const override { return m_taken.lock; }
    Error inTheWay(const QString &name) override
    {
        if (!m_rights)
            m_rights = folderRights(m_taken.fd);
        const QByteArray entry = encodeFileName(name);
        FoundAt found;
        Error obstacle = m_rights->marked;
        // A name the folder did not hold needs no look: all are looked at before the first rename.
        if (obstacle.ok() && (!m_taken.listed || m_taken.listed->contains(entry.toLower())))
            obstacle = obstacleAt(m_taken.fd, entry, *m_rights, &found);
        m_found.insert(name, found);
        return obstacle;
    }
    Error stage(const QString &name, const QList<QByteArrayView> &pieces) override
    {
        const QByteArray entry = encodeFileName(name);
        Staged staged {{}, entry, name};
        int fd = -1;
        Error created = m_calls.create(name, m_taken.fd, staged.target, staged.temporary, fd);
        if (!created.ok() && (created.systemError == EMFILE || created.systemError == ENFILE)
            && m_open > 0) {
            // The rest of the program holds more than was left for it: fewer pages stay open.
            m_openBudget = std::max<size_t>(m_open / 2, 1);
            if (const Error closed = closeStaged(0, m_staged.size()); !closed.ok())
                return closed;
            // Once more, the system's own way: the page's create step has been taken already.
            created
                = m_calls.PageCalls::create(name, m_taken.fd, staged.target, staged.temporary, fd);
        }
        if (!created.ok())
            return created;

        auto fail = [&](const Error &error) {
            ::close(fd);
            removeStaged(staged);
            return error;
        };

        // A replaced page keeps the earlier file's mode, group and ACL (a web server may read it
        // through them). A link is not followed: the rename replaces the link itself.
        const FoundAt earlier = foundAt(name, entry);
        if (earlier.regularFile) {
            // Every page made here gets the same mode, group and ACL: asked of the first alone.
            if (!m_madeAs) {
                struct stat made = {};
                if (::fstat(fd, &made) != 0)
                    return fail(Error::system(errno));
                const AccessAcl acl = accessAclOf(fd);
                m_madeAs = MadeAs {mode_t(made.st_mode & 07777), made.st_gid, !acl.bytes.isEmpty()};
                // A file system that keeps no ACLs has none on the earlier pages to look up either.
                m_keepsNoAcls = !acl.supported;
            }
            // The group first: a change of group may clear the set-group-ID bit.
            const bool regrouped = earlier.group != m_madeAs->group;
            if (regrouped && ::fchown(fd, uid_t(-1), earlier.group) != 0
                && m_notes.groupsNotKept++ == 0)
                m_notes.group = quint32(earlier.group);
            if ((regrouped || earlier.mode != m_madeAs->mode) && ::fchmod(fd, earlier.mode) != 0)
                return fail(Error::system(errno));
            // Last, as the ACL sets the group bits of the mode too: to the earlier page's.
            if (!m_keepsNoAcls) {
                const AccessAcl acl = accessAclAt(m_taken.fd, entry);
                m_keepsNoAcls = !acl.supported;
                if (!keepAccessAcl(fd, acl, m_madeAs->acl))
                    ++m_notes.aclsNotKept;
            }
        }
        // No write-back started here: commit()'s syncs side by side write the pages for less.
        if (const Error written = writeAllPieces(fd, pieces); !written.ok())
            return fail(written);
        if (mayKeepOpen()) {
            staged.fd = fd;
            ++m_open;
        } else if (::close(fd) != 0) {
            const int error = errno;
            removeStaged(staged);
            return Error::system(error);
        }
        m_staged.push_back(std::move(staged));
        return {};
    }
    shared::Result<CommitStatus> commit(const CommitSteps &steps) override
    {
        CommitStatus status;
        auto fail = [&](const Error &reason, size_t from) {
            removeFrom(from);
            return shared::Result<CommitStatus>(reason, status);
        };
        const size_t total = m_staged.size(); // told to the end, after the list is emptied
        auto step = [&](ProgressStage stage, size_t done) {
            return !steps || steps(stage, qint64(done), qint64(total));
        };
        if (m_taken.fd < 0)
            return fail(Error::system(EBADF), 0);

        // Every page on the disk before the first rename: a crash leaves each old or new.
        if (!step(ProgressStage::Saving, 0))
            return fail(Error::of(Error::Code::Cancelled), 0);
        if (const Error saved = saveStaged(steps); !saved.ok())
            return fail(saved, 0);

        // What would stop a rename half way is looked for once more, just before the first.
        const FolderRights rights = folderRights(m_taken.fd);
        for (const Staged &staged : m_staged) {
            const Error obstacle = obstacleAt(m_taken.fd, staged.target, rights);
            if (!obstacle.ok()) {
                status.failedName = staged.name;
                return fail(obstacle, 0);
            }
        }

        // From the record on, the next holder finishes the renames after a kill. Shown first: from
        // here the progress window takes no events (which could end the program on a lost display).
        step(ProgressStage::Replacing, 0);
        std::vector<CommitMove> moves;
        moves.reserve(m_staged.size());
        for (const Staged &staged : m_staged)
            moves.push_back({staged.temporary, staged.target});
        // One rename is done or not: a single page needs no record to be finished.
        const bool recorded = m_taken.held && total > 1;
        if (recorded) {
            if (const Error written = writeCommitRecord(m_taken.fd, moves); !written.ok())
                return fail(written, 0);
        }

        {
            // A shutdown or Ctrl+C acts once the commit has ended; one rename cannot stop half way.
            std::optional<SignalsHeld> held;
            if (total > 1)
                held.emplace();
            const shared::Result<qsizetype> renamed
                = renameStaged(m_calls, m_taken.fd, moves, recorded, m_clock,
                               [&](qint64 done) { step(ProgressStage::Replacing, size_t(done)); });
            const auto i = size_t(renamed.value());
            status.replaced = renamed.value();
            if (!renamed.ok() && i < total) {
                status.failedName = m_staged[i].name;
                if (i == 0) { // nothing replaced yet: undone instead, the record first
                    if (recorded)
                        removeCommitRecord(m_taken.fd);
                    removeFrom(0);
                    // Durably: a record back after a power cut would finish what was told undone.
                    ::fsync(m_taken.fd);
                    return {renamed.error(), status};
                }
                if (!recorded || !hasCommitRecord(m_taken.fd)) // nothing left to finish
                    return fail(renamed.error(), i);
                // The rest stay staged for the recovery, as after a kill.
                status.keptStaged = qsizetype(total - i);
            }
            m_staged.clear();
            if (!renamed.ok())
                return {renamed.error(), status};
        }
        step(ProgressStage::Replacing, qint64(total));
        return status;
    }
    void discard() override { removeFrom(0); }
    // Fails, as it should, unless empty. A held folder's holder removes it.
    void removeFolderIfEmpty() override
    {
        if (!m_taken.path.isEmpty())
            ::rmdir(m_taken.path.constData());
    }
    [[nodiscard]] StagingNotes notes() const override { return m_notes; }
    [[nodiscard]] shared::Result<CommitRecovery> recovery() const override
    {
        return m_taken.recovery;
    }
    shared::Result<FreeSpace> freeSpace() override
    {
        struct statvfs info = {};
        if (::fstatvfs(m_taken.fd, &info) != 0)
            return Error::system(errno);
        const auto blocks = static_cast<unsigned long long>(info.f_bavail);
        const auto blockSize = static_cast<unsigned long long>(info.f_frsize);
        const auto limit = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
        // No blocks: no limit (ramfs, tmpfs size=0). f_bavail, as f_bfree counts root's reserve.
        const unsigned long long bytes = info.f_blocks == 0 ? limit
            : blockSize != 0 && blocks > limit / blockSize  ? limit
                                                            : blocks * blockSize;
        // A file system that makes files as they come (btrfs) counts none.
        const qint64 files
            = info.f_files == 0 ? -1 : qint64(std::min<unsigned long long>(info.f_favail, limit));
        return FreeSpace {static_cast<qint64>(bytes),
                          qint64(std::max<unsigned long long>(blockSize, 1)), files};
    }

private:
    struct Staged
    {
        QByteArray temporary; // names in the folder
        QByteArray target;
        QString name;
        int fd = -1; // kept open from writing to syncing while the budget allows
    };
    // What a page made here is given by the system, when it is not the replaced file's.
    struct MadeAs
    {
        mode_t mode = 0;
        gid_t group = 0;
        bool acl = false; // an access ACL of its own, from the folder's default one
    };

    // What is under name now: looked at once, before staging, unless nothing looked then.
    FoundAt foundAt(const QString &name, const QByteArray &entry)
    {
        if (const auto looked = m_found.constFind(name); looked != m_found.cend())
            return *looked;
        FoundAt found;
        struct stat info = {};
        if (::fstatat(m_taken.fd, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            found = {S_ISREG(info.st_mode), mode_t(info.st_mode & 07777), info.st_gid};
        return found;
    }
    // Whether one more staged page may stay open until it is synced.
    bool mayKeepOpen()
    {
        // A page kept open is not opened again to be synced: up to half of what may be open.
        if (!m_openBudget)
            m_openBudget = size_t(raiseOpenFiles() / 2);
        return m_open < *m_openBudget;
    }
    // The closes, each reporting a failed write: of the last page from `from` on kept open; of
    // one staged page if open; of those from from to before to, the first failed.
    Error closeLastKeptOpen(size_t from)
    {
        for (size_t i = m_staged.size(); i > from; --i) {
            if (m_staged[i - 1].fd >= 0)
                return closeStaged(m_staged[i - 1]);
        }
        return {};
    }
    Error closeStaged(Staged &staged)
    {
        if (staged.fd < 0)
            return {};
        --m_open;
        return ::close(std::exchange(staged.fd, -1)) == 0 ? Error() : Error::system(errno);
    }
    Error closeStaged(size_t from, size_t to)
    {
        Error error;
        for (size_t i = from; i < to; ++i) {
            if (const Error closed = closeStaged(m_staged[i]); error.ok())
                error = closed;
        }
        return error;
    }

    // Removes the staged files from position from on; those before it are in place already.
    void removeFrom(size_t from)
    {
        for (size_t i = from; i < m_staged.size(); ++i)
            removeStaged(m_staged[i]);
        m_staged.clear();
    }
    // Closes and removes one staged file; one that stays is noted.
    void removeStaged(Staged &staged)
    {
        (void)closeStaged(staged); // removed all the same: what it held is no longer wanted
        // A folder marked append-only meanwhile keeps it: the user has to hear of it.
        if (::unlinkat(m_taken.fd, staged.temporary.constData(), 0) != 0 && errno != ENOENT
            && m_notes.leftBehind++ == 0)
            m_notes.leftReason = Error::system(errno);
    }
    // Makes every staged file durable: why one could not be, or Cancelled.
    Error saveStaged(const CommitSteps &steps)
    {
        Error error;
        bool stopped = false;
        // In memory (tmpfs, ramfs) a sync returns at once: one by one costs less than a batch.
        struct statfs where = {};
        const bool inMemory = ::fstatfs(m_taken.fd, &where) == 0
            && (where.f_type == TMPFS_MAGIC || where.f_type == RAMFS_MAGIC);
        DataSyncBatch batch;
        const size_t total = m_staged.size();
        size_t saved = 0;
        auto savedOne = [&] {
            ++saved;
            if (!stopped && steps && !steps(ProgressStage::Saving, qint64(saved), qint64(total)))
                stopped = true;
        };
        for (size_t from = 0, count = 0; from < total; from += count) {
            count = 0;
            std::vector<int> fds;
            // Up to the batch's size, and no more pages opened again than may be open at once.
            for (size_t i = from; i < total && count < size_t(DataSyncBatch::Size); ++i) {
                Staged &staged = m_staged[i];
                if (staged.fd < 0 && !mayKeepOpen()) {
                    if (count > 0)
                        break;
                    // All that may be open are later pages, kept open: one is closed for now.
                    if (error = closeLastKeptOpen(i + 1); !error.ok())
                        return error;
                }
                ++count;
                const bool wasOpen = staged.fd >= 0;
                error = m_calls.openToSync(staged.name, m_taken.fd, staged.temporary, staged.fd);
                if (!error.ok())
                    return error;
                if (!wasOpen)
                    ++m_open;
                fds.push_back(staged.fd);
            }
            if (inMemory || !batch.available() || !batch.start(fds)) {
                // One by one, with all their write-backs started first so that each waits little.
                if (!inMemory) {
                    for (const int fd : fds)
                        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
                }
                for (const int fd : fds) {
                    if (::fdatasync(fd) != 0)
                        return Error::system(errno);
                    savedOne();
                    if (stopped)
                        return Error::of(Error::Code::Cancelled);
                }
            } else {
                // Every started sync is waited for before its file is closed or removed.
                std::vector<std::pair<size_t, int>> ended;
                while (batch.wait(ended)) {
                    for (const auto &one : ended) {
                        if (one.second != 0 && error.ok())
                            error = Error::system(one.second);
                        savedOne();
                    }
                    ended.clear();
                }
                if (stopped)
                    return Error::of(Error::Code::Cancelled);
            }
            // Each close is checked: some file systems report a failed write only there.
            if (!error.ok() || !(error = closeStaged(from, from + count)).ok())
                return error;
        }
        return {};
    }

    PageCalls &m_calls;
    std::function<qint64()> m_clock; // milliseconds
    TakenFolder m_taken;
    QHash<QString, FoundAt> m_found; // by page name, as the checks before staging saw them
    std::optional<MadeAs> m_madeAs;
    bool m_keepsNoAcls = false; // the folder's file system keeps no ACLs
    std::vector<Staged> m_staged;
    size_t m_open = 0; // staged pages still open
    std::optional<size_t> m_openBudget;
    std::optional<FolderRights> m_rights; // as the checks before staging saw them
    StagingNotes m_notes;
};

} // namespace

std::unique_ptr<PageStaging> stagingIn(PageCalls &calls, const std::function<qint64()> &clock,
                                       TakenFolder taken)
{
    return std::make_unique<DiskStaging>(calls, clock, std::move(taken));
}

} // namespace host

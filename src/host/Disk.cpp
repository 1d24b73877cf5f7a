#include "host/Disk.h"

#include "host/CommitRecord.h"
#include "host/FileRights.h"
#include "shared/FileNames.h"

#include <QHash>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <linux/aio_abi.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <new>
#include <optional>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace host {

// The error type and the name codec live below the host; this file uses them throughout.
using shared::decodeFileName;
using shared::encodeFileName;
using shared::Error;
using shared::FileKind;
using shared::FileUse;
using shared::maxReadBytes;

namespace {

// The pieces one after the other, in as few calls as the system allows.
bool writeAllPieces(int fd, const QList<QByteArrayView> &pieces)
{
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    for (const QByteArrayView piece : pieces) {
        if (!piece.isEmpty())
            parts.push_back({const_cast<char *>(piece.data()), size_t(piece.size())});
    }
    size_t next = 0;
    while (next < parts.size()) {
        const int count = int(std::min<size_t>(parts.size() - next, IOV_MAX));
        ssize_t written = ::writev(fd, parts.data() + next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) { // no progress and no error: treat as a full disk
            errno = ENOSPC;
            return false;
        }
        // Skip what went out; a part written in half is written on from where it stopped.
        while (next < parts.size() && size_t(written) >= parts[next].iov_len) {
            written -= ssize_t(parts[next].iov_len);
            ++next;
        }
        if (written > 0) {
            parts[next].iov_base = static_cast<char *>(parts[next].iov_base) + written;
            parts[next].iov_len -= size_t(written);
        }
    }
    return true;
}

constexpr char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr int TemporaryRandomLength = 8;
constexpr char TemporaryInfix[] = ".tmp-";

// A hidden name that no browser or web server takes for a page.
QByteArray temporaryNameFor(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray name = target.left(slash + 1);
    name += '.';
    name += target.mid(slash + 1);
    name += TemporaryInfix;
    for (int i = 0; i < TemporaryRandomLength; ++i)
        name += TemporaryLetters[QRandomGenerator::global()->bounded(
            int(sizeof(TemporaryLetters) - 1))];
    return name;
}

// Opens a new hidden file beside target for writing; -1 with errno set when none can be made.
// A relative target is taken in the folder folderFd.
int createTemporaryBeside(const QByteArray &target, QByteArray &temporary, int folderFd = AT_FDCWD)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(target);
        fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

// Why a file of this kind and size is not read; no error when it may be.
Error refusalFor(const struct stat &info, FileUse use)
{
    if (S_ISDIR(info.st_mode))
        return Error::notARegularFile(FileKind::Folder);
    if (S_ISFIFO(info.st_mode))
        return Error::notARegularFile(FileKind::NamedPipe);
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return Error::notARegularFile(FileKind::Device);
    if (S_ISSOCK(info.st_mode))
        return Error::notARegularFile(FileKind::Socket);
    if (!S_ISREG(info.st_mode))
        return Error::notARegularFile(FileKind::Other);
    if (info.st_size > maxReadBytes(use))
        return Error::tooLarge(info.st_size, use);
    return {};
}

// Reads an open file whole into one buffer of its size (and one byte more, to see that it
// did not grow meanwhile). A file that shrank while being read ends where it ended; one
// that grew is read on, up to the limit.
FileContent readOpenFile(int fd, FileUse use)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return {{}, Error::system(errno)};
    // The name may have been replaced by something else between stat() and open().
    if (Error refusal = refusalFor(info, use); !refusal.ok())
        return {{}, refusal};
    const qint64 limit = maxReadBytes(use);

    QByteArray bytes;
    try {
        bytes = QByteArray(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        return {{}, Error::notEnoughMemory(info.st_size)};
    }
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > limit)
                return {{}, Error::tooLarge(filled, use)};
            try {
                bytes.resize(std::min<qsizetype>(filled * 2, limit + 1));
            } catch (const std::bad_alloc &) {
                return {{}, Error::notEnoughMemory(filled)};
            }
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return {{}, Error::system(errno)};
        }
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return {std::move(bytes), {}, false, {quint64(info.st_dev), quint64(info.st_ino)}};
}

using EntryVisit = std::function<void(const char *name, unsigned char type, int folderFd)>;

// The one walk through a folder: calls visit for every entry but "." and "..", with its
// type as the folder gives it (DT_UNKNOWN on file systems that tell none) and the open
// folder, to look further from. Returns 0, or the system's error number when the folder
// cannot be read. The folder by its path, or already open (folderFd, kept open).
int forEachEntry(const QByteArray &folder, const EntryVisit &visit, int folderFd = -1)
{
    DIR *dir = nullptr;
    if (folderFd < 0) {
        dir = ::opendir(folder.constData());
    } else if (const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
               own >= 0) {
        dir = ::fdopendir(own);
        if (!dir)
            ::close(own);
    }
    if (!dir)
        return errno;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        visit(name, entry->d_type, ::dirfd(dir));
    }
    const int readError = errno;
    ::closedir(dir);
    return readError;
}

QByteArray folderBytes(const QString &folder)
{
    QByteArray path = encodeFileName(folder);
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

// Files made durable together: the kernel runs the fdatasyncs side by side, so their writes
// overlap and the file system joins them into a few journal commits and disk cache flushes
// instead of one per file, and waits for no other program's data. Linux native asynchronous
// I/O, which needs no thread of ours.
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

    // Starts an fdatasync of each descriptor. False, with nothing started, when this system
    // or file system cannot.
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

    // Waits for at least one started sync to end; appends (position, error) for each that
    // did. False once none is left to wait for.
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
    // One context for the life of the process, made on first use: tearing one down waits for
    // the kernel's grace period, tens of milliseconds, which a build would pay every time.
    // The kernel frees it at exit. A forked child does not inherit it and makes its own.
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

// The soft limit on open files, raised toward the hard one while a staging keeps pages open,
// for as long as any does: the usual soft limit of 1024 stays for the rest of the program and
// for what it starts. Returns what may be open meanwhile.
constexpr rlim_t OpenFilesWanted = 16384;
int openFilesRaisers = 0;
std::optional<rlimit> openFilesBefore;

rlim_t raiseOpenFiles()
{
    ++openFilesRaisers;
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    const rlim_t most = std::min(limit.rlim_max, OpenFilesWanted);
    if (limit.rlim_cur >= most)
        return std::min(limit.rlim_cur, OpenFilesWanted);
    rlimit raised = limit;
    raised.rlim_cur = most;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0)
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

// Pages are written beside their final names under hidden names and made visible only when
// every one of them is on the disk: a failure or a kill before that leaves the folder as it
// was. The folder is held, through a lock on its own descriptor, by one staging at a time:
// a lock that ends with the process leaves nothing behind in the folder, which goes up to
// the web site whole, and nothing stale after a kill.
class DiskStaging final : public PageStaging
{
public:
    // folderFd: the folder, open, locked when lock says so.
    DiskStaging(DiskHost &host, QByteArray folder, int folderFd, StagingLock lock)
        : m_host(host)
        , m_folder(std::move(folder))
        , m_folderFd(folderFd)
        , m_lock(lock)
    { }
    ~DiskStaging() override
    {
        discard();
        if (m_folderFd >= 0)
            ::close(m_folderFd); // and so the lock
        if (m_openBudget)
            releaseOpenFiles();
    }
    DiskStaging(const DiskStaging &) = delete;
    DiskStaging &operator=(const DiskStaging &) = delete;

    [[nodiscard]] StagingLock lock() const override { return m_lock; }
    Error inTheWay(const QString &name) override;
    Error stage(const QString &name, const QList<QByteArrayView> &pieces) override;
    CommitStatus commit(const CommitSteps &steps) override;
    void discard() override;
    void removeFolderIfEmpty() override;
    [[nodiscard]] StagingNotes notes() const override { return m_notes; }
    [[nodiscard]] CommitRecovery recovery() const override { return m_recovery; }
    // held: the folder's lock is ours. Without it (a file system with no locks) nobody could
    // tell a stopped commit from a live one, so none is recorded to be finished.
    // listed: the folder's entries when it was taken, if they could be read.
    void tookFolder(bool held, const CommitRecovery &recovery,
                    std::optional<QSet<QByteArray>> listed)
    {
        m_held = held;
        m_recovery = recovery;
        m_listed = std::move(listed);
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
    };

    // What is under name now: looked at once, before staging, unless nothing looked then.
    FoundAt foundAt(const QString &name, const QByteArray &entry);
    // Whether one more staged page may stay open until it is synced.
    bool mayKeepOpen();
    // Closes every staged page kept open, and halves how many may be. The first error of a
    // close (some file systems report a failed write only there), or 0.
    int closeKeptOpen();

    // Removes the staged files from position from on; those before it are in place already.
    void removeFrom(size_t from);
    // Closes and removes one staged file; one that stays is noted.
    void removeStaged(Staged &staged);
    // Makes every staged file durable, with progress. False when one could not be (error,
    // or m_refused for a test's fault) or the user cancelled (stopped).
    bool saveStaged(const CommitSteps &steps, int &error, bool &stopped);

    DiskHost &m_host;
    QByteArray m_folder; // ends in '/'
    int m_folderFd;
    StagingLock m_lock;
    std::optional<QSet<QByteArray>> m_listed;
    QHash<QString, FoundAt> m_found; // by page name, as the checks before staging saw them
    std::optional<MadeAs> m_madeAs;
    std::vector<Staged> m_staged;
    size_t m_open = 0; // staged pages still open
    std::optional<size_t> m_openBudget;
    Error m_refused;
    std::optional<FolderRights> m_rights; // as the checks before staging saw them
    StagingNotes m_notes;
    CommitRecovery m_recovery;
    bool m_held = false;
};

Error DiskStaging::inTheWay(const QString &name)
{
    if (!m_rights)
        m_rights = folderRights(m_folderFd);
    const QByteArray entry = encodeFileName(name);
    FoundAt found;
    Error obstacle = m_rights->marked;
    // A name the folder did not hold a moment ago needs no look of its own: the check before
    // the first rename looks at every name again.
    if (obstacle.ok() && (!m_listed || m_listed->contains(entry.toLower())))
        obstacle = obstacleAt(m_folderFd, entry, *m_rights, &found);
    m_found.insert(name, found);
    return obstacle;
}

FoundAt DiskStaging::foundAt(const QString &name, const QByteArray &entry)
{
    const auto looked = m_found.constFind(name);
    if (looked != m_found.cend())
        return *looked;
    FoundAt found;
    struct stat info = {};
    if (::fstatat(m_folderFd, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
        found = {S_ISREG(info.st_mode), mode_t(info.st_mode & 07777), info.st_gid};
    return found;
}

int DiskStaging::closeKeptOpen()
{
    int error = 0;
    m_openBudget = std::max<size_t>(m_open / 2, 1);
    for (Staged &staged : m_staged) {
        if (staged.fd >= 0) {
            if (::close(std::exchange(staged.fd, -1)) != 0 && error == 0)
                error = errno;
            --m_open;
        }
    }
    return error;
}

bool DiskStaging::mayKeepOpen()
{
    // Each page kept open saves opening it again to sync it: up to half of what the process
    // may open.
    if (!m_openBudget)
        m_openBudget = size_t(raiseOpenFiles() / 2);
    return m_open < *m_openBudget;
}

Error DiskStaging::stage(const QString &name, const QList<QByteArrayView> &pieces)
{
    const Error refused = m_host.beforeStagingStep(StagingStep::Write, name);
    if (!refused.ok())
        return refused;

    const QByteArray entry = encodeFileName(name);
    Staged staged {{}, entry, name};
    int fd = createTemporaryBeside(staged.target, staged.temporary, m_folderFd);
    if (fd < 0 && (errno == EMFILE || errno == ENFILE) && m_open > 0) {
        // The rest of the program holds more than was left for it: the pages kept open are
        // closed, to be opened again when they are synced, and half as many kept from here.
        if (const int closeError = closeKeptOpen(); closeError != 0)
            return Error::system(closeError);
        fd = createTemporaryBeside(staged.target, staged.temporary, m_folderFd);
    }
    if (fd < 0)
        return Error::system(errno);

    auto fail = [&](int error) {
        ::close(fd);
        removeStaged(staged);
        return Error::system(error);
    };

    // A replaced page keeps the permissions and the group the user gave the earlier file (a
    // web server may read it through its group). A link is not followed: the rename replaces
    // the link itself with a plain file.
    const FoundAt earlier = foundAt(name, entry);
    if (earlier.regularFile) {
        // Every page made here gets the same mode and group: asked of the first alone.
        if (!m_madeAs) {
            struct stat made = {};
            if (::fstat(fd, &made) != 0)
                return fail(errno);
            m_madeAs = MadeAs {mode_t(made.st_mode & 07777), made.st_gid};
        }
        // The group first: a change of group may clear the set-group-ID bit.
        const bool regrouped = earlier.group != m_madeAs->group;
        if (regrouped && ::fchown(fd, uid_t(-1), earlier.group) != 0
            && m_notes.groupsNotKept++ == 0)
            m_notes.group = quint32(earlier.group);
        if ((regrouped || earlier.mode != m_madeAs->mode) && ::fchmod(fd, earlier.mode) != 0)
            return fail(errno);
    }
    // Not written back here: a page's write-back started now costs the build more than it
    // saves, since the syncs of commit() run side by side and write the pages themselves.
    if (!writeAllPieces(fd, pieces))
        return fail(errno);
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

CommitStatus DiskStaging::commit(const CommitSteps &steps)
{
    CommitStatus status;
    auto fail = [&](const Error &reason, size_t from) {
        removeFrom(from);
        status.error = reason;
        return status;
    };
    const size_t total = m_staged.size(); // told to the end, after the list is emptied
    auto step = [&](ProgressStage stage, size_t done) {
        return !steps || steps(stage, qint64(done), qint64(total));
    };
    auto cancelled = [&] {
        removeFrom(0);
        status.cancelled = true;
        return status;
    };
    if (m_folderFd < 0)
        return fail(Error::system(EBADF), 0);

    // Every staged page on the disk before the first rename, so that a crash leaves each
    // page old or new.
    if (!step(ProgressStage::Saving, 0))
        return cancelled();
    int error = 0;
    bool stopped = false;
    if (!saveStaged(steps, error, stopped)) {
        if (stopped)
            return cancelled();
        return fail(m_refused.ok() ? Error::system(error) : m_refused, 0);
    }

    // What would stop a rename half way is looked for once more, just before the first.
    const FolderRights rights = folderRights(m_folderFd);
    for (const Staged &staged : m_staged) {
        const Error obstacle = obstacleAt(m_folderFd, staged.target, rights);
        if (!obstacle.ok()) {
            status.failedName = staged.name;
            return fail(obstacle, 0);
        }
    }

    // The commit itself: from the record on, the renames are finished even if this process
    // is killed, by whoever holds the folder next. Shown before it, since from here the
    // progress window no longer takes events (which could end the program on a lost display).
    step(ProgressStage::Replacing, 0);
    std::vector<CommitMove> moves;
    moves.reserve(m_staged.size());
    for (const Staged &staged : m_staged)
        moves.push_back({staged.temporary, staged.target});
    // One rename is done or not: a single page needs no record to be finished.
    const bool recorded = m_held && total > 1;
    if (recorded) {
        if (const int written = writeCommitRecord(m_folderFd, moves); written != 0)
            return fail(Error::system(written), 0);
    }

    using Clock = std::chrono::steady_clock;
    constexpr auto ShownEvery = std::chrono::milliseconds(50);
    {
        // A shutdown or Ctrl+C now acts once the commit has ended; a single rename cannot be
        // stopped half way.
        std::optional<SignalsHeld> held;
        if (total > 1)
            held.emplace();
        auto shown = Clock::now();
        for (size_t i = 0; i < total; ++i) {
            const Staged &staged = m_staged[i];
            Error reason = m_host.beforeStagingStep(StagingStep::Rename, staged.name);
            // In the folder the record and the lock are in, even if its path now names
            // another.
            if (reason.ok()
                && ::renameat(m_folderFd, moves[i].staged.constData(), m_folderFd,
                              moves[i].target.constData())
                    != 0)
                reason = Error::system(errno);
            if (!reason.ok()) {
                status.failedName = staged.name;
                status.replaced = qsizetype(i);
                if (i == 0) { // nothing replaced yet: undone instead, the record first
                    if (recorded)
                        removeCommitRecord(m_folderFd);
                    fail(reason, 0);
                    // Durably: a record back after a power cut would finish what the user
                    // was told had not been replaced.
                    ::fsync(m_folderFd);
                    return status;
                }
                if (!recorded || !hasCommitRecord(m_folderFd)) // nothing left to finish
                    return fail(reason, i);
                // The rest stay staged for the recovery, as after a kill.
                status.keptStaged = qsizetype(total - i);
                status.error = reason;
                m_staged.clear();
                return status;
            }
            // At most every 50 ms: the renames run at the disk's pace, not the window's.
            if (i + 1 < total && Clock::now() - shown >= ShownEvery) {
                step(ProgressStage::Replacing, i + 1);
                shown = Clock::now();
            }
        }
        status.replaced = qsizetype(total);
        m_staged.clear();

        // The renames themselves on the disk: without this a power cut can bring back old
        // pages. Until then the record stays, for the recovery to sync the folder again.
        if (::fsync(m_folderFd) != 0) {
            status.error = Error::system(errno);
            return status;
        }
        if (recorded)
            removeCommitRecord(m_folderFd);
    }
    step(ProgressStage::Replacing, qint64(total));
    return status;
}

bool DiskStaging::saveStaged(const CommitSteps &steps, int &error, bool &stopped)
{
    // In memory (tmpfs, ramfs) a sync returns at once: one after the other costs less there
    // than starting them side by side, which takes the kernel a work item each.
    struct statfs where = {};
    const bool inMemory = ::fstatfs(m_folderFd, &where) == 0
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
        // Closed once synced, each checked: some file systems report a failed write only
        // there. Whatever fails or is cancelled is closed when it is removed.
        auto closeAll = [&] {
            for (size_t i = from; i < from + count; ++i) {
                if (m_staged[i].fd < 0)
                    continue;
                --m_open;
                if (::close(std::exchange(m_staged[i].fd, -1)) != 0 && error == 0)
                    error = errno;
            }
            return error == 0;
        };
        // Up to the batch's size, and no more pages opened again than may be open at once.
        for (size_t i = from; i < total && count < size_t(DataSyncBatch::Size); ++i) {
            Staged &staged = m_staged[i];
            if (staged.fd < 0 && count > 0 && !mayKeepOpen())
                break;
            ++count;
            m_refused = m_host.beforeStagingStep(StagingStep::Sync, staged.name);
            if (!m_refused.ok())
                return false;
            if (staged.fd < 0) {
                staged.fd
                    = ::openat(m_folderFd, staged.temporary.constData(), O_RDONLY | O_CLOEXEC);
                if (staged.fd < 0) {
                    error = errno;
                    return false;
                }
                ++m_open;
            }
            fds.push_back(staged.fd);
        }
        if (inMemory || !batch.available() || !batch.start(fds)) {
            // No asynchronous sync here: one file after the other, with the write-back of all
            // of them started first so that each sync waits for little.
            if (!inMemory) {
                for (const int fd : fds)
                    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
            }
            for (const int fd : fds) {
                if (::fdatasync(fd) != 0) {
                    error = errno;
                    return false;
                }
                savedOne();
                if (stopped)
                    return false;
            }
            if (!closeAll())
                return false;
            continue;
        }
        // Every started sync is waited for, even after a failure or a cancel, before its
        // file is closed or removed.
        std::vector<std::pair<size_t, int>> ended;
        while (batch.wait(ended)) {
            for (const auto &one : ended) {
                if (one.second != 0 && error == 0)
                    error = one.second;
                savedOne();
            }
            ended.clear();
        }
        if (error != 0 || stopped || !closeAll())
            return false;
    }
    return true;
}

void DiskStaging::removeFrom(size_t from)
{
    for (size_t i = from; i < m_staged.size(); ++i)
        removeStaged(m_staged[i]);
    m_staged.clear();
}

void DiskStaging::removeStaged(Staged &staged)
{
    if (staged.fd >= 0) {
        ::close(std::exchange(staged.fd, -1));
        --m_open;
    }
    // A folder marked append-only meanwhile keeps it: the user has to hear of it.
    if (::unlinkat(m_folderFd, staged.temporary.constData(), 0) != 0 && errno != ENOENT
        && m_notes.leftBehind++ == 0)
        m_notes.leftReason = Error::system(errno);
}

void DiskStaging::discard()
{
    removeFrom(0);
}

void DiskStaging::removeFolderIfEmpty()
{
    // Fails, as it should, when anything at all is in it.
    ::rmdir(m_folder.constData());
}

} // namespace

bool isUnfinishedReplacement(QStringView entryName, QStringView target)
{
    const QLatin1String infix(TemporaryInfix);
    const qsizetype prefix = 1 + target.size() + infix.size();
    if (entryName.size() != prefix + TemporaryRandomLength || !entryName.startsWith(u'.')
        || entryName.sliced(1, target.size()) != target
        || entryName.sliced(1 + target.size(), infix.size()) != infix) {
        return false;
    }
    const QStringView random = entryName.sliced(prefix);
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

// Our own rather than QSaveFile because of a fault in Qt 6.4.2: on a full tmpfs,
// QSaveFile::commit() returned true after only 28 KiB of a 40 KiB page had been written,
// and the page was replaced by the cut-off copy (tried on this system; no Qt bug report
// for it is known to us). Every write(), fdatasync() and close() here is checked, so a
// full disk leaves the earlier file. With a Qt that reports the failure, QSaveFile can
// take this over.
Error replaceFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces)
{
    return replaceFileAtomically(path, pieces, {});
}

Error replaceFileAtomically(const QString &path, std::initializer_list<QByteArrayView> pieces,
                            const std::function<Error()> &beforeRename, bool mustBeNew)
{
    const QByteArray target = encodeFileName(path);

    QByteArray temporary;
    int fd = createTemporaryBeside(target, temporary);
    if (fd < 0)
        return Error::system(errno);

    auto fail = [&](int error) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(temporary.constData());
        return Error::system(error);
    };

    // The replaced file keeps the permissions and the group the user gave the earlier one;
    // a group the user may not give it stays theirs, as any file they make would.
    struct stat existing = {};
    if (::stat(target.constData(), &existing) == 0 && S_ISREG(existing.st_mode)) {
        keepGroup(fd, existing.st_gid);
        if (::fchmod(fd, existing.st_mode & 07777) != 0)
            return fail(errno);
    }

    if (!writeAllPieces(fd, QList<QByteArrayView>(pieces)))
        return fail(errno);
    // On the disk before the rename, so that a crash leaves the old page or the new one.
    if (::fdatasync(fd) != 0)
        return fail(errno);
    const int closeResult = ::close(fd);
    fd = -1;
    if (closeResult != 0)
        return fail(errno);
    if (beforeRename) {
        if (Error check = beforeRename(); !check.ok()) {
            ::unlink(temporary.constData());
            return check;
        }
    }
    if (mustBeNew) {
        if (::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, target.constData(),
                        RENAME_NOREPLACE)
            == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS)
            return fail(errno);
        // A file system without that flag: the check above is all there is.
    }
    if (::rename(temporary.constData(), target.constData()) != 0)
        return fail(errno);
    return {};
}

QString DiskHost::applicationDirectory() const
{
    // The link's own bytes: the folder's name need not be UTF-8.
    QByteArray target(4096, Qt::Uninitialized);
    for (;;) {
        const ssize_t length = ::readlink("/proc/self/exe", target.data(), size_t(target.size()));
        if (length < 0)
            return {};
        if (length < target.size()) {
            target.truncate(length);
            break;
        }
        target.resize(target.size() * 2);
    }
    const qsizetype slash = target.lastIndexOf('/');
    if (slash < 0 || !target.startsWith('/'))
        return {};
    return decodeFileName(slash == 0 ? QByteArrayView("/") : QByteArrayView(target).first(slash));
}

FolderListing DiskHost::listFolder(const QString &path)
{
    FolderListing listing;
    const int error = forEachEntry(
        encodeFileName(path), [&](const char *name, unsigned char type, int folderFd) {
            bool directory = type == DT_DIR;
            bool regularFile = type == DT_REG;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                // Only the target tells what a link is; some file systems tell nothing at all.
                struct stat info = {};
                const bool found = ::fstatat(folderFd, name, &info, 0) == 0;
                directory = found && S_ISDIR(info.st_mode);
                regularFile = found && S_ISREG(info.st_mode);
            }
            listing.add(name, directory, regularFile);
        });
    if (error != 0) {
        listing.clear();
        listing.error = Error::system(error);
    }
    return listing;
}

bool DiskHost::isDirectory(const QString &path)
{
    struct stat info = {};
    return ::stat(encodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

Error DiskHost::createDirectory(const QString &path)
{
    if (::mkdir(encodeFileName(path).constData(), 0777) != 0)
        return Error::system(errno);
    return {};
}

QString DiskHost::resolveLinks(const QString &path)
{
    QByteArray target = encodeFileName(path);
    for (int hops = 0; hops < 40; ++hops) {
        QByteArray link(PATH_MAX, Qt::Uninitialized);
        const ssize_t length = ::readlink(target.constData(), link.data(), size_t(link.size()));
        if (length < 0 || length >= link.size())
            break;
        link.truncate(length);
        if (!link.startsWith('/'))
            link.prepend(target.left(target.lastIndexOf('/') + 1));
        target = link;
    }
    return decodeFileName(target);
}

Error DiskHost::replaceFile(const QString &path, const QByteArray &bytes,
                            const FileIdentity &expected)
{
    const QByteArray target = encodeFileName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder
        = slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1));
    const QString name = decodeFileName(QByteArrayView(target).sliced(slash + 1));

    // Held while the folder's leftovers are removed and ours is written, so that a second
    // window saving at the same moment never takes our temporary file for a dead one. The lock
    // ends with the descriptor, and so with a killed process.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return Error::system(errno);
    auto closeFolder = qScopeGuard([&] { ::close(folderFd); });
    if (::flock(folderFd, LOCK_EX | LOCK_NB) == 0) {
        QList<QByteArray> leftovers;
        forEachEntry(folder, [&](const char *entry, unsigned char, int) {
            struct stat info = {};
            if (isUnfinishedReplacement(decodeFileName(entry), name)
                && ::fstatat(folderFd, entry, &info, AT_SYMLINK_NOFOLLOW) == 0
                && S_ISREG(info.st_mode))
                leftovers.append(entry);
        });
        for (const QByteArray &leftover : leftovers)
            ::unlinkat(folderFd, leftover.constData(), 0);
    }

    // Only onto what was read: a name swapped meanwhile for a link, a device or another file
    // is left alone.
    auto stillExpected = [&]() -> Error {
        struct stat info = {};
        if (::lstat(target.constData(), &info) != 0) {
            if (errno == ENOENT && expected.inode == 0)
                return {};
            return errno == ENOENT ? Error::of(Error::Code::SettingsFileChanged)
                                   : Error::system(errno);
        }
        if (!S_ISREG(info.st_mode) || quint64(info.st_dev) != expected.device
            || quint64(info.st_ino) != expected.inode)
            return Error::of(Error::Code::SettingsFileChanged);
        return {};
    };
    if (Error now = stillExpected(); !now.ok())
        return now;
    return replaceFileAtomically(path, {bytes}, stillExpected, expected.inode == 0);
}

Moved DiskHost::moveAside(const QString &path, const QString &suffix)
{
    const QByteArray from = encodeFileName(path);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        QByteArray aside = from + encodeFileName(suffix);
        if (attempt > 1)
            aside += '-' + QByteArray::number(attempt);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, aside.constData(), RENAME_NOREPLACE)
            == 0) {
            return {decodeFileName(aside), {}};
        }
        if (errno == EEXIST)
            continue;
        if (errno != EINVAL && errno != ENOSYS)
            return {{}, Error::system(errno)};
        // A file system without that flag: look first.
        struct stat info = {};
        if (::lstat(aside.constData(), &info) == 0)
            continue;
        if (::rename(from.constData(), aside.constData()) != 0)
            return {{}, Error::system(errno)};
        return {decodeFileName(aside), {}};
    }
    return {{}, Error::system(EEXIST)};
}

Error DiskHost::removeFile(const QString &path)
{
    if (::unlink(encodeFileName(path).constData()) != 0)
        return Error::system(errno);
    return {};
}

FileContent DiskHost::readFile(const QString &path, FileUse use)
{
    const QByteArray name = encodeFileName(path);
    // Looked at before it is opened: opening a device can itself have effects, and a
    // named pipe would make a plain open() wait for a writer.
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        return {{}, Error::system(error), error == ENOENT};
    }
    if (Error refusal = refusalFor(info, use); !refusal.ok())
        return {{}, refusal};

    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {{}, Error::system(errno)};
    FileContent content = readOpenFile(fd, use);
    ::close(fd);
    return content;
}

std::unique_ptr<PageStaging>
DiskHost::stagePages(const QString &folder, const std::function<bool(QStringView name)> &isOwnName)
{
    const QByteArray path = folderBytes(folder);
    StagingLock lock;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        lock.error = Error::system(errno);
    // Never waits: the other build may take minutes, and the user is told at once instead.
    bool held = false;
    while (fd >= 0 && !held) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            held = true;
        } else if (errno == EWOULDBLOCK) {
            lock.busy = true;
            break;
        } else if (errno != EINTR) {
            // A file system that has no such locks (NFS without local locks refuses one on a
            // folder): the build goes on as before, without them.
            break;
        }
    }
    if (!lock.ok())
        return std::make_unique<DiskStaging>(*this, path, fd, lock);

    // A commit stopped there before is finished first; while its record stays (refused, or a
    // rename that failed again), the files it names are not leftovers.
    CommitRecovery recovery;
    if (held) {
        recovery = finishRecordedCommit(fd, isOwnName, [this](const QString &target) {
            return beforeStagingStep(StagingStep::Rename, target);
        });
    } else if (hasCommitRecord(fd)) {
        recovery.found = true;
        recovery.error = Error::system(ENOLCK);
    }
    const bool recordStays = recovery.found && !recovery.ok();

    // A build killed while staging leaves hidden files that would go up to the web site
    // with the gallery folder. Only the holder of the folder may tell them from the files
    // of a live build, and so remove them.
    QList<QByteArray> leftovers;
    QSet<QByteArray> listed;
    // The folder that is held, even if its path names another by now.
    const int listError = forEachEntry(
        path,
        [&](const char *entry, unsigned char, int) {
            // In ASCII lower case, as a folder that ignores case (vfat, ext4 casefold) finds it.
            listed.insert(QByteArray(entry).toLower());
            if (entry[0] != '.') // every staged name is hidden
                return;
            const QString name = decodeFileName(entry);
            const qsizetype targetLength
                = name.size() - 1 - qsizetype(sizeof(TemporaryInfix) - 1) - TemporaryRandomLength;
            if (targetLength <= 0)
                return;
            const QStringView target = QStringView(name).sliced(1, targetLength);
            if (held && !recordStays && isUnfinishedReplacement(name, target)
                && (isOwnName(target) || target == QLatin1String(CommitRecordStem)))
                leftovers.append(QByteArray(entry));
        },
        fd);
    for (const QByteArray &leftover : leftovers)
        ::unlinkat(fd, leftover.constData(), 0);
    auto staging = std::make_unique<DiskStaging>(*this, path, fd, lock);
    staging->tookFolder(held, recovery,
                        listError == 0 ? std::optional(std::move(listed)) : std::nullopt);
    return staging;
}

CommitRecovery DiskHost::finishStoppedCommit(const QString &folder, const OwnName &isOwnName)
{
    const QByteArray path = folderBytes(folder);
    // Most folders hold no record: one look, without opening or holding them.
    struct stat info = {};
    if (::lstat((path + CommitRecordName).constData(), &info) != 0 && errno == ENOENT)
        return {};
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return {};
    auto closeFolder = qScopeGuard([&] { ::close(fd); }); // and so the lock
    int locked = -1;
    do {
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) { // another build holds it and finishes it; or there are no locks
        CommitRecovery recovery;
        if (errno != EWOULDBLOCK && hasCommitRecord(fd)) {
            recovery.found = true;
            recovery.error = Error::system(ENOLCK);
        }
        return recovery;
    }
    return finishRecordedCommit(fd, isOwnName, [this](const QString &target) {
        return beforeStagingStep(StagingStep::Rename, target);
    });
}

FreeSpace DiskHost::freeSpace(const QString &folder)
{
    struct statvfs info = {};
    if (::statvfs(encodeFileName(folder).constData(), &info) != 0)
        return {0, 1, -1, Error::system(errno)};
    const auto blocks = static_cast<unsigned long long>(info.f_bavail);
    const auto blockSize = static_cast<unsigned long long>(info.f_frsize);
    const auto limit = static_cast<unsigned long long>(std::numeric_limits<qint64>::max());
    // A file system that sets no size limit (ramfs, a tmpfs of size=0) reports no blocks at
    // all; what a user may write is f_bavail, not f_bfree, which counts root's reserve too.
    const unsigned long long bytes = info.f_blocks == 0 ? limit
        : blockSize != 0 && blocks > limit / blockSize  ? limit
                                                        : blocks * blockSize;
    // A file system that makes files as they come (btrfs) counts none.
    const qint64 files
        = info.f_files == 0 ? -1 : qint64(std::min<unsigned long long>(info.f_favail, limit));
    return {
        static_cast<qint64>(bytes), qint64(std::max<unsigned long long>(blockSize, 1)), files, {}};
}

Error DiskHost::beforeStagingStep(StagingStep, const QString &)
{
    return {};
}

} // namespace host

/*
 * Writes files whole, reads them whole, and locks, walks and clears folders, working mostly on
 * names relative to an open folder descriptor. A replacement goes from createTemporaryBeside()
 * through writeAllPieces() and fdatasync() to renameOnto(); the PageCalls methods offer creating,
 * opening and renaming as separate steps. Leftovers of a stopped replacement are known by their
 * name alone, so temporaryNameFor() and replacementTarget() have to agree on its form. Failures
 * come back as an Error made from errno, which is why errno is taken before any further call.
 */
#include "host/FileSteps.h"

#include "host/PageCalls.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <new>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>

namespace host {

using shared::Error;
using shared::FileUse;
using shared::Result;

Error writeAllPieces(int fd, const QList<QByteArrayView> &pieces)
{
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    for (const QByteArrayView piece : pieces) {
        // Empty pieces are left out: a call with nothing but those would write 0 bytes, which
        // below counts as a full disk.
        if (!piece.isEmpty())
            parts.push_back({const_cast<char *>(piece.data()), size_t(piece.size())});
    }
    size_t next = 0;
    while (next < parts.size()) {
        // The kernel refuses more than IOV_MAX parts in one call, so a longer list goes out in
        // several rounds.
        const int count = int(std::min<size_t>(parts.size() - next, IOV_MAX));
        ssize_t written = ::writev(fd, parts.data() + next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return Error::system(errno);
        }
        if (written == 0) // no progress and no error: treat as a full disk
            return Error::system(ENOSPC);
        // Skip what went out; a part written in half is written on from where it stopped.
        while (next < parts.size() && size_t(written) >= parts[next].iov_len) {
            // With pieces of 10, 20 and 30 bytes and 15 written, the first is skipped, which
            // leaves 5; the second then starts 5 bytes on with 15 to go.
            written -= ssize_t(parts[next].iov_len);
            ++next;
        }
        if (written > 0) {
            parts[next].iov_base = static_cast<char *>(parts[next].iov_base) + written;
            parts[next].iov_len -= size_t(written);
        }
    }
    return {};
}

constexpr char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

QByteArray temporaryNameFor(const QByteArray &target)
{
    // For "pages/a.html" this gives "pages/.a.html.tmp-" and the random part. Without a slash the
    // index is -1, so the folder part is empty and the whole target is the name.
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray name = target.left(slash + 1) + '.' + target.mid(slash + 1) + TemporaryInfix;
    // The size less one leaves out the closing NUL, so the index runs from 0 to 35.
    for (int i = 0; i < TemporaryRandomLength; ++i)
        name += TemporaryLetters[QRandomGenerator::global()->bounded(
            int(sizeof(TemporaryLetters) - 1))];
    return name;
}

namespace {

// A new file of such a name (put in temporary) beside target, in folderFd, open for writing
// in fd (else -1).
Error createTemporaryBeside(const QByteArray &target, QByteArray &temporary, int &fd, int folderFd,
                            mode_t mode = 0666)
{
    int error = EEXIST;
    // Only a name already taken is worth another try with fresh letters; any other error ends the
    // loop at once. O_EXCL makes the kernel refuse an existing name, a link included.
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary = temporaryNameFor(target);
        fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      mode);
        if (fd >= 0)
            return {};
        error = errno;
    }
    return Error::system(error);
}

} // namespace

Error PageCalls::create(const QString &, int folderFd, const QByteArray &target,
                        QByteArray &temporary, int &fd)
{
    return createTemporaryBeside(target, temporary, fd, folderFd);
}

Error PageCalls::openToSync(const QString &, int folderFd, const QByteArray &temporary, int &fd)
{
    // A descriptor the caller still holds is used as it is; reading rights are enough to sync a
    // file.
    if (fd < 0)
        fd = ::openat(folderFd, temporary.constData(), O_RDONLY | O_CLOEXEC);
    return fd < 0 ? Error::system(errno) : Error();
}

Error PageCalls::rename(const QString &, int folderFd, const QByteArray &staged,
                        const QByteArray &target)
{
    return renameOnto(folderFd, staged, target, false);
}

// Our own rather than QSaveFile: in Qt 6.4.2, on a full tmpfs, QSaveFile::commit() returned
// true after only 28 KiB of a 40 KiB page had been written, and the page was replaced by the
// cut-off copy. Every write(), fdatasync() and close() here is checked.
Error replaceWhole(const QByteArray &target, const QList<QByteArrayView> &pieces,
                   const WholeReplacement &how)
{
    QByteArray temporary;
    int fd = -1;
    Error error = createTemporaryBeside(how.stem.isEmpty() ? target : how.stem, temporary, fd,
                                        how.folderFd, how.mode);
    if (!error.ok())
        return error;
    // Runs while the file is still empty; a failure here skips the writing but still reaches the
    // close and the removal below.
    error = how.prepare ? how.prepare(fd) : Error();
    if (error.ok())
        error = writeAllPieces(fd, pieces);
    // On the disk before the rename, so that a crash leaves the old file or the new one.
    if (error.ok() && ::fdatasync(fd) != 0)
        error = Error::system(errno);
    // Closed whatever happened before, but its error counts only when there is no earlier one to
    // report.
    if (::close(fd) != 0 && error.ok())
        error = Error::system(errno);
    if (error.ok() && how.beforeRename)
        error = how.beforeRename();
    if (error.ok())
        error = renameOnto(how.folderFd, temporary, target, how.mustBeNew);
    // On a failure the new file still has its hidden name, so removing that leaves target
    // untouched.
    if (!error.ok())
        ::unlinkat(how.folderFd, temporary.constData(), 0);
    return error;
}

Error renameOnto(int folderFd, const QByteArray &from, const QByteArray &to, bool mustBeNew)
{
    if (mustBeNew) {
        // The kernel checks and renames in one step, so a file that appears at the last moment is
        // not lost.
        if (::renameat2(folderFd, from.constData(), folderFd, to.constData(), RENAME_NOREPLACE)
            == 0)
            return {};
        if (errno != EINVAL && errno != ENOSYS)
            return Error::system(errno);
        // A file system without that flag: a look first is all there is.
        struct stat info = {};
        // Links are not followed, so even a broken link counts as something there.
        if (::fstatat(folderFd, to.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0)
            return Error::system(EEXIST);
    }
    if (::renameat(folderFd, from.constData(), folderFd, to.constData()) != 0)
        return Error::system(errno);
    return {};
}

// One buffer of the expected size and one byte more, to see that the file did not grow. One
// that shrank while being read ends where it ended; one that grew is read on, up to the limit.
Result<QByteArray> readWhole(int fd, qint64 size, qint64 limit, FileUse use)
{
    QByteArray bytes;
    try {
        bytes = QByteArray(qsizetype(size) + 1, Qt::Uninitialized);
    } catch (const std::bad_alloc &) {
        return Error::notEnoughMemory(size);
    }
    qsizetype filled = 0;
    for (;;) {
        // Growing before the read keeps its length above 0; a read of no bytes would look like the
        // end of the file. With size 100 and limit 1000 the buffer goes 101, 202, 404, 808, 1001,
        // and filling the last one proves the file too large.
        if (filled == bytes.size()) {
            if (filled > limit)
                return Error::tooLarge(filled, use);
            try {
                bytes.resize(std::min<qsizetype>(filled * 2, limit + 1));
            } catch (const std::bad_alloc &) {
                return Error::notEnoughMemory(filled);
            }
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Error::system(errno);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return bytes;
}

FolderLock lockFolder(int folderFd, bool wait)
{
    for (;;) {
        // The lock belongs to this opening of the folder, so a second opening conflicts with it
        // even within one process.
        if (::flock(folderFd, wait ? LOCK_EX : LOCK_EX | LOCK_NB) == 0)
            return FolderLock::Held;
        if (errno == EWOULDBLOCK)
            return FolderLock::Busy;
        if (errno != EINTR)
            return FolderLock::Unsupported;
    }
}

Error forEachEntry(const QByteArray &folder, const EntryVisit &visit, int folderFd)
{
    DIR *dir = nullptr;
    if (folderFd < 0) {
        // Opened anew through "." because closedir() closes the descriptor it was given: the
        // caller's own stays open, with its read position unmoved.
        dir = ::opendir(folder.constData());
    } else if (const Result<int> own = openFolder(".", folderFd); own.ok()) {
        dir = ::fdopendir(own.value());
        if (!dir) {
            const int error = errno;
            ::close(own.value());
            return Error::system(error);
        }
    } else {
        return own.error();
    }
    if (!dir)
        return Error::system(errno);
    for (;;) {
        // readdir() returns null both at the end and on an error; only errno tells them apart, and
        // visit() may have changed it since the last round.
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        visit(name, entry->d_type, ::dirfd(dir));
    }
    // Saved first, as closedir() may overwrite it.
    const int readError = errno;
    ::closedir(dir);
    return readError == 0 ? Error() : Error::system(readError);
}

Result<int> openFolder(const QByteArray &path, int at)
{
    const int fd = ::openat(at, path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return Error::system(errno);
    return fd;
}

// folderFd has to be an open folder, since the path handed on is empty. If the listing fails part
// way, the names picked so far are dropped.
Result<QList<QByteArray>> pickEntries(int folderFd, const EntryChoice &choose)
{
    QList<QByteArray> chosen;
    const Error error = forEachEntry(
        {},
        [&](const char *name, unsigned char type, int fd) {
            if (choose(name, type, fd))
                chosen.append(QByteArray(name));
        },
        folderFd);
    if (!error.ok())
        return error;
    return chosen;
}

Error removeEntries(int folderFd, const QList<QByteArray> &names)
{
    Error first;
    for (const QByteArray &name : names) {
        // Flag 0 removes no folders. A name already gone counts as a failure too, but the rest are
        // still tried.
        if (::unlinkat(folderFd, name.constData(), 0) != 0 && first.ok())
            first = Error::system(errno);
    }
    return first;
}

std::optional<QStringView> replacementTarget(QStringView entryName)
{
    const QLatin1String infix(TemporaryInfix);
    // Counted from the end, so a target that itself contains the infix is still found whole.
    // ".a.html.tmp-k3x9p0qz" has 20 characters: 20 - 1 - 5 - 8 leaves 6, "a.html". A negative
    // length has to be refused before the slicing.
    const qsizetype length = entryName.size() - 1 - infix.size() - TemporaryRandomLength;
    if (length < 0 || !entryName.startsWith(u'.')
        || entryName.sliced(1 + length, infix.size()) != infix)
        return std::nullopt;
    const QStringView random = entryName.last(TemporaryRandomLength);
    // The same characters as TemporaryLetters; a change there has to be made here too, or
    // leftovers are no longer recognised.
    if (!std::all_of(random.begin(), random.end(),
                     [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); }))
        return std::nullopt;
    // A view into entryName, valid only as long as the text behind it.
    return entryName.sliced(1, length);
}

bool isUnfinishedReplacement(QStringView entryName, QStringView target)
{
    // No target compares unequal to every name, even an empty one.
    return replacementTarget(entryName) == target;
}

} // namespace host

#include "host/Disk.h"

#include "host/FileSteps.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/stat.h>

// Reads and replacement: a file read whole without waiting, or replaced whole or not at all.
namespace host {

using shared::decodeFileName;
using shared::encodeFileName;
using shared::Error;
using shared::FileKind;
using shared::FileUse;
using shared::maxReadBytes;

namespace {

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

// The earlier file's mode, group and access ACL, where the user may give them; looked at
// through a descriptor, so that all three are the same file's.
Error keepRightsOf(const QByteArray &earlier, int fd)
{
    const int earlierFd = ::open(earlier.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (earlierFd < 0)
        return {};
    struct stat existing = {};
    const bool regular = ::fstat(earlierFd, &existing) == 0 && S_ISREG(existing.st_mode);
    const AccessAcl acl = regular ? accessAclOf(earlierFd) : AccessAcl();
    ::close(earlierFd);
    if (!regular)
        return {};
    // The group where the user is a member of it, before the mode: it may clear set-group-ID.
    if (struct stat made = {}; ::fstat(fd, &made) == 0 && made.st_gid != existing.st_gid)
        (void)::fchown(fd, uid_t(-1), existing.st_gid);
    if (::fchmod(fd, existing.st_mode & 07777) != 0)
        return Error::system(errno);
    // Last: it sets the mode's group bits too, to what they were.
    keepAccessAcl(fd, acl, true);
    return {};
}

struct DiskFolderHold final : FolderHold
{
    Descriptor folder; // and so the lock
};

} // namespace

QString programFolder()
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

shared::Result<FolderListing> Disk::listFolder(const QString &path)
{
    FolderListing listing;
    const Error error = forEachEntry(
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
    if (!error.ok())
        return error;
    return listing;
}

bool Disk::isDirectory(const QString &path)
{
    struct stat info = {};
    return ::stat(encodeFileName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

Error Disk::createDirectory(const QString &path)
{
    return ::mkdir(encodeFileName(path).constData(), 0777) == 0 ? Error() : Error::system(errno);
}

QString Disk::resolveLinks(const QString &path)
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

// Held from before the read until the rename: every temporary file there is a dead one, and no
// other save comes between. The wait is short: another holds it for one save of a small file.
std::unique_ptr<FolderHold> Disk::holdForReplacing(const QString &path)
{
    const QByteArray target = encodeFileName(path);
    const qsizetype slash = target.lastIndexOf('/');
    const QString name = decodeFileName(QByteArrayView(target).sliced(slash + 1));
    const shared::Result<int> opened
        = openFolder(slash < 0 ? QByteArray(".") : target.left(std::max<qsizetype>(slash, 1)));
    if (!opened.ok())
        return nullptr;
    const int folderFd = opened.value();
    auto hold = std::make_unique<DiskFolderHold>();
    hold->folder = Descriptor(folderFd);
    if (lockFolder(folderFd, true) != FolderLock::Held)
        return nullptr;
    const shared::Result<QList<QByteArray>> leftovers
        = pickEntries(folderFd, [&](const char *entry, unsigned char, int) {
              struct stat info = {};
              return isUnfinishedReplacement(decodeFileName(entry), name)
                  && ::fstatat(folderFd, entry, &info, AT_SYMLINK_NOFOLLOW) == 0
                  && S_ISREG(info.st_mode);
          });
    // One that cannot be removed is tried again by the next save; this one goes ahead.
    (void)removeEntries(folderFd, leftovers.value());
    return hold;
}

Error Disk::replaceFile(const QString &path, const QByteArray &bytes, const FileIdentity &expected)
{
    const QByteArray target = encodeFileName(path);

    // Only onto what was read: a name swapped meanwhile for anything else is left alone.
    auto stillExpected = [&]() -> Error {
        const Error changed = Error::of(Error::Code::SettingsFileChanged);
        struct stat info = {};
        if (::lstat(target.constData(), &info) != 0)
            return errno != ENOENT ? Error::system(errno) : expected.inode == 0 ? Error() : changed;
        const FileIdentity now {quint64(info.st_dev), quint64(info.st_ino)};
        return S_ISREG(info.st_mode) && now == expected ? Error() : changed;
    };
    if (Error now = stillExpected(); !now.ok())
        return now;
    WholeReplacement how;
    how.prepare = [&](int fd) { return keepRightsOf(target, fd); };
    how.beforeRename = stillExpected;
    how.mustBeNew = expected.inode == 0;
    return replaceWhole(target, {bytes}, how);
}

shared::Result<QString> Disk::moveAside(const QString &path, const QString &suffix)
{
    const QByteArray from = encodeFileName(path);
    for (int attempt = 1; attempt < 1000; ++attempt) {
        QByteArray aside = from + encodeFileName(suffix);
        if (attempt > 1)
            aside += '-' + QByteArray::number(attempt);
        const Error moved = renameOnto(AT_FDCWD, from, aside, true);
        if (moved.ok())
            return decodeFileName(aside);
        if (moved.systemError != EEXIST)
            return moved;
    }
    return Error::system(EEXIST);
}

shared::Result<FileContent> Disk::readFile(const QString &path, FileUse use)
{
    const QByteArray name = encodeFileName(path);
    // Looked at before it is opened: opening a device can have effects; a pipe, wait.
    struct stat info = {};
    if (::stat(name.constData(), &info) != 0) {
        const int error = errno;
        return {Error::system(error), FileContent {{}, error == ENOENT}};
    }
    if (Error refusal = refusalFor(info, use); !refusal.ok())
        return refusal;

    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    // The name may have been replaced by something else between stat() and open().
    if (!fd.ok() || ::fstat(fd.fd(), &info) != 0)
        return Error::system(errno);
    if (Error refusal = refusalFor(info, use); !refusal.ok())
        return refusal;
    shared::Result<QByteArray> bytes = readWhole(fd.fd(), info.st_size, maxReadBytes(use), use);
    if (!bytes.ok())
        return bytes.error();
    return FileContent {bytes.value(), false, {quint64(info.st_dev), quint64(info.st_ino)}};
}

} // namespace host

#include "host/FileSteps.h"

#include <cerrno>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

namespace host {

using shared::Error;

namespace {

// The inode flags (chattr) of an open file; 0 where the file system keeps none.
int inodeFlags(int fd)
{
    int flags = 0; // the kernel passes an int, whatever the request's type says
    return ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? flags : 0;
}

// Whether the kernel lets this process replace another user's file in a sticky folder: the
// capability, not the user id, decides (root usually has it, a confined root may not).
bool mayOverrideOwners()
{
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return ::geteuid() == 0;
    return (data[CAP_FOWNER / 32].effective & (1U << (CAP_FOWNER % 32))) != 0;
}

constexpr char AccessAclName[] = "system.posix_acl_access";

// No such attribute on this file, or none on this file system at all.
bool noAcl(int error)
{
    return error == ENODATA || error == EOPNOTSUPP;
}

AccessAcl noneFor(int error)
{
    return {noAcl(error), error != EOPNOTSUPP, {}};
}

} // namespace

FolderRights folderRights(int folderFd)
{
    FolderRights rights;
    struct stat folder = {};
    if (folderFd < 0 || ::fstat(folderFd, &folder) != 0)
        return rights;
    const int flags = inodeFlags(folderFd);
    // Both stop every rename out of a staged name; even root cannot lift that without chattr.
    if (flags & FS_IMMUTABLE_FL)
        rights.marked = Error::of(Error::Code::FolderImmutable);
    else if (flags & FS_APPEND_FL)
        rights.marked = Error::of(Error::Code::FolderAppendOnly);
    rights.ownersOnly
        = (folder.st_mode & S_ISVTX) != 0 && folder.st_uid != ::geteuid() && !mayOverrideOwners();
    return rights;
}

Error obstacleAt(int folderFd, const QByteArray &name, const FolderRights &folder, FoundAt *found)
{
    if (!folder.marked.ok())
        return folder.marked;
    // One look for all of it where the file system reports the marks (ext4, xfs, btrfs,
    // tmpfs): a build looks at every page twice.
    constexpr quint64 Marks = STATX_ATTR_IMMUTABLE | STATX_ATTR_APPEND;
    struct statx info = {};
    if (::statx(folderFd, name.constData(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT,
                STATX_TYPE | STATX_MODE | STATX_UID | STATX_GID, &info)
        != 0) {
        // Not there; or statx is missing or refused (a sandbox may say EPERM): asked again.
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        struct stat plain = {};
        if (::fstatat(folderFd, name.constData(), &plain, AT_SYMLINK_NOFOLLOW) != 0)
            return {};
        info.stx_mode = quint16(plain.st_mode);
        info.stx_uid = plain.st_uid;
        info.stx_gid = plain.st_gid;
    }
    const mode_t mode = info.stx_mode;
    if (found)
        *found = {S_ISREG(mode), mode_t(mode & 07777), gid_t(info.stx_gid)};
    if (S_ISDIR(mode))
        return Error::of(Error::Code::FolderInTheWay);
    // Whatever it is, a link too: the sticky bit keeps the name for its owner.
    if (folder.ownersOnly && info.stx_uid != ::geteuid()) {
        return Error::ofOwner(Error::Code::OthersFileInTheWay, quint32(info.stx_uid));
    }
    if (!S_ISREG(mode)) // a link, a pipe or a device: the rename replaces the name
        return {};
    // A file marked immutable or append-only (chattr +i, +a) cannot be replaced, even by root.
    bool marked = (info.stx_attributes & Marks) != 0;
    if ((info.stx_attributes_mask & Marks) != Marks) { // not reported: asked of the file
        const Descriptor fd(::openat(folderFd, name.constData(),
                                     O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!fd.ok())
            return {};
        marked = (inodeFlags(fd.fd()) & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    }
    return marked ? Error::of(Error::Code::UnchangeableFileInTheWay) : Error();
}

AccessAcl accessAclOf(int fd)
{
    QByteArray bytes;
    for (;;) {
        const ssize_t size = ::fgetxattr(fd, AccessAclName, nullptr, 0);
        if (size < 0)
            return noneFor(errno);
        bytes.resize(size);
        const ssize_t got = ::fgetxattr(fd, AccessAclName, bytes.data(), size_t(bytes.size()));
        if (got >= 0) {
            bytes.truncate(got);
            return {true, true, bytes};
        }
        if (errno != ERANGE) // else it grew meanwhile: asked again
            return noneFor(errno);
    }
}

AccessAcl accessAclAt(int folderFd, const QByteArray &name)
{
    // Opened only to be asked: never waits on a pipe or takes a terminal put there meanwhile.
    const Descriptor fd(::openat(folderFd, name.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ok()) // gone, or a link now: nothing to keep
        return {errno == ENOENT || errno == ELOOP, true, {}};
    struct stat info = {};
    if (::fstat(fd.fd(), &info) != 0)
        return {false, true, {}};
    return S_ISREG(info.st_mode) ? accessAclOf(fd.fd()) : AccessAcl();
}

bool keepAccessAcl(int fd, const AccessAcl &earlier, bool mayHaveOwn)
{
    if (!earlier.known)
        return false;
    if (earlier.bytes.isEmpty())
        return !mayHaveOwn || ::fremovexattr(fd, AccessAclName) == 0 || noAcl(errno);
    return ::fsetxattr(fd, AccessAclName, earlier.bytes.constData(), size_t(earlier.bytes.size()),
                       0)
        == 0;
}

} // namespace host

#include "host/FileRights.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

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

Error obstacleAt(const QByteArray &target, const FolderRights &folder)
{
    if (!folder.marked.ok())
        return folder.marked;
    struct stat info = {};
    if (::lstat(target.constData(), &info) != 0)
        return {};
    if (S_ISDIR(info.st_mode))
        return Error::of(Error::Code::FolderInTheWay);
    // Whatever it is, a link too: the sticky bit keeps the name for its owner.
    if (folder.ownersOnly && info.st_uid != ::geteuid()) {
        return Error::ofOwner(Error::Code::OthersFileInTheWay, quint32(info.st_uid));
    }
    if (!S_ISREG(info.st_mode)) // a link, a pipe or a device: the rename replaces the name
        return {};
    // A file marked immutable or append-only (chattr +i, +a) cannot be replaced, even by root.
    const int fd
        = ::open(target.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const bool marked = (inodeFlags(fd) & (FS_IMMUTABLE_FL | FS_APPEND_FL)) != 0;
    ::close(fd);
    return marked ? Error::of(Error::Code::UnchangeableFileInTheWay) : Error();
}

bool keepGroup(int fd, gid_t gid)
{
    struct stat info = {};
    if (::fstat(fd, &info) != 0)
        return false;
    return info.st_gid == gid || ::fchown(fd, uid_t(-1), gid) == 0;
}

} // namespace host

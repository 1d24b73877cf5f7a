#include "host/Disk.h"

#include "host/FileSteps.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

// The program's own folders, walked one name at a time from held descriptors: a link or folder
// changed on the way could otherwise lead writes and removals into any folder of the user's.
namespace host {

using shared::decodeFileName;
using shared::encodeFileName;
using shared::Error;

namespace {

FileIdentity identityOf(const struct stat &info)
{
    return {quint64(info.st_dev), quint64(info.st_ino)};
}

// No file (inode 0) when it cannot be told.
FileIdentity identityOf(int fd)
{
    struct stat info = {};
    return ::fstat(fd, &info) == 0 ? identityOf(info) : FileIdentity {};
}

constexpr mode_t OthersWrite = S_IWGRP | S_IWOTH;

class DiskOwnFolder final : public OwnFolder
{
public:
    DiskOwnFolder(PageCalls &calls, std::function<qint64()> clock, Descriptor parent,
                  QByteArray name, Descriptor folder)
        : m_calls(calls)
        , m_clock(std::move(clock))
        , m_parent(std::move(parent))
        , m_name(std::move(name))
        , m_folder(std::move(folder))
    { }

    std::unique_ptr<PageStaging> stagePages(const OwnName &isOwnName) override
    {
        // A descriptor of its own, and so a lock of its own, on the very same folder.
        return stagePagesIn(m_calls, m_clock, {}, {}, openFolder(".", m_folder.fd()), isOwnName);
    }

    Error removeFiles(const std::function<bool(QStringView name)> &remove) override
    {
        const int folderFd = m_folder.fd();
        const shared::Result<QList<QByteArray>> chosen
            = pickEntries(folderFd, [&](const char *name, unsigned char type, int) {
                  struct stat info = {};
                  return (type == DT_REG || type == DT_UNKNOWN) && remove(decodeFileName(name))
                      && ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0
                      && S_ISREG(info.st_mode);
              });
        return chosen.ok() ? removeEntries(folderFd, chosen.value()) : chosen.error();
    }

    void removeIfEmpty() override
    {
        // Only while its name stands for the folder held; fails, as it should, unless empty.
        struct stat named = {};
        if (::fstatat(m_parent.fd(), m_name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && identityOf(m_folder.fd()) == identityOf(named))
            ::unlinkat(m_parent.fd(), m_name.constData(), AT_REMOVEDIR);
    }

private:
    PageCalls &m_calls;
    std::function<qint64()> m_clock;
    Descriptor m_parent;
    QByteArray m_name;
    Descriptor m_folder;
};

// The walk, with what it has found so far.
class Walk
{
public:
    Walk(const QString &outside, OwnFolderOpening &opening)
        : m_opening(opening)
    {
        struct stat info = {};
        if (!outside.isEmpty() && ::stat(encodeFileName(outside).constData(), &info) == 0)
            m_outside = identityOf(info);
    }

    // Refuses path for why; false.
    bool refuse(OwnFolderRefusal why, const QByteArray &path, Error error = {})
    {
        m_opening.refusal = why;
        m_opening.refusedPath = decodeFileName(path);
        m_opening.error = error;
        return false;
    }
    // path could not be made (creating) or opened, for the system's reason error; false.
    bool failed(const QByteArray &path, bool creating, int error)
    {
        m_opening.creating = creating;
        return refuse(OwnFolderRefusal::Failed, path, Error::system(error));
    }

    // None of at and the folders that hold it may be outside: ".." is what really holds it.
    bool outsideAllFrom(int at, const QByteArray &path)
    {
        if (m_outside.inode == 0)
            return true;
        Descriptor folder(::openat(at, ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        for (FileIdentity here = identityOf(folder.fd()); here.inode != 0;) {
            if (here == m_outside)
                return refuse(OwnFolderRefusal::Inside, path);
            Descriptor parent(::openat(folder.fd(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
            const FileIdentity above = identityOf(parent.fd());
            if (above.inode == 0 || above == here) // the root
                break;
            folder = std::move(parent);
            here = above;
        }
        return true;
    }

    // The folder name in at, made (0700) if missing, links not followed, the user's alone, into
    // folder; path is its own path. False when refused.
    bool ownFolder(int at, const QByteArray &name, const QByteArray &path, bool &created,
                   Descriptor &folder)
    {
        created = false;
        if (name.isEmpty() || name == "." || name == ".." || name.contains('/'))
            return failed(path, true, EINVAL);
        constexpr int Flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        folder = Descriptor(::openat(at, name.constData(), Flags));
        if (!folder.ok() && errno == ENOENT) {
            if (::mkdirat(at, name.constData(), 0700) == 0)
                created = true;
            else if (errno != EEXIST)
                return failed(path, true, errno);
            folder = Descriptor(::openat(at, name.constData(), Flags));
        }
        if (folder.ok())
            return fit(folder.fd(), path, false);
        const int error = errno;
        struct stat info = {};
        if ((error != ELOOP && error != ENOTDIR)
            || ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return failed(path, false, error);
        return refuse(S_ISLNK(info.st_mode) ? OwnFolderRefusal::Link : OwnFolderRefusal::NotAFolder,
                      path);
    }

    // Whether the open folder may be one of the program's own; start (as /tmp) may also be root's,
    // and writable by others with the sticky bit, where only owners remove or rename.
    bool fit(int fd, const QByteArray &path, bool start)
    {
        m_opening.start = start; // until it is found fit
        struct stat info = {};
        if (::fstat(fd, &info) != 0)
            return failed(path, false, errno);
        if (info.st_uid != ::geteuid() && (!start || info.st_uid != 0)) {
            m_opening.owner = quint32(info.st_uid);
            return refuse(OwnFolderRefusal::OthersFolder, path);
        }
        if ((info.st_mode & OthersWrite) != 0 && (!start || (info.st_mode & S_ISVTX) == 0))
            return refuse(OwnFolderRefusal::OpenToOthers, path);
        if (!start && m_outside.inode != 0 && identityOf(info) == m_outside)
            return refuse(OwnFolderRefusal::Inside, path);
        m_opening.start = false;
        return true;
    }

private:
    OwnFolderOpening &m_opening;
    FileIdentity m_outside; // none: the folder to stay out of is not there
};

} // namespace

OwnFolderOpening Disk::openOwnFolder(const QString &base, const QStringList &names,
                                     const QString &outside)
{
    OwnFolderOpening opening;
    Walk walk(outside, opening);

    // The longest part of base that is there, its links followed; the rest is made below it.
    QByteArray path = encodeFileName(base);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    if (!path.startsWith('/')) {
        walk.failed(path, false, EINVAL);
        return opening;
    }
    QList<QByteArray> below;
    Descriptor folder;
    for (;;) {
        folder = Descriptor(::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (folder.ok() || errno != ENOENT || path == "/")
            break;
        const qsizetype slash = path.lastIndexOf('/');
        below.prepend(path.mid(slash + 1));
        path.truncate(std::max<qsizetype>(slash, 1));
    }
    if (!folder.ok()) {
        walk.failed(path, false, errno);
        return opening;
    }
    if (!walk.outsideAllFrom(folder.fd(), path) || !walk.fit(folder.fd(), path, true))
        return opening;

    // The missing part of base is made as the program's own folders are, then those.
    for (const QString &name : names)
        below.append(encodeFileName(name));
    Descriptor parent;
    bool created = false;
    for (const QByteArray &name : std::as_const(below)) {
        if (path != "/")
            path += '/';
        path += name;
        Descriptor next;
        if (!walk.ownFolder(folder.fd(), name, path, created, next))
            return opening;
        parent = std::move(folder);
        folder = std::move(next);
    }
    opening.created = created;
    opening.folder = std::make_unique<DiskOwnFolder>(m_calls, m_clock, std::move(parent),
                                                     below.isEmpty() ? QByteArray() : below.last(),
                                                     std::move(folder));
    return opening;
}

} // namespace host

#pragma once

#include "shared/DiskError.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <unistd.h>
#include <utility>

// The file steps every job of the disk shares: whole writes, hidden names, folder walks.
namespace host {

// An open descriptor, closed with its owner.
class Descriptor
{
public:
    Descriptor() = default;
    explicit Descriptor(int fd)
        : m_fd(fd)
    { }
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(Descriptor &&other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    { }
    Descriptor &operator=(Descriptor &&other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    [[nodiscard]] int fd() const { return m_fd; }
    [[nodiscard]] bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The pieces one after the other, in as few calls as the system allows.
shared::Error writeAllPieces(int fd, const QList<QByteArrayView> &pieces);

// A hidden name beside a target: "." target ".tmp-" and eight random letters or digits.
inline constexpr int TemporaryRandomLength = 8;
inline constexpr char TemporaryInfix[] = ".tmp-";
// Such a name for target (which may hold a folder before it), with fresh random letters.
QByteArray temporaryNameFor(const QByteArray &target);

struct WholeReplacement
{
    int folderFd = AT_FDCWD; // the folder a relative target is in
    QByteArray stem; // the name the hidden one is made from; the target's when empty
    mode_t mode = 0666;
    std::function<shared::Error(int fd)> prepare; // on the new file, before it is written
    std::function<shared::Error()> beforeRename; // once it is durable
    bool mustBeNew = false; // never renamed over a file that appeared meanwhile
};
// The pieces into a new hidden file beside target, made durable, renamed onto target: a crash
// leaves the old file or the new one; a failure, the old one alone.
shared::Error replaceWhole(const QByteArray &target, const QList<QByteArrayView> &pieces,
                           const WholeReplacement &how = {});

// Renames from onto to in folderFd; with mustBeNew never over a file there (EEXIST).
shared::Error renameOnto(int folderFd, const QByteArray &from, const QByteArray &to,
                         bool mustBeNew);

// The rest of the open file of size bytes, read whole; one that grew, up to limit bytes.
shared::Result<QByteArray> readWhole(int fd, qint64 size, qint64 limit,
                                     shared::FileUse use = shared::FileUse::Template);

enum class FolderLock { Held, Busy, Unsupported }; // Unsupported: as on NFS without local locks
// Locks the open folder until its descriptor closes (as the process ends).
FolderLock lockFolder(int folderFd, bool wait);

using EntryVisit = std::function<void(const char *name, unsigned char type, int folderFd)>;
// The one walk through a folder (by path, or open in folderFd): every entry but "." and "..",
// with its type (DT_UNKNOWN where the file system tells none) and the open folder.
shared::Error forEachEntry(const QByteArray &folder, const EntryVisit &visit, int folderFd = -1);

using EntryChoice = std::function<bool(const char *name, unsigned char type, int folderFd)>;
// The entries choose picks, the whole listing first: removals amid it could skip entries.
shared::Result<QList<QByteArray>> pickEntries(int folderFd, const EntryChoice &choose);
// Removes each of names from the open folder: the first failure, once all were tried.
shared::Error removeEntries(int folderFd, const QList<QByteArray> &names);

// True for a hidden name a new target is written under before its rename: one left is dead.
bool isUnfinishedReplacement(QStringView entryName, QStringView target);
// The target such a hidden name is written for, or nothing when it is none.
std::optional<QStringView> replacementTarget(QStringView entryName);

// Opens the folder path (relative: in the folder at) to read and to lock.
shared::Result<int> openFolder(const QByteArray &path, int at = AT_FDCWD);

// What the gallery folder and its files' owners let this process do, looked at before the
// writes and again before the first rename: a page that cannot be replaced would stop them.
struct FolderRights
{
    shared::Error marked; // the folder is append-only or immutable: no page can be replaced
    bool ownersOnly = false; // sticky bit: only a file's owner replaces it
};

// Read once for all the pages of a folder; a folder that cannot be asked allows everything.
FolderRights folderRights(int folderFd);

// What obstacleAt() found under a page's name, for the page that replaces it.
struct FoundAt
{
    bool regularFile = false; // a plain file (not a link), whose mode and group a page keeps
    mode_t mode = 0;
    gid_t group = 0;
};

// What keeps a rename onto name in folderFd from replacing what is there (Error::inTheWay()):
// the folder's mark, a folder, an unchangeable file, another's where only owners replace.
shared::Error obstacleAt(int folderFd, const QByteArray &name, const FolderRights &folder,
                         FoundAt *found = nullptr);

// The access ACL (system.posix_acl_access) of a file that is to be replaced.
struct AccessAcl
{
    bool known = true; // false: it could not be read, and so cannot be kept
    bool supported = true; // false: the file system keeps no ACLs at all
    QByteArray bytes; // the attribute as the kernel gives it; empty: none beyond the mode
};
// Of the open file, or of the regular file name in folderFd (links not followed).
AccessAcl accessAclOf(int fd);
AccessAcl accessAclAt(int folderFd, const QByteArray &name);

// Gives the open file, after its group and mode (whose group bits it sets), the replaced file's
// ACL, or none (mayHaveOwn: it may have one from the folder's default ACL). False if it could not.
bool keepAccessAcl(int fd, const AccessAcl &earlier, bool mayHaveOwn);

} // namespace host

#pragma once

#include "shared/DiskError.h"

#include <QByteArray>

#include <sys/types.h>

// What the gallery folder and its files' owners let this process do, looked at before the
// writes and again before the first rename: a page that cannot be replaced would stop them.
namespace host {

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
// the folder's mark, a folder, an immutable or append-only file, another user's file where
// only owners may replace. found, when given, gets what is there.
shared::Error obstacleAt(int folderFd, const QByteArray &name, const FolderRights &folder,
                         FoundAt *found = nullptr);

// Gives the open file the replaced file's group; false when the user is no member of it.
bool keepGroup(int fd, gid_t gid);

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

// Gives the open file, after its group and mode, the replaced file's ACL, or none (mayHaveOwn:
// it may have one from the folder's default ACL). It sets the mode's group bits to its mask,
// as the earlier file had them. False when it could not.
bool keepAccessAcl(int fd, const AccessAcl &earlier, bool mayHaveOwn);

} // namespace host

#pragma once

#include "shared/DiskError.h"

#include <QByteArray>

#include <sys/types.h>

// What the gallery folder and the owners of its files let this process do, looked at
// before anything is written and again before the first rename: a page that cannot be
// replaced would otherwise stop the renames half way.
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

// What keeps a rename onto name, in the open folder folderFd, from replacing what is there
// (Error::inTheWay()): the folder's mark, a folder of that name, a file marked immutable or
// append-only, or another user's file where only owners may replace files. No error when
// nothing does. found, when given, gets what is there (nothing when the folder is marked).
shared::Error obstacleAt(int folderFd, const QByteArray &name, const FolderRights &folder,
                         FoundAt *found = nullptr);

// Gives the open file the group gid, as the file it replaces had. False when the user may
// not (not a member of that group): the file then keeps the user's group.
bool keepGroup(int fd, gid_t gid);

// The access ACL (system.posix_acl_access) of a file that is to be replaced, which says who
// besides its owner, its group and others may read or change it.
struct AccessAcl
{
    bool known = true; // false: it could not be read, and so cannot be kept
    bool supported = true; // false: the file system keeps no ACLs at all
    QByteArray bytes; // the attribute as the kernel gives it; empty: none beyond the mode
};
// Of the open file; or of the regular file name in the open folder folderFd, links not
// followed. A file system that keeps no ACLs has none to keep.
AccessAcl accessAclOf(int fd);
AccessAcl accessAclAt(int folderFd, const QByteArray &name);

// Gives the open file, after its group and mode, the access ACL of the file it replaces: that
// ACL, or none when that file had none (mayHaveOwn: the new file may have been given one,
// from its folder's default ACL). Setting an ACL sets the mode's group bits to its mask, which
// an ACL read from the earlier file agrees with. False when it could not.
bool keepAccessAcl(int fd, const AccessAcl &earlier, bool mayHaveOwn);

} // namespace host

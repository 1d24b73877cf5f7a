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

} // namespace host

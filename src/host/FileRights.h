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

// What keeps a rename onto target from replacing what is there (Error::inTheWay()): the
// folder's mark, a folder of that name, a file marked immutable or append-only, or another
// user's file where only owners may replace files. No error when nothing does.
shared::Error obstacleAt(const QByteArray &target, const FolderRights &folder);

// Gives the open file the group gid, as the file it replaces had. False when the user may
// not (not a member of that group): the file then keeps the user's group.
bool keepGroup(int fd, gid_t gid);

} // namespace host

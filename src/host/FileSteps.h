#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/types.h>

// The file steps every job of the disk shares: whole writes, hidden names, folder walks.
namespace host {

// The pieces one after the other, in as few calls as the system allows. False with errno set.
bool writeAllPieces(int fd, const QList<QByteArrayView> &pieces);

// A hidden name beside a target: "." target ".tmp-" and eight random letters or digits.
inline constexpr int TemporaryRandomLength = 8;
inline constexpr char TemporaryInfix[] = ".tmp-";
// Opens a new file of such a name beside target for writing, with mode (less the umask); -1
// with errno set when none can be made. A relative target is taken in the folder folderFd.
int createTemporaryBeside(const QByteArray &target, QByteArray &temporary, int folderFd = AT_FDCWD,
                          mode_t mode = 0666);

using EntryVisit = std::function<void(const char *name, unsigned char type, int folderFd)>;
// The one walk through a folder: calls visit for every entry but "." and "..", with its
// type as the folder gives it (DT_UNKNOWN on file systems that tell none) and the open
// folder, to look further from. Returns 0, or the system's error number when the folder
// cannot be read. The folder by its path, or already open (folderFd, kept open).
int forEachEntry(const QByteArray &folder, const EntryVisit &visit, int folderFd = -1);

// True for the hidden name under which a staging or a replaced file's writer puts a new target
// before renaming it: "." target ".tmp-" and eight random letters or digits. One that is
// still there was left by a write that never finished.
bool isUnfinishedReplacement(QStringView entryName, QStringView target);
// The target whose unfinished replacement entryName is, or nothing when it is none.
std::optional<QStringView> replacementTarget(QStringView entryName);

// The folder's path in the disk's bytes, ending in '/'.
QByteArray folderBytes(const QString &folder);

} // namespace host

#pragma once

#include "host/Progress.h"
#include "shared/DiskError.h"
#include "shared/FileNames.h"
#include "shared/ReadLimits.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// What the program asks of the disk: reads, replacement, listing and staging. One real
// implementation (host::Disk). Names and paths carry the disk's bytes losslessly
// (shared/FileNames.h); every operation that can fail says why with an Error
// (shared/DiskError.h), alone or in its result.
namespace host {

// The entries of a folder, "." and ".." left out, each with what it is, links followed: a
// link to a folder is a folder, a link to a regular file is a regular file, and a broken
// link is neither. The names are kept in one block as the disk gave them and decoded
// (shared/FileNames.h) only when asked for: most entries of a big folder are only looked at.
class FolderListing
{
public:
    shared::Error error;
    [[nodiscard]] bool ok() const { return error.ok(); }

    void add(QByteArrayView rawName, bool isDirectory, bool isRegularFile)
    {
        Q_ASSERT(rawName.size() <= 0xFFFF && m_names.size() <= 0xFFFFFFFF);
        m_entries.push_back(
            {quint32(m_names.size()), quint16(rawName.size()), isDirectory, isRegularFile});
        m_names.append(rawName);
    }
    void clear()
    {
        m_names.clear();
        m_entries.clear();
    }

    [[nodiscard]] qsizetype size() const { return qsizetype(m_entries.size()); }
    [[nodiscard]] QByteArrayView rawName(qsizetype i) const
    {
        const Entry &entry = m_entries[size_t(i)];
        return QByteArrayView(m_names).sliced(entry.offset, entry.size);
    }
    [[nodiscard]] QString name(qsizetype i) const { return shared::decodeFileName(rawName(i)); }
    [[nodiscard]] bool isDirectory(qsizetype i) const { return m_entries[size_t(i)].directory; }
    [[nodiscard]] bool isRegularFile(qsizetype i) const { return m_entries[size_t(i)].regularFile; }

private:
    struct Entry // small: a big folder has tens of thousands
    {
        quint32 offset;
        quint16 size; // a name has at most 255 bytes
        bool directory;
        bool regularFile;
    };
    QByteArray m_names;
    std::vector<Entry> m_entries;
};

// Which file a name stood for: a file replaced under the same name is another one.
struct FileIdentity
{
    quint64 device = 0;
    quint64 inode = 0; // 0: no file
    bool operator==(const FileIdentity &) const = default;
};

struct FileContent
{
    QByteArray bytes;
    shared::Error error;
    bool missing = false; // there is no file of that name (error says so too)
    FileIdentity identity = {}; // the file that was read
    [[nodiscard]] bool ok() const { return error.ok(); }
};

struct FreeSpace
{
    qint64 bytes = 0; // what the user may still write on the folder's file system; the
                      // largest qint64 where it sets no limit
    qint64 blockSize = 1; // the unit in which it gives files their space
    qint64 files = -1; // how many more files the user may make there; negative: no limit known
    shared::Error error;
    [[nodiscard]] bool ok() const { return error.ok(); }
};

// How making the staged files visible went.
struct CommitStatus
{
    // None when every staged file is in place and on the disk; error.inTheWay() when something
    // stood on failedName, seen before the first rename.
    shared::Error error;
    QString failedName; // the file whose rename failed; empty when an earlier step failed
    qsizetype replaced = 0; // staged files already renamed onto their names, in staging order
    bool cancelled = false; // the user stopped it before the first rename
    // A rename failed after the first: the files not yet in place stay staged, with the
    // commit's record, for the next holder of the folder to put in place (CommitRecovery).
    qsizetype keptStaged = 0;
    [[nodiscard]] bool ok() const { return error.ok() && !cancelled; }
};

// What became of a replacement that was stopped (killed, a power cut) after it was committed
// and before its last page was in place, found by the next holder of its folder.
struct CommitRecovery
{
    bool found = false; // the folder holds the record of such a replacement
    // None when every page it names is in place now and the record is gone. Otherwise the
    // record stays: refused (the record is not whole, is a link or names anything but the
    // gallery's own staged pages) renames nothing; a failed rename (failedName) leaves the
    // pages from there on staged.
    shared::Error error;
    bool refused = false;
    QString failedName;
    qsizetype finished = 0; // pages put in place now
    qsizetype left = 0; // pages still staged
    [[nodiscard]] bool ok() const { return error.ok(); }
};

// Whether a staging may go ahead.
struct StagingLock
{
    shared::Error error; // the folder cannot be opened
    bool busy = false; // another build is writing into the same folder
    [[nodiscard]] bool ok() const { return error.ok() && !busy; }
};

// What a staging could not do as the user would expect, for the closing message.
struct StagingNotes
{
    qsizetype groupsNotKept = 0; // replaced files that have the user's group, not their own
    quint32 group = 0; // the group the first of them had
    qsizetype aclsNotKept = 0; // replaced files whose access ACL could not be kept
    qsizetype leftBehind = 0; // staged files that could not be removed again
    shared::Error leftReason; // why the first of them could not
};

// Files of one folder written aside, then made visible together. Nothing visible changes
// until commit(); a staging that is discarded, destroyed uncommitted or that fails before
// its first rename leaves the folder as it was. For as long as it lives, no other staging
// of the same folder, in this process or another, may go ahead.
class PageStaging
{
public:
    virtual ~PageStaging() = default;

    // Whether this staging holds its folder; when not, it must not be used.
    [[nodiscard]] virtual StagingLock lock() const = 0;
    // What keeps a staged file from replacing name (Error::inTheWay()): something on the
    // name, a mark on the folder, or another user's file that only its owner may replace; no
    // error when nothing does.
    virtual shared::Error inTheWay(const QString &name) = 0;
    // Writes the pieces, one after the other, as the future content of the file name
    // (a plain name in the staging's folder).
    virtual shared::Error stage(const QString &name, const QList<QByteArrayView> &pieces) = 0;
    // Makes every staged file durable, checks that nothing stands in the way of any of them,
    // then puts each onto its name in the order staged, then makes the folder durable. A
    // failure or a cancel removes the staged files not yet in place.
    virtual CommitStatus commit(const CommitSteps &steps) = 0;
    // Removes every staged file.
    virtual void discard() = 0;
    // Removes the staging's folder when it holds nothing at all.
    virtual void removeFolderIfEmpty() = 0;
    // What stage(), commit() and discard() could not do as asked, so far.
    [[nodiscard]] virtual StagingNotes notes() const = 0;
    // What the staging did, as it took the folder, about a commit stopped there before.
    [[nodiscard]] virtual CommitRecovery recovery() const = 0;
    // The room left in the staging's folder.
    virtual FreeSpace freeSpace() = 0;
};

// Why openOwnFolder() did not give its folder.
enum class OwnFolderRefusal {
    None,
    Failed, // could not be made or opened: error says why
    Link, // one of the program's folders is a symbolic link, which is never followed
    NotAFolder, // something else stands on its name
    OthersFolder, // it, or the folder it starts from, belongs to another user (owner)
    OpenToOthers, // others may write in it (the folder it starts from: without the sticky bit)
    Inside, // it is, or lies inside, the folder it must stay out of
};

// A folder of the program's own, held open: what is done in it stays in that very folder,
// even when its path has come to name another.
class OwnFolder
{
public:
    virtual ~OwnFolder() = default;
    // Starts staging files in the folder (FileSystem::stagePages). Such a staging leaves
    // removing the folder to removeIfEmpty().
    virtual std::unique_ptr<PageStaging>
    stagePages(const std::function<bool(QStringView name)> &isOwnName) = 0;
    // Removes the regular files of the folder whose names remove accepts; a link or a folder
    // is never removed. The first failure, of the listing or of a removal.
    virtual shared::Error removeFiles(const std::function<bool(QStringView name)> &remove) = 0;
    // Removes the folder from the one that holds it, when it holds nothing at all.
    virtual void removeIfEmpty() = 0;
};

struct OwnFolderOpening
{
    std::unique_ptr<OwnFolder> folder; // null when refused
    OwnFolderRefusal refusal = OwnFolderRefusal::None;
    QString refusedPath; // the folder refused, or that could not be made or opened
    bool creating = false; // with Failed: the folder could not be made (else opened)
    shared::Error error; // with Failed
    quint32 owner = 0; // with OthersFolder
    bool start = false; // the folder refused is the one the walk starts from, not its own
    bool created = false; // the folder itself was made now
};

// The folder of a file that is read, changed and replaced by more than one process (the
// settings file of two windows), held for one such save until destroyed.
class FolderHold
{
public:
    virtual ~FolderHold() = default;
};

class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // Every entry of the folder with what it is, "." and ".." left out: one read of the
    // folder gives both its sub-folders and its files.
    virtual FolderListing listFolder(const QString &path) = 0;
    // True when path names a directory (links followed).
    virtual bool isDirectory(const QString &path) = 0;
    // One level; the parent must exist.
    virtual shared::Error createDirectory(const QString &path) = 0;
    // Reads a regular file of at most maxReadBytes(use) whole, without ever waiting: anything
    // else (a named pipe, a device, a socket, a folder, a larger file) is refused with the
    // reason.
    virtual FileContent readFile(const QString &path,
                                 shared::FileUse use = shared::FileUse::Template)
        = 0;
    // Where a chain of links that starts at path ends; path itself when it is no link.
    virtual QString resolveLinks(const QString &path) = 0;
    // Holds the folder of path for one save of it: waits while another save, in this process
    // or another, holds it, and then removes the hidden regular files that a killed
    // replacement of path left beside it (isUnfinishedReplacement), since no live one can
    // have any. Reading, changing and replacing the file under the hold, no save is lost to
    // another's. Nothing when the folder cannot be opened or held (a file system without
    // locks): the save then goes ahead on its own.
    virtual std::unique_ptr<FolderHold> holdForReplacing(const QString &path) = 0;
    // Replaces exactly path (a link there would be replaced, not followed) with these bytes,
    // atomically, and only while path is still the regular file expected names, or still
    // nothing when expected names no file: when anything fails or differs, the earlier file is
    // left as it was. It keeps the earlier file's mode, group and access ACL where it may.
    virtual shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                                      const FileIdentity &expected)
        = 0;
    // Renames the file to path + suffix, or + suffix + "-2", "-3", …: never over another file.
    // Where the file is now.
    virtual shared::Result<QString> moveAside(const QString &path, const QString &suffix) = 0;
    // Starts staging files in folder, which it holds until the staging is destroyed (see
    // PageStaging::lock()). A commit stopped there before is finished first, its renames
    // told to recoverySteps as a commit's are (see PageStaging::recovery()). Hidden files
    // that an earlier, killed staging left there for a name that isOwnName accepts are
    // removed first, only while holding it.
    virtual std::unique_ptr<PageStaging>
    stagePages(const QString &folder, const std::function<bool(QStringView name)> &isOwnName,
               const CommitSteps &recoverySteps)
        = 0;
    // Finishes a commit of folder that was stopped before its last rename, while holding the
    // folder, its renames told to steps as a commit's are; nothing found when there is none
    // or another build holds it. Then, unless a record stays, removes the hidden files that a
    // killed staging left, as stagePages does.
    virtual CommitRecovery
    finishStoppedCommit(const QString &folder,
                        const std::function<bool(QStringView name)> &isOwnName,
                        const CommitSteps &steps)
        = 0;
    // Opens base (links followed: the user's own choice of folder; the missing part made, mode
    // 0700), then the folders names one below the other, each a single name, made as needed
    // with mode 0700 and opened without following links: each must be the user's and writable
    // by nobody else, and base the user's or root's and writable by nobody else unless its
    // sticky bit is set. Neither base nor any of them may be the folder outside (its links
    // followed) or lie inside it. Nothing is made in a folder that is refused.
    virtual OwnFolderOpening openOwnFolder(const QString &base, const QStringList &names,
                                           const QString &outside)
        = 0;
};

} // namespace host

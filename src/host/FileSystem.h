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

// What the program asks of the disk (host::Disk). Names carry the disk's bytes losslessly
// (shared/FileNames.h); what can fail says why with an Error.
namespace host {

using OwnName = std::function<bool(QStringView name)>; // accepts a name of the program's files

// A folder's entries, each with what it is, links followed (a broken link is neither). The
// names stay in one block, decoded only when asked for: most entries are only looked at.
class FolderListing
{
public:
    void add(QByteArrayView rawName, bool isDirectory, bool isRegularFile)
    {
        Q_ASSERT(rawName.size() <= 0xFFFF && m_names.size() <= 0xFFFFFFFF);
        m_entries.push_back(
            {quint32(m_names.size()), quint16(rawName.size()), isDirectory, isRegularFile});
        m_names.append(rawName);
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
    bool missing = false; // with a failure: there is no file of that name
    FileIdentity identity = {}; // the file that was read
};

struct FreeSpace
{
    qint64 bytes = 0; // the user may still write there; the largest qint64: no limit
    qint64 blockSize = 1; // the unit in which it gives files their space
    qint64 files = -1; // more files the user may make there; negative: no limit known
};

// How making the staged files visible went, also with a failure: Error::inTheWay() when
// something stood on failedName, seen before the first rename; Cancelled before it.
struct CommitStatus
{
    QString failedName; // the file whose rename failed; empty when an earlier step failed
    qsizetype replaced = 0; // staged files already renamed onto their names, in staging order
    qsizetype keptStaged = 0; // a later rename failed: these stay staged for the recovery
};

// What the next holder of a folder did with a commit stopped (killed, a power cut) part way.
struct CommitRecovery
{
    bool found = false; // the folder holds its record, which stays with a failure
    bool refused = false; // not whole, a link, not of staged pages: nothing renamed
    QString failedName; // not refused: the pages from it on stay staged
    qsizetype finished = 0; // pages put in place now
    qsizetype left = 0; // pages still staged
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

// Files of one folder written aside, then made visible together by commit(); until its first
// rename the folder stays as it was. While it lives no other staging of the folder goes ahead.
class PageStaging
{
public:
    virtual ~PageStaging() = default;

    // Whether this staging may go ahead: FolderBusy, or why its folder cannot be opened.
    [[nodiscard]] virtual shared::Error lock() const = 0;
    // What keeps a staged file from replacing name (Error::inTheWay()), if anything.
    virtual shared::Error inTheWay(const QString &name) = 0;
    // Writes the pieces as the future content of name, a plain name in the folder.
    virtual shared::Error stage(const QString &name, const QList<QByteArrayView> &pieces) = 0;
    // Makes every staged file durable, checks nothing is in the way, renames each onto its
    // name in order, syncs the folder. A failure or cancel removes those not yet in place.
    virtual shared::Result<CommitStatus> commit(const CommitSteps &steps) = 0;
    virtual void discard() = 0; // removes every staged file
    virtual void removeFolderIfEmpty() = 0;
    // What stage(), commit() and discard() could not do as asked, so far.
    [[nodiscard]] virtual StagingNotes notes() const = 0;
    // What taking the folder did about a commit stopped there before.
    [[nodiscard]] virtual shared::Result<CommitRecovery> recovery() const = 0;
    virtual shared::Result<FreeSpace> freeSpace() = 0; // in the staging's folder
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

// A folder of the program's own, held open: what is done stays in that very folder.
class OwnFolder
{
public:
    virtual ~OwnFolder() = default;
    // As FileSystem::stagePages; removing the folder is left to removeIfEmpty().
    virtual std::unique_ptr<PageStaging> stagePages(const OwnName &isOwnName) = 0;
    // Removes the regular files (never a link or a folder) whose names remove accepts: the
    // first failure, of the listing or of a removal.
    virtual shared::Error removeFiles(const std::function<bool(QStringView name)> &remove) = 0;
    virtual void removeIfEmpty() = 0; // from the folder that holds it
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

// The folder of a file that several processes save (the settings), held for one save.
struct FolderHold
{
    virtual ~FolderHold() = default;
};

class FileSystem
{
public:
    virtual ~FileSystem() = default;

    // One read of the folder gives both its sub-folders and its files.
    virtual shared::Result<FolderListing> listFolder(const QString &path) = 0;
    virtual bool isDirectory(const QString &path) = 0; // links followed
    virtual shared::Error createDirectory(const QString &path) = 0; // in an existing parent
    // A regular file of at most maxReadBytes(use), whole and without waiting; anything else
    // (a pipe, a device, a folder, a larger file) is refused.
    virtual shared::Result<FileContent> readFile(const QString &path,
                                                 shared::FileUse use = shared::FileUse::Template)
        = 0;
    // Where a chain of links that starts at path ends; path itself when it is no link.
    virtual QString resolveLinks(const QString &path) = 0;
    // Holds the folder of path for one save, waiting for another's (none is lost to another),
    // and removes what a killed replacement of path left. Nothing where there are no locks.
    virtual std::unique_ptr<FolderHold> holdForReplacing(const QString &path) = 0;
    // Replaces exactly path (a link is not followed) atomically, only while it is still the
    // file expected (or still none); else it stays as it was. Mode, group and ACL are kept.
    virtual shared::Error replaceFile(const QString &path, const QByteArray &bytes,
                                      const FileIdentity &expected)
        = 0;
    // Renames the file to path + suffix (+ "-2", "-3", …), never over another: where it is now.
    virtual shared::Result<QString> moveAside(const QString &path, const QString &suffix) = 0;
    // Stages files in folder, held until the staging ends (PageStaging::lock()). A commit stopped
    // there is finished first (told to recoverySteps), then a killed staging's leftovers for a
    // name isOwnName accepts are removed.
    virtual std::unique_ptr<PageStaging> stagePages(const QString &folder, const OwnName &isOwnName,
                                                    const CommitSteps &recoverySteps)
        = 0;
    // Finishes a commit of folder stopped part way, as stagePages does, and sweeps unless its
    // record stays; nothing found when there is none or another build holds the folder.
    virtual shared::Result<CommitRecovery>
    finishStoppedCommit(const QString &folder, const OwnName &isOwnName, const CommitSteps &steps)
        = 0;
    // Opens base (links followed; what is missing made, mode 0700), then names one below the
    // other, made as needed (0700), links not followed. Each must be the user's and writable by
    // nobody else; base the user's or root's, writable by others only with the sticky bit.
    // None may be or lie inside outside. Nothing is made in a folder that is refused.
    virtual OwnFolderOpening openOwnFolder(const QString &base, const QStringList &names,
                                           const QString &outside)
        = 0;
};

} // namespace host

#pragma once

// What a power loss may leave of a program's files, rebuilt from the calls strace recorded.
//
// The model, deliberately weak: a file's data is on the disk only from the fsync or
// fdatasync that returned (a page's synced by io_submit once io_getevents reports it); a file
// that is never synced is empty, whatever was written to it. A folder's operations (create,
// rename, unlink) are on the disk up to the last fsync of that folder; each one made since
// may have reached the disk or not, in any combination, whatever their order. A rename kept
// puts the file it moved under its new name and takes the old name away, even where the
// file's own creation was lost; an unlink kept takes the name away. Files that were there
// before the recording started are on the disk whole.

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace powerloss {

// Files by their paths below the recorded folder, with their bytes.
using Files = QMap<QString, QByteArray>;

// Every file and folder below root (not root itself); nothing when one cannot be read.
std::optional<std::pair<Files, QStringList>> scan(const QString &root);
// Makes the folders, then the files, below root, which must be empty. False on a failure.
bool build(const QString &root, const QStringList &folders, const Files &files);

struct Operation
{
    enum class Kind { Create, Rename, Unlink, DataSync, FolderSync };
    Kind kind = Kind::Create;
    QString folder; // below the root; a folder's own path for FolderSync
    QString name; // in folder
    QString newName; // for Rename
    int file = -1; // the file it acts on; -1 for FolderSync
    QByteArray data; // for DataSync: what is on the disk from here
    int call = 0; // the recorded call, 1 for the first
    QString text; // that call as strace showed it

    [[nodiscard]] bool inFolder() const
    {
        return kind == Kind::Create || kind == Kind::Rename || kind == Kind::Unlink;
    }
    // One line: "rename .page1.html.tmp-ab12cd34 -> page1.html (call 57)".
    [[nodiscard]] QString describe() const;
};

class Recording
{
public:
    // The calls in the strace log (-f -y, writes dumped with -e write=all) that touch the
    // files below root, whose files and folders were before and folders when they started.
    // Nothing, and why in error, when a call below root is one the model does not know.
    static std::optional<Recording> read(const QString &log, const QString &root,
                                         const Files &before, const QStringList &folders,
                                         QString &error);

    [[nodiscard]] const std::vector<Operation> &operations() const { return m_operations; }
    [[nodiscard]] const QStringList &folders() const { return m_folders; }
    // A crash after the first `done` operations: those of them made since the last sync of
    // their folder, each of which may be kept or dropped.
    [[nodiscard]] QList<int> undecided(int done) const;
    // What the disk holds after a crash there, with the operations dropped (from undecided)
    // lost.
    [[nodiscard]] Files stateAfter(int done, const QSet<int> &dropped) const;

private:
    struct File
    {
        QByteArray before; // on the disk when the recording started
        bool existed = false;
    };
    Files m_before;
    QStringList m_folders;
    QMap<QString, int> m_filesBefore; // path -> file
    std::vector<File> m_files;
    std::vector<Operation> m_operations;
};

} // namespace powerloss

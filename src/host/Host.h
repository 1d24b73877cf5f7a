#pragma once

#include "host/FileNames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <vector>

// What the gallery code asks of the window toolkit and the disk. One Qt implementation
// (QtHost) and one test double; everything else talks to this interface only.
// Names and paths carry the disk's bytes losslessly (host/FileNames.h).
namespace host {

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// The largest file readFile() takes: far above any hand-written template, far below what
// would strain the memory of the pages built from it.
inline constexpr qint64 MaxReadBytes = qint64(64) * 1024 * 1024;

// Result of a disk operation; an empty error text means it worked.
struct Status
{
    QString error;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

struct Listing
{
    QStringList names;
    QString error;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

// The entries of a folder, "." and ".." left out, each with what it is, links followed: a
// link to a folder is a folder, a link to a regular file is a regular file, and a broken
// link is neither. The names are kept in one block as the disk gave them and decoded
// (host/FileNames.h) only when asked for: most entries of a big folder are only looked at.
class FolderListing
{
public:
    QString error;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }

    void add(QByteArrayView rawName, bool isDirectory, bool isRegularFile)
    {
        Q_ASSERT(rawName.size() <= 0xFFFF && m_names.size() <= 0xFFFFFFFF);
        m_entries.push_back({quint32(m_names.size()), quint16(rawName.size()), isDirectory,
                             isRegularFile});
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
    [[nodiscard]] QString name(qsizetype i) const { return decodeFileName(rawName(i)); }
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

struct FileContent
{
    QByteArray bytes;
    QString error;
    [[nodiscard]] bool ok() const { return error.isEmpty(); }
};

class Host
{
public:
    virtual ~Host() = default;

    // Modal, no icon. With YesNo, Yes is the default button.
    virtual Answer messageBox(const QString &text, const QString &title, Buttons buttons) = 0;
    // Modal file-open dialog. filter is "Description|pattern;pattern". Returns the chosen
    // file's full path, or empty text when the user cancelled.
    virtual QString openFileDialog(const QString &title, const QString &filter,
                                   const QString &startFolder) = 0;

    // The folder that holds the program's executable, without a separator at the end;
    // empty when it cannot be told.
    [[nodiscard]] virtual QString applicationDirectory() const = 0;
    // Every entry of the folder by name, "." and ".." included.
    virtual Listing listDirectory(const QString &path) = 0;
    // Every entry of the folder with what it is, "." and ".." left out: one read of the
    // folder gives both its sub-folders and its files.
    virtual FolderListing listFolder(const QString &path) = 0;
    // True when path names a directory (links followed).
    virtual bool isDirectory(const QString &path) = 0;
    // One level; the parent must exist.
    virtual Status createDirectory(const QString &path) = 0;
    // Reads a regular file of at most MaxReadBytes whole, without ever waiting: anything else
    // (a named pipe, a device, a socket, a folder, a larger file) is refused with the reason.
    virtual FileContent readFile(const QString &path) = 0;
    virtual Status removeFile(const QString &path) = 0;
    // The file afterwards holds text followed by CR LF. The replacement is atomic: when
    // anything fails, an earlier file of that name is left exactly as it was.
    virtual Status writeFile(const QString &path, const QByteArray &text) = 0;
};

} // namespace host

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the gallery code asks of the window toolkit and the disk. One Qt implementation
// (QtHost) and one test double; everything else talks to this interface only.
// Names and paths carry the disk's bytes losslessly (host/FileNames.h).
namespace host {

enum class Buttons { Ok, YesNo };
enum class Answer { Ok, Yes, No };

// The entry-attribute bit that marks a directory.
inline constexpr int DirectoryAttribute = 16;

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
    // DirectoryAttribute is set when the entry is a directory (links followed).
    virtual int entryAttributes(const QString &path) = 0;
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

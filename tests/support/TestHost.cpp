/*
 * Gives tests a settings store in memory, snapshots of files and folder trees as bytes, and small
 * or read-only file systems to run into. The rawnames functions use POSIX calls on exact bytes,
 * where the others go through QString paths. The mount helpers run the system's own commands and
 * wait for each to end, so a mount is in place once they return true.
 */
#include "TestHost.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cstdio>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

void RecordingStore::WriteSetting(const QString &section, const QString &key, const QString &value)
{
    // A second write to the same section and key replaces the value here but adds another entry to
    // writes.
    values.insert({section, key}, value);
    writes.append({section, key, value});
}

QString RecordingStore::ReadSetting(const QString &section, const QString &key) const
{
    return values.value({section, key});
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

QMap<QString, QByteArray> treeOf(const QString &folder,
                                 const std::function<QByteArray(const QString &path)> &describe)
{
    QMap<QString, QByteArray> tree;
    // Links to folders are listed but not entered, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Keys are relative: below "/tmp/a", the file "/tmp/a/b/c.gif" gets the key "/b/c.gif", so
        // trees in different folders can be compared.
        tree.insert(path.mid(folder.size()), describe(path));
    }
    return tree;
}

QMap<QString, QByteArray> treeOf(const QString &folder)
{
    return treeOf(folder, [](const QString &path) {
        // isDir() follows links, so a link to a folder shows as "<folder>", and a dangling link as
        // "<missing>".
        return QFileInfo(path).isDir() ? QByteArray("<folder>") : fileBytes(path);
    });
}

namespace rawnames {

bool makeFile(const QByteArray &path, QByteArrayView content)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.data(), size_t(content.size())) == content.size();
    // close() comes first in the condition, so the descriptor is released even after a short
    // write.
    return ::close(fd) == 0 && written;
}

bool makeFolder(const QByteArray &path)
{
    return ::mkdir(path.constData(), 0755) == 0;
}

QByteArray fileBytes(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "<missing>";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

// FTW_DEPTH visits a folder after its entries, because remove() fails on a folder that is not
// empty. The callback returns 0 so that the walk goes on past an entry it could not remove. File
// systems mounted below path are entered too, so unmount them first.
void removeTree(const QByteArray &path)
{
    ::nftw(
        path.constData(),
        [](const char *entry, const struct stat *, int, FTW *) {
            std::remove(entry);
            return 0;
        },
        16, FTW_DEPTH | FTW_PHYS);
}

} // namespace rawnames

namespace mounts {

namespace {
bool run(const QStringList &arguments)
{
    QProcess process;
    process.start(QStringLiteral("mount"), arguments);
    // Until mount ends, however busy the machine: a mount cut short would stay behind.
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}
} // namespace

bool mountTinyTmpfs(const QString &folder, int kilobytes)
{
    return run({QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                QStringLiteral("size=%1k").arg(kilobytes), QStringLiteral("tmpfs"), folder});
}

bool mountRamfs(const QString &folder)
{
    return run({QStringLiteral("-t"), QStringLiteral("ramfs"), QStringLiteral("ramfs"), folder});
}

bool mountExt4Image(const QString &folder, const QString &image, int kilobytes, int reservedPercent)
{
    QFile file(image);
    // Widened before multiplying: 2097152 kilobytes is 2 GiB, one byte more than an int holds.
    // mkfs.ext4 is given no size and takes it from this file.
    if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024))
        return false;
    file.close();
    QProcess format;
    format.start(QStringLiteral("mkfs.ext4"),
                 {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-m"),
                  QString::number(reservedPercent), image});
    if (!format.waitForFinished(-1) || format.exitStatus() != QProcess::NormalExit
        || format.exitCode() != 0)
        return false;
    return run({QStringLiteral("-o"), QStringLiteral("loop"), image, folder});
}

bool bindReadOnly(const QString &folder)
{
    if (!run({QStringLiteral("--bind"), folder, folder}))
        return false;
    // Read-only is set on the bind mount in a second step; if that fails, the writable bind is
    // taken away again.
    if (run({QStringLiteral("-o"), QStringLiteral("remount,ro,bind"), folder}))
        return true;
    unmount(folder);
    return false;
}

void unmount(const QString &folder)
{
    QProcess process;
    process.start(QStringLiteral("umount"), {folder});
    process.waitForFinished(-1);
}

} // namespace mounts

#include "host/FileSteps.h"

#include "shared/FileNames.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <dirent.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace host {

bool writeAllPieces(int fd, const QList<QByteArrayView> &pieces)
{
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    for (const QByteArrayView piece : pieces) {
        if (!piece.isEmpty())
            parts.push_back({const_cast<char *>(piece.data()), size_t(piece.size())});
    }
    size_t next = 0;
    while (next < parts.size()) {
        const int count = int(std::min<size_t>(parts.size() - next, IOV_MAX));
        ssize_t written = ::writev(fd, parts.data() + next, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) { // no progress and no error: treat as a full disk
            errno = ENOSPC;
            return false;
        }
        // Skip what went out; a part written in half is written on from where it stopped.
        while (next < parts.size() && size_t(written) >= parts[next].iov_len) {
            written -= ssize_t(parts[next].iov_len);
            ++next;
        }
        if (written > 0) {
            parts[next].iov_base = static_cast<char *>(parts[next].iov_base) + written;
            parts[next].iov_len -= size_t(written);
        }
    }
    return true;
}

namespace {

constexpr char TemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

// A hidden name that no browser or web server takes for a page.
QByteArray temporaryNameFor(const QByteArray &target)
{
    const qsizetype slash = target.lastIndexOf('/');
    QByteArray name = target.left(slash + 1);
    name += '.';
    name += target.mid(slash + 1);
    name += TemporaryInfix;
    for (int i = 0; i < TemporaryRandomLength; ++i)
        name += TemporaryLetters[QRandomGenerator::global()->bounded(
            int(sizeof(TemporaryLetters) - 1))];
    return name;
}

} // namespace

int createTemporaryBeside(const QByteArray &target, QByteArray &temporary, int folderFd,
                          mode_t mode)
{
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporaryNameFor(target);
        fd = ::openat(folderFd, temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                      mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    return fd;
}

int forEachEntry(const QByteArray &folder, const EntryVisit &visit, int folderFd)
{
    DIR *dir = nullptr;
    if (folderFd < 0) {
        dir = ::opendir(folder.constData());
    } else if (const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
               own >= 0) {
        dir = ::fdopendir(own);
        if (!dir)
            ::close(own);
    }
    if (!dir)
        return errno;
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry)
            break;
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        visit(name, entry->d_type, ::dirfd(dir));
    }
    const int readError = errno;
    ::closedir(dir);
    return readError;
}

QByteArray folderBytes(const QString &folder)
{
    QByteArray path = shared::encodeFileName(folder);
    if (!path.endsWith('/'))
        path += '/';
    return path;
}

bool isUnfinishedReplacement(QStringView entryName, QStringView target)
{
    const QLatin1String infix(TemporaryInfix);
    const qsizetype prefix = 1 + target.size() + infix.size();
    if (entryName.size() != prefix + TemporaryRandomLength || !entryName.startsWith(u'.')
        || entryName.sliced(1, target.size()) != target
        || entryName.sliced(1 + target.size(), infix.size()) != infix) {
        return false;
    }
    const QStringView random = entryName.sliced(prefix);
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
    });
}

std::optional<QStringView> replacementTarget(QStringView entryName)
{
    const qsizetype targetLength
        = entryName.size() - 1 - qsizetype(sizeof(TemporaryInfix) - 1) - TemporaryRandomLength;
    if (targetLength <= 0)
        return std::nullopt;
    const QStringView target = entryName.sliced(1, targetLength);
    if (!isUnfinishedReplacement(entryName, target))
        return std::nullopt;
    return target;
}

} // namespace host

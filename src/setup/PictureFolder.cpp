#include "setup/PictureFolder.h"

#include "setup/NaturalOrder.h"

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <utility>

#include <cerrno>
#include <unistd.h>

namespace setup {
namespace {
// Visible, and ending in ".gif" in any letter case: checked on the raw name, undecoded.
bool isPictureName(QByteArrayView rawName)
{
    if (rawName.size() < 4 || rawName.startsWith('.'))
        return false;
    // One test of all four bytes: the suffix differs from name to name in a mixed folder.
    return (qFromLittleEndian<quint32>(rawName.last(4).data()) | 0x20202000)
        == quint32('.' | 'g' << 8 | 'i' << 16 | 'f' << 24);
}

// The entries keep() picks, in natural order, by their positions in the listing.
template <typename Keep>
std::vector<qsizetype> picked(const host::FolderListing &listing, Keep keep)
{
    // Every entry written, only those kept counted: a branch on keep() would be mispredicted.
    std::vector<qsizetype> kept(size_t(listing.size()));
    size_t keptCount = 0;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        kept[keptCount] = i;
        keptCount += keep(i) ? 1 : 0;
    }
    kept.resize(keptCount);
    return inNaturalOrder(listing, kept);
}
} // namespace

shared::PictureList picturesIn(const host::FolderListing &listing)
{
    // Most entries of a big folder are not pictures: look before decoding the name.
    const std::vector<qsizetype> order = picked(listing, [&listing](qsizetype i) {
        return listing.isRegularFile(i) && isPictureName(listing.rawName(i));
    });
    qsizetype size = 0;
    for (const qsizetype i : order)
        size += listing.rawName(i).size();
    // Copied straight into place: the list is made at every start-up and every folder opened.
    QByteArray bytes(size, Qt::Uninitialized);
    QList<quint32> ends(qsizetype(order.size()));
    char *const begin = bytes.data();
    char *out = begin;
    quint32 *end = ends.data();
    for (const qsizetype i : order) {
        const QByteArrayView rawName = listing.rawName(i);
        out = std::copy(rawName.begin(), rawName.end(), out);
        *end++ = quint32(out - begin);
    }
    return {std::move(bytes), std::move(ends)};
}

QStringList subFoldersIn(const host::FolderListing &listing)
{
    const std::vector<qsizetype> order = picked(listing, [&listing](qsizetype i) {
        return listing.isDirectory(i) && !listing.rawName(i).startsWith('.');
    });
    QStringList folders;
    folders.reserve(qsizetype(order.size()));
    for (const qsizetype i : order)
        folders.append(listing.name(i));
    return folders;
}

QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString folderToOpen(const QString &requested, host::Host host)
{
    if (requested.isEmpty() || !host.files.isDirectory(requested))
        return {};
    if (requested.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(requested);
    QByteArray current(4096, '\0');
    while (!::getcwd(current.data(), size_t(current.size()))) {
        if (errno != ERANGE)
            return QDir::cleanPath(QDir::currentPath() + QLatin1Char('/') + requested);
        current.resize(current.size() * 2);
    }
    return QDir::cleanPath(shared::decodeFileName(current.constData()) + QLatin1Char('/')
                           + requested);
}

} // namespace setup

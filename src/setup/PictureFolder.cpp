#include "setup/PictureFolder.h"

#include "host/Disk.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>

namespace setup {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares the digit runs starting at ia and ib by value and moves both past them.
int compareNumbers(const QString &a, qsizetype &ia, const QString &b, qsizetype &ib)
{
    auto skipZeros = [](const QString &s, qsizetype &i) {
        while (i < s.size() && s.at(i) == QLatin1Char('0'))
            ++i;
    };
    auto runEnd = [](const QString &s, qsizetype i) {
        while (i < s.size() && isAsciiDigit(s.at(i)))
            ++i;
        return i;
    };
    skipZeros(a, ia);
    skipZeros(b, ib);
    const qsizetype endA = runEnd(a, ia);
    const qsizetype endB = runEnd(b, ib);
    int order = 0;
    if (endA - ia != endB - ib) {
        order = endA - ia < endB - ib ? -1 : 1;
    } else {
        for (qsizetype k = 0; k < endA - ia && order == 0; ++k) {
            if (a.at(ia + k) != b.at(ib + k))
                order = a.at(ia + k) < b.at(ib + k) ? -1 : 1;
        }
    }
    ia = endA;
    ib = endB;
    return order;
}

int naturalCompare(const QString &a, const QString &b)
{
    qsizetype ia = 0;
    qsizetype ib = 0;
    while (ia < a.size() && ib < b.size()) {
        if (isAsciiDigit(a.at(ia)) && isAsciiDigit(b.at(ib))) {
            if (const int order = compareNumbers(a, ia, b, ib))
                return order;
            continue;
        }
        const char16_t ca = a.at(ia).toCaseFolded().unicode();
        const char16_t cb = b.at(ib).toCaseFolded().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++ia;
        ++ib;
    }
    if (ia < a.size())
        return 1;
    if (ib < b.size())
        return -1;
    return 0;
}

bool isRegularFile(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool isPictureName(QStringView name)
{
    return !name.startsWith(QLatin1Char('.'))
        && name.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive);
}

bool naturalLess(const QString &a, const QString &b)
{
    if (const int order = naturalCompare(a, b))
        return order < 0;
    return QFile::encodeName(a) < QFile::encodeName(b);
}

void sortNaturally(QStringList &names)
{
    std::sort(names.begin(), names.end(), naturalLess);
}

PictureListing listPictures(const QString &folder)
{
    PictureListing listing;
    const QByteArray base = QFile::encodeName(withTrailingSeparator(folder));
    listing.error = host::forEachEntry(folder, [&](const char *rawName, host::EntryType type) {
        const QString name = QFile::decodeName(rawName);
        if (!isPictureName(name))
            return;
        if (type == host::EntryType::File
            || ((type == host::EntryType::Link || type == host::EntryType::Unknown)
                && isRegularFile(base + rawName))) {
            listing.names.append(name);
        }
    });
    if (!listing.ok())
        listing.names.clear();
    sortNaturally(listing.names);
    return listing;
}

QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

qint64 pagesRequired(qint64 pictures, int rows, int columns)
{
    const qint64 perPage = qint64(rows) * columns;
    const qint64 pages = (pictures + perPage - 1) / perPage;
    return std::max<qint64>(pages, 1);
}

QString totalPicturesText(qint64 pictures)
{
    return QStringLiteral("Total number of pictures : ") + QString::number(pictures);
}

QString totalPagesText(const QString &pages)
{
    return QStringLiteral("Total pages required : ") + pages;
}

int storedListPosition(const QString &stored)
{
    if (stored.isEmpty() || !std::all_of(stored.begin(), stored.end(), isAsciiDigit))
        return DefaultListPosition;
    qsizetype first = 0;
    while (first < stored.size() - 1 && stored.at(first) == QLatin1Char('0'))
        ++first;
    if (stored.size() - first > 1)
        return DefaultListPosition;
    return stored.at(first).unicode() - '0';
}

} // namespace setup


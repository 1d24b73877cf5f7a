#include "setup/PictureFolder.h"

#include "host/Disk.h"
#include "host/FileNames.h"

#include <algorithm>
#include <vector>
#include <sys/stat.h>

namespace setup {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Compares the digit runs starting at ia and ib by value and moves both past them.
int compareNumbers(QStringView a, qsizetype &ia, QStringView b, qsizetype &ib)
{
    auto skipZeros = [](QStringView s, qsizetype &i) {
        while (i < s.size() && s[i] == u'0')
            ++i;
    };
    auto runEnd = [](QStringView s, qsizetype i) {
        while (i < s.size() && isAsciiDigit(s[i]))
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
            if (a[ia + k] != b[ib + k])
                order = a[ia + k] < b[ib + k] ? -1 : 1;
        }
    }
    ia = endA;
    ib = endB;
    return order;
}

// A byte that is not UTF-8 (host/FileNames.h) sorts after every character, and such bytes
// among themselves by their value.
char32_t sortKey(QChar c)
{
    const char16_t unit = c.unicode();
    const bool undecodableByte = unit >= 0xDC80 && unit <= 0xDCFF;
    return undecodableByte ? 0x10000 + unit : unit;
}

// Natural order of two names whose letter case has already been folded.
int compareFolded(QStringView a, QStringView b)
{
    qsizetype ia = 0;
    qsizetype ib = 0;
    while (ia < a.size() && ib < b.size()) {
        if (isAsciiDigit(a[ia]) && isAsciiDigit(b[ib])) {
            if (const int order = compareNumbers(a, ia, b, ib))
                return order;
            continue;
        }
        if (a[ia] != b[ib])
            return sortKey(a[ia]) < sortKey(b[ib]) ? -1 : 1;
        ++ia;
        ++ib;
    }
    if (ia < a.size())
        return 1;
    if (ib < b.size())
        return -1;
    return 0;
}

bool lessFolded(const QString &foldedA, const QString &a, const QString &foldedB, const QString &b)
{
    if (const int order = compareFolded(foldedA, foldedB))
        return order < 0;
    return host::encodeFileName(a) < host::encodeFileName(b);
}

bool isRegularFile(const QByteArray &path)
{
    struct stat info {};
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

bool isPictureName(QByteArrayView rawName)
{
    if (rawName.size() < 4 || rawName.startsWith('.'))
        return false;
    const QByteArrayView suffix = rawName.last(4);
    return suffix[0] == '.' && (suffix[1] | 0x20) == 'g' && (suffix[2] | 0x20) == 'i'
        && (suffix[3] | 0x20) == 'f';
}

bool naturalLess(const QString &a, const QString &b)
{
    return lessFolded(a.toCaseFolded(), a, b.toCaseFolded(), b);
}

void sortNaturally(QStringList &names)
{
    // Fold every name once, not at every comparison.
    struct Entry
    {
        QString folded;
        QString name;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(names.size()));
    for (QString &name : names)
        entries.push_back({name.toCaseFolded(), std::move(name)});
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return lessFolded(a.folded, a.name, b.folded, b.name);
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(entries[size_t(i)].name);
}

PictureListing listPictures(const QString &folder)
{
    PictureListing listing;
    const QByteArray base = host::encodeFileName(withTrailingSeparator(folder));
    listing.error = host::forEachEntry(folder, [&](const char *rawName, host::EntryType type) {
        // Most entries of a big folder are not pictures: look before decoding the name.
        if (!isPictureName(rawName))
            return;
        if (type == host::EntryType::File
            || ((type == host::EntryType::Link || type == host::EntryType::Unknown)
                && isRegularFile(base + rawName))) {
            listing.names.append(host::decodeFileName(rawName));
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


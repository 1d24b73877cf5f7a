#include "setup/PictureFolder.h"

#include "setup/NaturalOrder.h"
#include "shared/FileNames.h"

#include <QDir>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <cerrno>
#include <unistd.h>

namespace setup {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool isAscii(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// A character's place in the order: its UTF-16 unit, letter case folded, except that the
// 128 lone units that stand for bytes that are not UTF-8 (shared/FileNames.h) take the top
// 128 places, after every character, and the units above them move down to make room. The
// second half of a character past U+FFFF keeps its place: only a lone unit can stand for a
// byte. Folding a whole name is slow, and most names are ASCII, where it is only A to Z:
// folded holds either the folded name or the ASCII name itself.
char16_t placeOf(QStringView folded, qsizetype i)
{
    constexpr char16_t FirstByteUnit = 0xDC80;
    constexpr char16_t LastByteUnit = 0xDCFF;
    const char16_t unit = folded[i].unicode();
    if (unit >= u'A' && unit <= u'Z')
        return char16_t(unit | 0x20);
    const bool secondHalf
        = i > 0 && QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(folded[i - 1].unicode());
    if (secondHalf || unit < FirstByteUnit)
        return unit;
    if (unit <= LastByteUnit)
        return char16_t(0xFF80 + (unit - FirstByteUnit));
    return char16_t(unit - 0x80);
}

// What natural order compares first: the name's places one after the other, each written
// as two bytes, high byte first, so that the strings compare byte by byte as the places do.
// A run of digits is DigitRun, the count of its digits without leading zeros, then those
// digits. DigitRun stands where '0' would, so a run compares with a character as its first
// digit would, and two runs compare first by length, then digit by digit, which is by
// value. A name comes before the longer names it begins, as a string does.
void appendPlaces(std::string &places, const QString &name)
{
    constexpr char16_t DigitRun = u'0';
    const QString folded = isAscii(name) ? name : name.toCaseFolded();
    const size_t start = places.size();
    places.resize(start + size_t(folded.size()) * 6); // a one-digit run takes three places
    char *out = places.data() + start;
    auto put = [&out](char16_t place) {
        *out++ = char(place >> 8);
        *out++ = char(place & 0xFF);
    };
    for (qsizetype i = 0; i < folded.size();) {
        if (!isAsciiDigit(folded[i])) {
            put(placeOf(folded, i++));
            continue;
        }
        while (i < folded.size() && folded[i] == u'0')
            ++i;
        qsizetype end = i;
        while (end < folded.size() && isAsciiDigit(folded[end]))
            ++end;
        put(DigitRun);
        put(char16_t(end - i));
        for (; i < end; ++i)
            put(folded[i].unicode());
    }
    places.resize(size_t(out - places.data()));
}

// Names whose places are alike (they differ only in letter case or leading zeros) go in
// the order of their bytes.
bool lessByPlacesThenBytes(std::string_view placesA, const QString &a, std::string_view placesB,
                           const QString &b)
{
    if (const int order = placesA.compare(placesB))
        return order < 0;
    return shared::encodeFileName(a) < shared::encodeFileName(b);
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
    std::string placesA;
    std::string placesB;
    appendPlaces(placesA, a);
    appendPlaces(placesB, b);
    return lessByPlacesThenBytes(placesA, a, placesB, b);
}

void sortNaturally(QStringList &names)
{
    // Every name's places, one after the other in one string.
    std::string allPlaces;
    allPlaces.reserve(size_t(names.size()) * 48);
    std::vector<size_t> starts {0};
    starts.reserve(size_t(names.size()) + 1);
    for (const QString &name : std::as_const(names)) {
        appendPlaces(allPlaces, name);
        starts.push_back(allPlaces.size());
    }
    auto placesOf = [&allPlaces, &starts](qsizetype i) {
        return std::string_view(allPlaces).substr(starts[size_t(i)],
                                                  starts[size_t(i) + 1] - starts[size_t(i)]);
    };

    // The names of one folder tend to begin alike ("IMG_", "picture"): the next sixteen bytes
    // after the beginning they all share, as two numbers that compare as those bytes do,
    // decide the order of most names without a look at the rest. A name that ends sooner is
    // padded with zeros; it still does not come after a name it begins.
    size_t shared = names.isEmpty() ? 0 : placesOf(0).size();
    for (qsizetype i = 1; i < names.size(); ++i) {
        const std::string_view first = placesOf(0).substr(0, shared);
        const std::string_view other = placesOf(i);
        shared = size_t(std::mismatch(first.begin(), first.end(), other.begin(), other.end()).first
                        - first.begin());
    }
    auto eightBytes = [&placesOf](qsizetype i, size_t from) {
        const std::string_view places = placesOf(i);
        std::array<char, 8> bytes {};
        if (from < places.size())
            places.copy(bytes.data(), bytes.size(), from);
        return qFromBigEndian<quint64>(bytes.data());
    };
    struct Entry
    {
        std::pair<quint64, quint64> head;
        qsizetype index;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i)
        entries.push_back({{eightBytes(i, shared), eightBytes(i, shared + 8)}, i});
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (a.head != b.head)
            return a.head < b.head;
        return lessByPlacesThenBytes(placesOf(a.index), names.at(a.index), placesOf(b.index),
                                     names.at(b.index));
    });

    QStringList sorted;
    sorted.reserve(names.size());
    for (const Entry &entry : entries)
        sorted.append(std::move(names[entry.index]));
    names = std::move(sorted);
}

shared::PictureList picturesIn(const host::FolderListing &listing)
{
    shared::PictureList pictures;
    pictures.reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i) {
        // Most entries of a big folder are not pictures: look before decoding the name.
        if (listing.isRegularFile(i) && isPictureName(listing.rawName(i)))
            pictures.append(listing.name(i));
    }
    sortNaturally(pictures);
    return pictures;
}

QStringList subFoldersIn(const host::FolderListing &listing)
{
    QStringList folders;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (listing.isDirectory(i) && !listing.rawName(i).startsWith('.'))
            folders.append(listing.name(i));
    }
    sortNaturally(folders);
    return folders;
}

QString withTrailingSeparator(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString folderToOpen(const QString &requested, host::Host &host)
{
    if (requested.isEmpty() || !host.isDirectory(requested))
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

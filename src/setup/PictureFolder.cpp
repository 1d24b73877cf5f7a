#include "setup/PictureFolder.h"

#include "shared/FileNames.h"

#include <QDir>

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

// Natural order by plain comparison: each name becomes, once, a string of bytes that compares
// byte by byte (shorter first when one is the start of the other) exactly as the names
// compare naturally. It is a series of 16-bit numbers, each written high byte first.
// A character (letter case folded) is its UTF-16 unit, except that the 128 units that stand
// for bytes that are not UTF-8 (shared/FileNames.h) take the top 128 numbers, after every
// character, and the units above them move down to make room. A run of digits is DigitRun,
// the count of its digits without leading zeros, then those digits: DigitRun stands among
// the digit characters, so a run still compares with a character as its first digit would,
// and two runs compare by value; the digits of a run take one byte each, since two runs of
// the same length line up digit for digit. After the name come End (below every other
// number) and the name's real bytes, one byte each, which break the ties.
constexpr char16_t End = 0;
constexpr char16_t DigitRun = u'0';
constexpr char16_t FirstByteUnit = 0xDC80;
constexpr char16_t LastByteUnit = 0xDCFF;

char16_t orderOf(char16_t unit)
{
    if (unit < FirstByteUnit)
        return unit;
    if (unit <= LastByteUnit)
        return char16_t(0xFF80 + (unit - FirstByteUnit));
    return char16_t(unit - 0x80);
}

char *putNumber(char *out, char16_t number)
{
    out[0] = char(number >> 8);
    out[1] = char(number & 0xFF);
    return out + 2;
}

bool isAscii(const QString &name)
{
    return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
}

// Most names are ASCII: their folding is their lower case, their bytes are their units.
void appendSortKey(std::string &key, const QString &name)
{
    const bool ascii = isAscii(name);
    const QString foldedName = ascii ? QString() : name.toCaseFolded();
    const QByteArray bytes = ascii ? QByteArray() : host::encodeFileName(name);
    const QStringView folded = ascii ? QStringView(name) : QStringView(foldedName);
    const qsizetype size = ascii ? name.size() : foldedName.size();
    // At most five bytes for each unit (a one-digit run), End, then the real bytes.
    const size_t start = key.size();
    key.resize(start + size_t(size) * 5 + 2 + size_t(ascii ? name.size() : bytes.size()));
    char *out = key.data() + start;
    auto digit = [](char16_t unit) { return unit >= u'0' && unit <= u'9'; };
    for (qsizetype i = 0; i < size;) {
        const char16_t unit = folded[i].unicode();
        if (!digit(unit)) {
            const bool upper = ascii && unit >= u'A' && unit <= u'Z';
            // The second half of a character past U+FFFF keeps its place: only a lone unit
            // can stand for a byte.
            const bool pairedLow = i > 0 && QChar::isLowSurrogate(unit)
                && QChar::isHighSurrogate(folded[i - 1].unicode());
            out = putNumber(out, upper ? char16_t(unit | 0x20) : pairedLow ? unit : orderOf(unit));
            ++i;
            continue;
        }
        while (i < size && folded[i] == u'0')
            ++i;
        qsizetype end = i;
        while (end < size && digit(folded[end].unicode()))
            ++end;
        out = putNumber(out, DigitRun);
        out = putNumber(out, char16_t(end - i));
        for (; i < end; ++i)
            *out++ = char(folded[i].unicode());
    }
    out = putNumber(out, End);
    if (ascii)
        out = std::transform(name.cbegin(), name.cend(), out,
                             [](QChar c) { return char(c.unicode()); });
    else
        out = std::copy(bytes.cbegin(), bytes.cend(), out);
    key.resize(size_t(out - key.data()));
}

// A name to sort: the eight bytes of its key that follow the start all keys share, high
// byte first, and where the name is.
struct SortEntry
{
    quint64 head;
    quint32 index;
};

// Orders the entries by head, one byte at a time from the lowest; a byte that every head
// has alike is skipped. Unlike comparisons, this does not stall on branches it cannot guess.
void sortByHeads(std::vector<SortEntry> &entries)
{
    std::vector<SortEntry> moved(entries.size());
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 256> counts {};
        for (const SortEntry &entry : entries)
            ++counts[(entry.head >> shift) & 0xFF];
        if (std::find(counts.begin(), counts.end(), entries.size()) != counts.end())
            continue;
        size_t total = 0;
        for (size_t &count : counts)
            total += std::exchange(count, total);
        for (const SortEntry &entry : entries)
            moved[counts[(entry.head >> shift) & 0xFF]++] = entry;
        entries.swap(moved);
    }
}

// Sorts the names naturally. The keys of all names share one buffer, made once, and the sort
// moves small records that compare without allocating. The names of one folder tend to start
// alike ("IMG_", "picture"): past the start that all keys share, each record carries its
// next eight bytes as one number, which decides the order of most names by itself.
void sortByKeys(QStringList &names)
{
    using Entry = SortEntry;
    std::string keys;
    keys.reserve(size_t(names.size()) * 48);
    std::vector<size_t> starts; // key i is keys[starts[i], starts[i + 1])
    starts.reserve(size_t(names.size()) + 1);
    for (const QString &name : std::as_const(names)) {
        starts.push_back(keys.size());
        appendSortKey(keys, name);
    }
    starts.push_back(keys.size());
    const std::string_view all(keys);
    auto keyOf = [&all, &starts](size_t i, size_t from) {
        return all.substr(starts[i] + from, starts[i + 1] - starts[i] - from);
    };

    size_t shared = names.isEmpty() ? 0 : keyOf(0, 0).size();
    for (size_t i = 1; i < size_t(names.size()); ++i) {
        const std::string_view first = keyOf(0, 0).substr(0, shared);
        const std::string_view key = keyOf(i, 0);
        shared = std::min(shared, key.size());
        const auto end = first.begin() + ptrdiff_t(shared);
        shared = size_t(std::mismatch(first.begin(), end, key.begin()).first - first.begin());
    }
    // A key that ends within its eight bytes is padded with zeros: it is the start of any
    // key it might then equal, so the longer one still does not come first.
    std::vector<Entry> entries;
    entries.reserve(size_t(names.size()));
    for (size_t i = 0; i < size_t(names.size()); ++i) {
        const std::string_view rest = keyOf(i, shared);
        quint64 head = 0;
        for (size_t k = 0; k < 8; ++k)
            head = (head << 8) | (k < rest.size() ? static_cast<unsigned char>(rest[k]) : 0U);
        entries.push_back({head, quint32(i)});
    }
    sortByHeads(entries);
    // Names whose heads are alike are put in order by the rest of their keys.
    for (auto run = entries.begin(); run != entries.end();) {
        const quint64 head = run->head;
        const auto end = std::find_if(run + 1, entries.end(),
                                      [head](const Entry &e) { return e.head != head; });
        if (end - run > 1) {
            std::sort(run, end, [&keyOf, shared](const Entry &a, const Entry &b) {
                return keyOf(a.index, shared) < keyOf(b.index, shared);
            });
        }
        run = end;
    }
    QStringList sorted;
    sorted.reserve(names.size());
    for (const Entry &entry : entries)
        sorted.append(std::move(names[entry.index]));
    names = std::move(sorted);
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
    std::string keyA;
    std::string keyB;
    appendSortKey(keyA, a);
    appendSortKey(keyB, b);
    return keyA < keyB;
}

void sortNaturally(QStringList &names)
{
    sortByKeys(names);
}

PictureList picturesIn(const host::FolderListing &listing)
{
    PictureList pictures;
    pictures.reserve(listing.size());
    for (qsizetype i = 0; i < listing.size(); ++i) {
        // Most entries of a big folder are not pictures: look before decoding the name.
        if (listing.isRegularFile(i) && isPictureName(listing.rawName(i)))
            pictures.append(listing.name(i));
    }
    sortByKeys(pictures);
    return pictures;
}

QStringList subFoldersIn(const host::FolderListing &listing)
{
    QStringList folders;
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (listing.isDirectory(i) && !listing.rawName(i).startsWith('.'))
            folders.append(listing.name(i));
    }
    sortByKeys(folders);
    return folders;
}

PictureListing listPictures(host::Host &host, const QString &folder)
{
    const host::FolderListing listing = host.listFolder(folder);
    if (!listing.ok())
        return {{}, listing.error};
    return {picturesIn(listing), {}};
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
    return QDir::cleanPath(host::decodeFileName(current.constData()) + QLatin1Char('/')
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

#include "setup/NaturalOrder.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace setup {
namespace {
bool isAsciiDigit(char16_t unit)
{
    return unit >= u'0' && unit <= u'9';
}

// A name is read as UTF-16 units, or as bytes when it is ASCII: then each byte is its unit.
char16_t unitOf(QChar c)
{
    return c.unicode();
}

char16_t unitOf(char c)
{
    return uchar(c);
}

bool isAscii(QByteArrayView name)
{
    return std::all_of(name.cbegin(), name.cend(), [](char c) { return uchar(c) < 0x80; });
}

// A character's case-folded UTF-16 unit, the 128 standing for bytes on top; ASCII folded here.
template <typename Name>
char16_t placeOf(Name folded, qsizetype i)
{
    constexpr char16_t FirstByteUnit = 0xDC80;
    constexpr char16_t LastByteUnit = 0xDCFF;
    const char16_t unit = unitOf(folded[i]);
    if (unit >= u'A' && unit <= u'Z')
        return char16_t(unit | 0x20);
    const bool secondHalf
        = i > 0 && QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(unitOf(folded[i - 1]));
    if (secondHalf || unit < FirstByteUnit)
        return unit;
    return unit <= LastByteUnit ? char16_t(0xFF80 + (unit - FirstByteUnit)) : char16_t(unit - 0x80);
}

// The name's places, two bytes each, high first; a digit run is DigitRun, its length without
// leading zeros, its digits. Narrow places (ASCII, up to 255 bytes) leave out the high bytes.
template <typename Name>
void appendPlaces(std::string &places, Name folded, bool narrow)
{
    constexpr char16_t DigitRun = u'0';
    const size_t start = places.size();
    places.resize(start + size_t(folded.size()) * 6); // a one-digit run takes three places
    char *out = places.data() + start;
    auto put = [&out, narrow](char16_t place) {
        if (!narrow)
            *out++ = char(place >> 8);
        *out++ = char(place & 0xFF);
    };
    for (qsizetype i = 0; i < folded.size();) {
        if (!isAsciiDigit(unitOf(folded[i]))) {
            put(placeOf(folded, i++));
            continue;
        }
        while (i < folded.size() && unitOf(folded[i]) == u'0')
            ++i;
        qsizetype end = i;
        while (end < folded.size() && isAsciiDigit(unitOf(folded[end])))
            ++end;
        put(DigitRun);
        put(char16_t(end - i));
        for (; i < end; ++i)
            put(unitOf(folded[i]));
    }
    places.resize(size_t(out - places.data()));
}

// A name to sort: the eight bytes of its places that decide most orders, as a number.
struct Entry
{
    quint64 head;
    qsizetype index;
};

// A stable radix sort by head: on 30,000 picture names a third of std::sort's time.
void sortByHead(std::vector<Entry> &entries)
{
    constexpr int DigitBits = 11;
    constexpr int Digits = (64 + DigitBits - 1) / DigitBits;
    constexpr quint64 DigitMask = (quint64(1) << DigitBits) - 1;
    std::vector<size_t> counts(size_t(Digits) << DigitBits);
    const auto countOf = [&counts](int digit, quint64 head) -> size_t & {
        return counts[(size_t(digit) << DigitBits) + ((head >> (digit * DigitBits)) & DigitMask)];
    };
    for (const Entry &entry : entries) {
        for (int digit = 0; digit < Digits; ++digit)
            ++countOf(digit, entry.head);
    }
    std::vector<Entry> sorted(entries.size());
    for (int digit = 0; digit < Digits; ++digit) {
        const auto first = counts.begin() + (ptrdiff_t(digit) << DigitBits);
        const auto last = first + (ptrdiff_t(1) << DigitBits);
        if (std::find(first, last, entries.size()) != last)
            continue;
        size_t at = 0;
        for (auto count = first; count != last; ++count)
            at += std::exchange(*count, at);
        for (const Entry &entry : entries)
            sorted[countOf(digit, entry.head)++] = entry;
        entries.swap(sorted);
    }
}
} // namespace

std::vector<qsizetype> inNaturalOrder(const host::FolderListing &listing,
                                      const std::vector<qsizetype> &kept)
{
    const bool narrow = std::all_of(kept.begin(), kept.end(), [&listing](qsizetype i) {
        const QByteArrayView rawName = listing.rawName(i);
        return rawName.size() <= 255 && isAscii(rawName);
    });
    // Every name's places in one string; an ASCII name is not decoded.
    std::string places;
    std::vector<size_t> starts {0};
    starts.reserve(kept.size() + 1);
    for (const qsizetype i : kept) {
        const QByteArrayView rawName = listing.rawName(i);
        if (narrow || isAscii(rawName))
            appendPlaces(places, rawName, narrow);
        else
            appendPlaces(places, QStringView(shared::decodeFileName(rawName).toCaseFolded()),
                         false);
        starts.push_back(places.size());
    }
    const auto names = qsizetype(kept.size());
    const auto placesOf = [&places, &starts](qsizetype i) {
        return std::string_view(places).substr(starts[size_t(i)],
                                               starts[size_t(i) + 1] - starts[size_t(i)]);
    };

    // Names tend to begin alike ("IMG_"): the eight bytes after what all share order most.
    size_t shared = names == 0 ? 0 : placesOf(0).size();
    for (qsizetype i = 1; i < names; ++i) {
        const std::string_view first = placesOf(0).substr(0, shared);
        const std::string_view other = placesOf(i);
        shared = size_t(std::mismatch(first.begin(), first.end(), other.begin(), other.end()).first
                        - first.begin());
    }
    std::vector<Entry> entries;
    entries.reserve(size_t(names));
    for (qsizetype i = 0; i < names; ++i) {
        std::array<char, 8> bytes {};
        placesOf(i).copy(bytes.data(), bytes.size(), shared);
        entries.push_back({qFromBigEndian<quint64>(bytes.data()), i});
    }
    sortByHead(entries);
    const auto less = [&](const Entry &a, const Entry &b) {
        if (const int order = placesOf(a.index).compare(placesOf(b.index)))
            return order < 0;
        return listing.rawName(kept[size_t(a.index)]) < listing.rawName(kept[size_t(b.index)]);
    };
    for (auto from = entries.begin(); from != entries.end();) {
        const auto to = std::find_if(from + 1, entries.end(), [from](const Entry &entry) {
            return entry.head != from->head;
        });
        std::sort(from, to, less);
        from = to;
    }
    std::vector<qsizetype> order(entries.size());
    std::transform(entries.begin(), entries.end(), order.begin(),
                   [&kept](const Entry &entry) { return kept[size_t(entry.index)]; });
    return order;
}

} // namespace setup

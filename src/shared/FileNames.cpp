/*
 * Carries file names between the bytes of the disk and QString, finds the home folder, and makes
 * and recognises the names of gallery pages. decodeFileName and encodeFileName mirror each other
 * through one escape range, so EscapeBase and isEscapedByte must change for both at once.
 * homeFolder turns to userEntry when HOME is not absolute, then sends the result through decoding
 * and slash tidying. The page functions share one prefix and suffix, and pageNumberOf parses a
 * number after isPageFileName has accepted the name.
 */
#include "shared/FileNames.h"

#include "shared/HexDigits.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <iterator>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace shared {
namespace {
constexpr char16_t EscapeBase = 0xDC00;

// A gallery page is named PagePrefix, its number, PageSuffix.
constexpr char PagePrefix[] = "page";
constexpr char PageSuffix[] = ".html";

// Only U+DC80 to U+DCFF count: a byte below 0x80 always decodes as itself, so it never needs an
// escape.
bool isEscapedByte(char16_t unit)
{
    return unit >= EscapeBase + 0x80 && unit <= EscapeBase + 0xFF;
}

// Length of the well-formed UTF-8 sequence at data[0], or 0 (overlong, surrogate, > U+10FFFF).
qsizetype sequenceLength(const unsigned char *data, qsizetype left, char32_t &codePoint)
{
    constexpr char32_t Minimum[] = {0, 0, 0x80, 0x800, 0x10000}; // by length
    const unsigned char lead = data[0];
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    const qsizetype length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // This rules out stray continuation bytes (0x80 to 0xBF), which the line above gave length 2,
    // and leads that can only begin an overlong or too large value. The test of left keeps the
    // loop below inside the buffer.
    if (lead < 0xC2 || lead > 0xF4 || left < length)
        return 0;
    codePoint = lead & (0x7F >> length); // the lead byte's bits of the code point
    for (qsizetype i = 1; i < length; ++i) {
        if ((data[i] & 0xC0) != 0x80) // not a continuation byte
            return 0;
        codePoint = (codePoint << 6) | (data[i] & 0x3F);
    }
    // Bytes E0 80 80 pass the loop with code point 0; the minimum of 0x800 for length 3 rejects
    // them as overlong.
    if (codePoint < Minimum[length] || codePoint > 0x10FFFF
        || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

std::optional<UserEntry> userEntry(quint32 uid)
{
    // sysconf may give -1 for no fixed limit, hence the fallback. On ERANGE the buffer doubles
    // until it has reached 1 MiB; after that ERANGE counts as failure.
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? size_t(suggested) : size_t(1024));
    for (;;) {
        passwd entry = {};
        passwd *found = nullptr;
        const int error = ::getpwuid_r(uid_t(uid), &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (size_t(1) << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        // An unknown user is not an error to getpwuid_r: it returns 0 and leaves found null.
        if (error != 0 || found == nullptr)
            return std::nullopt;
        // The entry's strings point into buffer, so they are copied into byte arrays before it
        // goes.
        return UserEntry {entry.pw_name, entry.pw_dir};
    }
}

QString decodeFileName(QByteArrayView bytes)
{
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype size = bytes.size();
    if (std::all_of(data, data + size, [](unsigned char c) { return c < 0x80; }))
        return QString::fromLatin1(bytes.data(), size);
    QString name;
    name.reserve(size);
    for (qsizetype i = 0; i < size;) {
        char32_t codePoint = 0;
        const qsizetype length = sequenceLength(data + i, size - i, codePoint);
        // A byte of no sequence stands for itself, as one lone unit.
        name += QChar::fromUcs4(length == 0 ? char32_t(EscapeBase + data[i]) : codePoint);
        // After a bad byte only that byte is passed over, and the next is tried as a lead again: a
        // cut-off E2 82 becomes U+DCE2 U+DC82.
        i += std::max<qsizetype>(length, 1);
    }
    return name;
}

QByteArray encodeFileName(QStringView name)
{
    QByteArray bytes;
    bytes.reserve(name.size());
    auto append = [&bytes](char32_t c) {
        // A lead byte 0..., 110..., 1110... or 11110..., then more continuation bytes.
        const int more = c < 0x80 ? 0 : c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
        // For U+20AC more is 2: the lead is 0xE0 | 0x2 = E2, and the loop adds 82 and AC.
        bytes += char(more == 0 ? c : (0xFF00 >> (more + 1)) | (c >> (6 * more)));
        for (int shift = 6 * (more - 1); shift >= 0; shift -= 6)
            bytes += char(0x80 | ((c >> shift) & 0x3F));
    };
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t unit = name[i].unicode();
        // Escaped bytes are themselves low surrogates, so this test must come before the lone
        // surrogate branch, which would turn them into U+FFFD.
        if (isEscapedByte(unit)) {
            bytes += char(unit - EscapeBase);
        } else if (QChar::isHighSurrogate(unit) && i + 1 < name.size()
                   && QChar::isLowSurrogate(name[i + 1].unicode())) {
            append(QChar::surrogateToUcs4(unit, name[i + 1].unicode()));
            ++i;
        } else if (QChar::isSurrogate(unit)) {
            append(0xFFFD); // a lone surrogate that no byte stands for
        } else {
            append(unit);
        }
    }
    return bytes;
}

QString displayFileName(QStringView name)
{
    QString shown;
    shown.reserve(name.size());
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        if (isEscapedByte(unit))
            shown += QLatin1String(escapedByte(uchar(unit - EscapeBase)).data(), 4);
        else
            shown += c;
    }
    return shown;
}

QString withoutDoubledSlashes(QStringView path)
{
    QString tidy;
    tidy.reserve(path.size());
    for (const QChar c : path) {
        if (c == QLatin1Char('/') && tidy.endsWith(QLatin1Char('/')))
            continue;
        tidy += c;
    }
    // Runs are already single here, so one chop is enough: "//a///b/" is "/a/b/" by now and ends
    // as "/a/b".
    if (tidy.size() > 1 && tidy.endsWith(QLatin1Char('/')))
        tidy.chop(1);
    return tidy;
}

QString homeFolder()
{
    QByteArray home = qgetenv("HOME");
    if (!home.startsWith('/')) {
        // Unset, empty or relative (a service, su without -l, env -i): the user database,
        // as the shell would. Qt's own answer here is "/", which made "//.config".
        home = userEntry(::geteuid()).value_or(UserEntry {}).home;
    }
    if (!home.startsWith('/'))
        home = "/"; // no entry either: nowhere better that is certain to exist
    return withoutDoubledSlashes(decodeFileName(home));
}

void appendPageFileName(QByteArray &out, qint64 page)
{
    char digits[20]; // the longest qint64, sign and all
    // to_chars writes no terminating null, so the append below takes its length from written.ptr.
    const std::to_chars_result written = std::to_chars(std::begin(digits), std::end(digits), page);
    out.append(PagePrefix).append(digits, written.ptr - digits).append(PageSuffix);
}

QByteArray pageFileName(qint64 page)
{
    QByteArray name;
    appendPageFileName(name, page);
    return name;
}

bool isPageFileName(QStringView name)
{
    const QLatin1String prefix(PagePrefix), suffix(PageSuffix);
    // Requiring more than prefix and suffix together leaves at least one character between them,
    // which front() below needs.
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix)
        || !name.endsWith(suffix))
        return false;
    const QStringView number = name.sliced(prefix.size()).chopped(suffix.size());
    // A leading zero is refused, so "page07.html" is no second name for page 7, and "page0.html"
    // is no page name.
    return number.front() != u'0' && std::all_of(number.begin(), number.end(), [](QChar c) {
               return c >= u'0' && c <= u'9';
           });
}

qint64 pageNumberOf(QStringView name)
{
    // Each sizeof counts the terminating null, hence the - 1. toLongLong gives 0 on overflow, the
    // same answer as for a name that is no page's.
    return isPageFileName(name)
        ? name.sliced(sizeof(PagePrefix) - 1).chopped(sizeof(PageSuffix) - 1).toLongLong()
        : 0;
}

} // namespace shared

// Checks Replace against a plain left-to-right scan that is easy to trust.
//
// Input: [mode << 5 | search length][replacement length][search][replacement][text...]
// The mode chooses how the arguments are passed: apart (0, 3..7), or with the text itself
// standing in as the replacement (1) or as the search (2), the same object by reference.

#include "Replace.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

QByteArray referenceReplace(const QByteArray &text, const QByteArray &search,
                            const QByteArray &replacement)
{
    if (search.isEmpty())
        return text;
    QByteArray out;
    qsizetype i = 0;
    while (i < text.size()) {
        const bool here = text.size() - i >= search.size()
            && QByteArray::fromRawData(text.constData() + i, search.size()) == search;
        if (here) {
            out.append(replacement);
            i += search.size();
        } else {
            out.append(text.at(i));
            ++i;
        }
    }
    return out;
}

[[noreturn]] void fail(const char *what, const QByteArray &expected, const QByteArray &actual)
{
    std::fprintf(stderr, "Replace mismatch (%s)\n  expected: %s\n  actual:   %s\n", what,
                 expected.toHex(' ').constData(), actual.toHex(' ').constData());
    std::abort();
}

void check(const char *what, const QByteArray &expected, const QByteArray &actual)
{
    if (actual != expected)
        fail(what, expected, actual);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const auto *bytes = reinterpret_cast<const char *>(data);
    const int mode = data[0] >> 5;
    // Short search texts find matches far more often than long ones.
    size_t searchLength = data[0] & 0x1F;
    size_t replaceLength = data[1];
    size_t at = 2;
    searchLength = std::min(searchLength, size - at);
    const QByteArray search(bytes + at, qsizetype(searchLength));
    at += searchLength;
    replaceLength = std::min(replaceLength, size - at);
    const QByteArray replacement(bytes + at, qsizetype(replaceLength));
    at += replaceLength;
    const QByteArray text(bytes + at, qsizetype(size - at));

    switch (mode) {
    case 1: {
        // The text is also the replacement: it must be read before it is overwritten.
        const QByteArray expected = referenceReplace(text, search, text);
        QByteArray main = text;
        const QByteArray returned = gallery::Replace(main, search, main);
        check("returned, text as replacement", expected, returned);
        check("in place, text as replacement", expected, main);
        break;
    }
    case 2: {
        const QByteArray expected = referenceReplace(text, text, replacement);
        QByteArray main = text;
        const QByteArray returned = gallery::Replace(main, main, replacement);
        check("returned, text as search", expected, returned);
        check("in place, text as search", expected, main);
        break;
    }
    default: {
        const QByteArray expected = referenceReplace(text, search, replacement);
        QByteArray main = text;
        const QByteArray returned = gallery::Replace(main, search, replacement);
        check("returned", expected, returned);
        check("in place", expected, main);
        break;
    }
    }
    return 0;
}

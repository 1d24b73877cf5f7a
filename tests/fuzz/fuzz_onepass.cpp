// Checks the build's one-pass page writer against the plain road, page by page: five
// Replace calls over the template for header, page links, previous, next and table, in that
// order. The template and the table text are fuzzed; the other four replacements are the
// real ones for every page of a gallery of T pages. Also checks the page length the space
// check uses.
//
// Input: [T - 1, modulo 64][table length][table][template]

#include "gallery/PageText.h"
#include "gallery/Replace.h"

#include <QByteArray>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(qint64 page, qint64 totalPages, const char *why)
{
    std::fprintf(stderr, "fuzz_onepass: page %lld of %lld: %s\n", static_cast<long long>(page),
                 static_cast<long long>(totalPages), why);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const qint64 totalPages = 1 + data[0] % 64;
    const size_t tableLength = std::min<size_t>(data[1], size - 2);
    const auto *bytes = reinterpret_cast<const char *>(data + 2);
    const QByteArray table(bytes, qsizetype(tableLength));
    const QByteArray templ(bytes + tableLength, qsizetype(size - 2 - tableLength));

    const gallery::PageTemplate parsed(templ);
    const QByteArray links = gallery::linkBar(totalPages);
    QByteArray onePass = "left over from an earlier, longer page, which must not show through";
    for (qint64 page = 1; page <= totalPages; ++page) {
        const QByteArray header = gallery::headerText(page, totalPages);
        const QByteArray previous = gallery::previousPageName(page, totalPages);
        const QByteArray next = gallery::nextPageName(page, totalPages);

        QByteArray plain = templ;
        plain = Replace(plain, gallery::HeaderPlaceholder, header);
        plain = Replace(plain, gallery::PagesPlaceholder, links);
        plain = Replace(plain, gallery::PrevPlaceholder, previous);
        plain = Replace(plain, gallery::NextPlaceholder, next);
        Replace(plain, gallery::TablePlaceholder, table);

        parsed.writePage(onePass, {header, links, previous, next, table});
        if (onePass != plain)
            fail(page, totalPages, "the one-pass page differs from five Replace calls");
        const qint64 length = parsed.pageLength(
            {gallery::headerLength(page, totalPages), gallery::linkBarLength(totalPages),
             gallery::pageFileNameLength(page == 1 ? totalPages : page - 1),
             gallery::pageFileNameLength(page == totalPages ? 1 : page + 1), table.size()});
        if (length != plain.size())
            fail(page, totalPages, "the computed page length is wrong");
    }
    return 0;
}

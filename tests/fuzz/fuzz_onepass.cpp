// Checks the build's page generator against the plain road, page by page: five Replace calls
// over the template for header, page links, previous, next and table, in that order, and the
// closing CR LF. The template and the picture names are fuzzed; the other replacements are
// the real ones for every page of a gallery of T pages. Also checks the sizes that the space
// check counts from the same generator.
//
// Input: [T - 1, modulo 64][rows - 1, columns - 1: two bits each][names length]
//        [names, "/" between][template]

#include "PageTextTesting.h"
#include "Replace.h"
#include "gallery/GalleryBuild.h"
#include "gallery/PageText.h"
#include "shared/FileNames.h"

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
    if (size < 3)
        return 0;
    const qint64 totalPages = 1 + data[0] % 64;
    const int rows = 1 + (data[1] & 3);
    const int columns = 1 + ((data[1] >> 2) & 3);
    const size_t namesLength = std::min<size_t>(data[2], size - 3);
    const auto *bytes = reinterpret_cast<const char *>(data + 3);
    shared::PictureList names;
    for (const QByteArray &name : QByteArray(bytes, qsizetype(namesLength)).split('/')) {
        if (!name.isEmpty())
            names.append(shared::decodeFileName(name));
    }
    const QByteArray templ(bytes + namesLength, qsizetype(size - 3 - namesLength));

    const gallery::PageTemplate parsed(templ);
    const gallery::TableMarkup markup(QStringLiteral("48"), QStringLiteral("&\""),
                                      QStringLiteral("/a b/"));
    const gallery::PageGenerator generator(parsed, markup, names, rows, columns, totalPages);
    const QList<QByteArray> generated = gallery::generatedPages(generator);
    if (generated.size() != totalPages)
        fail(qint64(generated.size()), totalPages, "the generator gave another number of pages");

    const QByteArray links = gallery::linkBar(totalPages);
    qsizetype cursor = 0;
    qint64 total = 0;
    qint64 largest = 0;
    for (qint64 page = 1; page <= totalPages; ++page) {
        QByteArray plain = templ;
        plain = gallery::Replace(plain, gallery::HeaderPlaceholder,
                                 gallery::headerText(page, totalPages));
        plain = gallery::Replace(plain, gallery::PagesPlaceholder, links);
        plain = gallery::Replace(plain, gallery::PrevPlaceholder,
                                 gallery::previousPageName(page, totalPages));
        plain = gallery::Replace(plain, gallery::NextPlaceholder,
                                 gallery::nextPageName(page, totalPages));
        gallery::Replace(plain, gallery::TablePlaceholder,
                         gallery::tableText(markup, names, cursor, rows, columns));
        plain += "\r\n";

        if (generated.at(page - 1) != plain)
            fail(page, totalPages, "the generated page differs from five Replace calls");
        total += plain.size();
        largest = std::max<qint64>(largest, plain.size());
    }
    const gallery::GallerySize measured = gallery::measureGallery(generator);
    if (measured.totalBytes != total || measured.largestPage != largest)
        fail(totalPages, totalPages, "the measured sizes are wrong");
    return 0;
}

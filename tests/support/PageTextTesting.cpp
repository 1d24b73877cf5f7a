#include "PageTextTesting.h"

namespace gallery {

namespace {

// Joins the pieces of each page.
class JoiningSink final : public PageSink
{
public:
    void pageBegins(qint64) override { pages.append(QByteArray()); }
    void piece(QByteArrayView bytes) override { pages.last().append(bytes); }
    bool pageEnds() override { return true; }

    QList<QByteArray> pages;
};

} // namespace

QByteArray encodePathSegment(QByteArrayView name)
{
    // Qt keeps the unreserved bytes; the sub-delimiters, ':' and '@' may stand in a segment too.
    return name.toByteArray().toPercentEncoding("!$&'()*+,;=:@");
}

QByteArray tableText(const TableMarkup &markup, const shared::PictureList &pictures,
                     qsizetype &cursor, int rows, int columns)
{
    QByteArray out;
    markup.writeTable(out, pictures, cursor, rows, columns);
    return out;
}

void writePage(const PageTemplate &page, QByteArray &out, const PageReplacements &replacements)
{
    JoiningSink sink;
    sink.pageBegins(1);
    page.pagePieces(sink, replacements);
    out = sink.pages.first();
}

QList<QByteArray> generatedPages(const PageGenerator &pages)
{
    JoiningSink sink;
    pages.generate(sink);
    return sink.pages;
}

} // namespace gallery

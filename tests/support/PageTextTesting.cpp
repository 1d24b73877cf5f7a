/*
 * Turns what the page generator streams into whole byte arrays that a test can compare. The sinks
 * gather the pieces that arrive after pageBegins, one keeping each page and the other a single
 * page. The header, link bar and page name helpers go through replacementOn, which generates from
 * a template made of one placeholder and keeps what took its place.
 */
#include "PageTextTesting.h"

namespace gallery {

namespace {

// Joins the pieces of each page.
class JoiningSink final : public PageSink
{
public:
    void pageBegins(qint64) override { pages.append(QByteArray()); }
    // Needs a pageBegins before it, since last() may not be called on an empty list.
    void piece(QByteArrayView bytes) override { pages.last().append(bytes); }
    bool pageEnds() override { return true; }

    QList<QByteArray> pages;
};

// Keeps the pieces of one page and wants none after it.
class OnePageSink final : public PageSink
{
public:
    explicit OnePageSink(qint64 wanted)
        : m_wanted(wanted)
    { }
    void pageBegins(qint64 number) override { m_number = number; }
    void piece(QByteArrayView bytes) override
    {
        if (m_number == m_wanted)
            page.append(bytes);
    }
    // With page 3 wanted, pages 1 and 2 answer true and page 3 answers false, so no more is asked
    // for.
    bool pageEnds() override { return m_number < m_wanted; }

    QByteArray page;

private:
    qint64 m_wanted;
    qint64 m_number = 0;
};

QByteArray replacementOn(const QByteArray &placeholder, qint64 page, qint64 totalPages)
{
    const PageTemplate alone(placeholder);
    const TableMarkup markup({}, {}, {});
    const shared::PictureList none;
    const PageGenerator generator(alone, markup, none, 1, 1, totalPages);
    OnePageSink sink(page);
    generator.generate(sink);
    // page must be one that is generated, because chopped(2) needs at least two bytes.
    return sink.page.chopped(2); // the page's closing CR LF
}

} // namespace

QByteArray escapeHtml(QByteArrayView text)
{
    // "&" first, so that the entities put in are left as they are.
    return text.toByteArray()
        .replace("&", "&amp;")
        .replace("<", "&lt;")
        .replace(">", "&gt;")
        .replace("\"", "&quot;")
        .replace("'", "&#39;");
}

// The slash and the percent sign are encoded too: "a b/50%.gif" becomes "a%20b%2F50%25.gif".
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
    // The page is opened by hand, so that the pieces have an entry to go to and first() finds one
    // even when none come.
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

QByteArray headerText(qint64 page, qint64 totalPages)
{
    return replacementOn(HeaderPlaceholder, page, totalPages);
}

QByteArray linkBar(qint64 totalPages)
{
    return replacementOn(PagesPlaceholder, 1, totalPages);
}

QByteArray previousPageName(qint64 page, qint64 totalPages)
{
    return replacementOn(PrevPlaceholder, page, totalPages);
}

QByteArray nextPageName(qint64 page, qint64 totalPages)
{
    return replacementOn(NextPlaceholder, page, totalPages);
}

} // namespace gallery

/*
 * Checks the text of gallery pages in two ways: small pieces (paths, links, headings, cells,
 * escapes, file names) against results written out by hand, and whole pages against a plainer
 * construction from successive Replace calls. tableText() takes its pictures from a list through a
 * cursor that it moves on, so a test of several pages calls it in page order with the same cursor.
 * The random test ties these together: from one set of inputs it compares the one-pass page, the
 * generated page and the measured sizes. Those sizes include the line end that a generated page
 * carries after the template's text.
 */
#include "PageCells.h"
#include "PageTextTesting.h"
#include "Replace.h"
#include "gallery/GalleryBuild.h"
#include "gallery/PageText.h"
#include "shared/FileNames.h"

#include <QRandomGenerator>
#include <QTest>

using namespace gallery;

namespace {

// The cell expected for a picture of size 48 below /av/. The name goes in unescaped as both
// address and alt text, so this suits only names that need no escaping.
QByteArray cellFor(const QString &name)
{
    return cell("/av/" + name.toUtf8(), name.toUtf8(), "48", "48");
}

const QByteArray Opening48 = "<table border=\".5\" width=\"48\" height=\"48\">\r\n";

// Page number of T pages, built the plain way: five Replace calls in order.
QByteArray replacedPage(const QByteArray &templ, qint64 number, qint64 totalPages,
                        const QByteArray &table)
{
    QByteArray page = templ;
    // The order decides which placeholder gets hashes that two of them share. In
    // ##NEXT##PREV##NEXT## PREV is replaced before NEXT and takes the inner hashes, which leaves
    // ##NEXT and NEXT##, neither of them a placeholder any more.
    page = Replace(page, HeaderPlaceholder, headerText(number, totalPages));
    page = Replace(page, PagesPlaceholder, linkBar(totalPages));
    page = Replace(page, PrevPlaceholder, previousPageName(number, totalPages));
    page = Replace(page, NextPlaceholder, nextPageName(number, totalPages));
    Replace(page, TablePlaceholder, table);
    return page;
}

QByteArray fastPage(const QByteArray &templ, qint64 number, qint64 totalPages,
                    const QByteArray &table)
{
    const QByteArray header = headerText(number, totalPages);
    const QByteArray links = linkBar(totalPages);
    const QByteArray previous = previousPageName(number, totalPages);
    const QByteArray next = nextPageName(number, totalPages);
    // Starts with old content: writePage() has to replace it, not append to it.
    QByteArray page = "left over from an earlier, longer page";
    writePage(PageTemplate(templ), page, {header, links, previous, next, table});
    return page;
}

} // namespace

class TestPageText : public QObject
{
    Q_OBJECT

private slots:
    void normalisesWebPath_data();
    void normalisesWebPath();
    void linkBarLinksEveryPage_data();
    void linkBarLinksEveryPage();
    void previousAndNextWrapAround_data();
    void previousAndNextWrapAround();
    void headerNamesPageAndTotal();
    void tableMatchesTheMarkupExactly();
    void tablesFillPagesRowByRow_data();
    void tablesFillPagesRowByRow();
    void emptySizeGivesEmptyAttributes();
    void emptyListGivesTableWithoutRows();
    void namesAndPathsAreEscaped_data();
    void namesAndPathsAreEscaped();
    void encodesPathSegmentByteByByte_data();
    void encodesPathSegmentByteByByte();
    void everyByteIsEncodedAlikeInTheCells();
    void onePassPageEqualsFiveReplaceCalls_data();
    void onePassPageEqualsFiveReplaceCalls();
    void measuredGalleryEqualsTheBuiltPages();
    void measuringStopsAfterThePageOverTheLimit();
    void pageFileNames_data();
    void pageFileNames();
};

void TestPageText::normalisesWebPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    // A slash is added at an end only where there is none, so an empty path and a single slash
    // both give /.
    QTest::newRow("empty") << ""
                           << "/";
    QTest::newRow("slash") << "/"
                           << "/";
    QTest::newRow("neither end") << "Graphics/Avatars"
                                 << "/Graphics/Avatars/";
    QTest::newRow("leading only") << "/Graphics/Avatars"
                                  << "/Graphics/Avatars/";
    QTest::newRow("trailing only") << "Graphics/Avatars/"
                                   << "/Graphics/Avatars/";
    QTest::newRow("both") << "/Graphics/Avatars/"
                          << "/Graphics/Avatars/";
    QTest::newRow("typed word") << "Images"
                                << "/Images/";
    QTest::newRow("windows style") << "\\Images\\Avatars\\"
                                   << "/Images/Avatars/";
    QTest::newRow("windows style, neither end") << "Images\\Avatars"
                                                << "/Images/Avatars/";
    QTest::newRow("mixed") << "/Images\\Avatars/"
                           << "/Images/Avatars/";
    // Two leading slashes name another host in a URL. Folding them into one would turn that host
    // into a folder of this site.
    QTest::newRow("another site, meant") << "//cdn.example/"
                                         << "//cdn.example/";
}

void TestPageText::normalisesWebPath()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    QCOMPARE(normaliseWebPath(path), expected);
}

void TestPageText::linkBarLinksEveryPage_data()
{
    QTest::addColumn<qint64>("pages");
    QTest::addColumn<QByteArray>("expected");
    // linkBar() takes only the total, so its text is the same on each page of a gallery and links
    // the page it stands on too. The separator goes between links, with none after the last.
    QTest::newRow("one page") << qint64(1) << QByteArray("Skip to <a href=\"page1.html\">1</a>");
    QTest::newRow("three pages")
        << qint64(3)
        << QByteArray("Skip to <a href=\"page1.html\">1</a> | <a href=\"page2.html\">2</a> | "
                      "<a href=\"page3.html\">3</a>");
}

void TestPageText::linkBarLinksEveryPage()
{
    QFETCH(qint64, pages);
    QFETCH(QByteArray, expected);
    QCOMPARE(linkBar(pages), expected);
}

void TestPageText::previousAndNextWrapAround_data()
{
    QTest::addColumn<qint64>("page");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QByteArray>("previous");
    QTest::addColumn<QByteArray>("next");
    // The two links go round in a ring: page 1 of 3 leads back to 3, page 3 leads on to 1, and a
    // lone page leads to itself both ways.
    QTest::newRow("single page") << qint64(1) << qint64(1) << QByteArray("page1.html")
                                 << QByteArray("page1.html");
    QTest::newRow("first of three")
        << qint64(1) << qint64(3) << QByteArray("page3.html") << QByteArray("page2.html");
    QTest::newRow("middle") << qint64(2) << qint64(3) << QByteArray("page1.html")
                            << QByteArray("page3.html");
    QTest::newRow("last of three")
        << qint64(3) << qint64(3) << QByteArray("page2.html") << QByteArray("page1.html");
    QTest::newRow("ten pages, last")
        << qint64(10) << qint64(10) << QByteArray("page9.html") << QByteArray("page1.html");
}

void TestPageText::previousAndNextWrapAround()
{
    QFETCH(qint64, page);
    QFETCH(qint64, total);
    QFETCH(QByteArray, previous);
    QFETCH(QByteArray, next);
    QCOMPARE(previousPageName(page, total), previous);
    QCOMPARE(nextPageName(page, total), next);
}

void TestPageText::headerNamesPageAndTotal()
{
    QCOMPARE(headerText(1, 1), QByteArray("Page 1 of 1"));
    QCOMPARE(headerText(12, 120), QByteArray("Page 12 of 120"));
}

void TestPageText::tableMatchesTheMarkupExactly()
{
    const TableMarkup markup("102", "116", "/Images/Avatars/");
    qsizetype cursor = 0;
    const QByteArray expected
        = "<table border=\".5\" width=\"102\" height=\"116\">\r\n"
          "<tr>\r\n"
          "<td width=\"102\" height=\"116\" rowspan=\"1\" colspan=\"1\"><img "
          "src=\"/Images/Avatars/cat.gif\" width=\"102\" height=\"116\" hspace=\"0\" vspace=\"0\" "
          "border=\"0\" alt=\"Vellomar - cat.gif\"></td>\r\n"
          "<td width=\"102\" height=\"116\" rowspan=\"1\" colspan=\"1\"><img "
          "src=\"/Images/Avatars/dog.gif\" width=\"102\" height=\"116\" hspace=\"0\" vspace=\"0\" "
          "border=\"0\" alt=\"Vellomar - dog.gif\"></td>\r\n"
          "</tr>\r\n"
          "</table>\r\n";
    // There is room for 3 rows of 2 but only one row of pictures: no empty rows or cells are
    // written to fill it. The cursor stops on the last picture, index 1, not on the count 2.
    QCOMPARE(tableText(markup, {"cat.gif", "dog.gif"}, cursor, 3, 2), expected);
    QCOMPARE(cursor, qsizetype(1));
}

void TestPageText::tablesFillPagesRowByRow_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QList<QList<int>>>("rowsOfLastPage"); // positions, row by row

    // Positions count from 0 through the whole list. 13 pictures at 6 a page give pages of 0 to 5
    // and 6 to 11, then 12 alone.
    QTest::newRow("13 at 2x3, last page one cell") << 13 << 3 << QList<QList<int>> {{12}};
    QTest::newRow("12 at 2x3, last page full")
        << 12 << 2 << QList<QList<int>> {{6, 7, 8}, {9, 10, 11}};
    QTest::newRow("10 at 2x3, short last row") << 10 << 2 << QList<QList<int>> {{6, 7, 8}, {9}};
}

void TestPageText::tablesFillPagesRowByRow()
{
    QFETCH(int, pictures);
    QFETCH(int, pages);
    QFETCH(QList<QList<int>>, rowsOfLastPage);

    const shared::PictureList names = numbered(pictures);
    const TableMarkup markup("48", "48", "/av/");
    qsizetype cursor = 0;
    // Pages before the last are full, so each moves the cursor to the next multiple of 6. It
    // carries over between calls: page 2 starts where page 1 left it.
    for (int page = 1; page < pages; ++page) {
        QByteArray full = Opening48;
        for (int row = 0; row < 2; ++row) {
            full += "<tr>\r\n";
            for (int col = 0; col < 3; ++col)
                full += cellFor(names.name((page - 1) * 6 + row * 3 + col));
            full += "</tr>\r\n";
        }
        full += "</table>\r\n";
        QCOMPARE(tableText(markup, names, cursor, 2, 3), full);
        QCOMPARE(cursor, qsizetype(page * 6));
    }
    QByteArray last = Opening48;
    for (const QList<int> &row : rowsOfLastPage) {
        last += "<tr>\r\n";
        for (int position : row)
            last += cellFor(names.name(position));
        last += "</tr>\r\n";
    }
    last += "</table>\r\n";
    QCOMPARE(tableText(markup, names, cursor, 2, 3), last);
    QCOMPARE(cursor, qsizetype(pictures - 1)); // never past the last picture
}

void TestPageText::emptySizeGivesEmptyAttributes()
{
    const TableMarkup markup("", "", "/av/");
    qsizetype cursor = 0;
    const QByteArray table = tableText(markup, {"a.gif"}, cursor, 1, 1);
    QCOMPARE(table,
             "<table border=\".5\" width=\"\" height=\"\">\r\n<tr>\r\n"
                 + cell("/av/a.gif", "a.gif", "", "") + "</tr>\r\n</table>\r\n");
}

void TestPageText::emptyListGivesTableWithoutRows()
{
    const TableMarkup markup("48", "48", "/av/");
    qsizetype cursor = 0;
    // An empty list has no last picture to stop on; the cursor must stay at 0 and not become -1.
    QCOMPARE(tableText(markup, {}, cursor, 5, 5), Opening48 + "</table>\r\n");
    QCOMPARE(cursor, qsizetype(0));
}

void TestPageText::namesAndPathsAreEscaped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("webPath");
    QTest::addColumn<QByteArray>("src");
    QTest::addColumn<QByteArray>("alt");

    // src is made in two steps: the name is percent-encoded, then the result is HTML-escaped. alt
    // gets the HTML escape alone. The slash in this name becomes %2F, since left as it is it would
    // split the name into two path segments.
    QTest::newRow("script in name")
        << "\"><script>alert(1)</script>.gif"
        << "/av/" << QByteArray("/av/%22%3E%3Cscript%3Ealert(1)%3C%2Fscript%3E.gif")
        << QByteArray("&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;.gif");
    // An ampersand and an apostrophe may stand in an address, so the first step leaves them and
    // only the HTML escape changes them.
    QTest::newRow("ampersand and apostrophe") << "tom&jerry's.gif"
                                              << "/av/" << QByteArray("/av/tom&amp;jerry&#39;s.gif")
                                              << QByteArray("tom&amp;jerry&#39;s.gif");
    QTest::newRow("space, hash, percent")
        << "a b#1%.gif"
        << "/av/" << QByteArray("/av/a%20b%231%25.gif") << QByteArray("a b#1%.gif");
    QTest::newRow("non-ASCII name")
        << QString::fromUtf8("caf\xc3\xa9.gif") << "/av/" << QByteArray("/av/caf%C3%A9.gif")
        << QByteArray("caf\xc3\xa9.gif");
    // The alt text keeps ##TABLE## as it is, so a finished table can hold a placeholder and must
    // not be searched for them again.
    QTest::newRow("placeholder in name")
        << "##TABLE##.gif"
        << "/av/" << QByteArray("/av/%23%23TABLE%23%23.gif") << QByteArray("##TABLE##.gif");
    // The web path is taken as an address already: %20 stays %20 instead of becoming %2520, and
    // the space stays a space. Only the quotes change, as they would end the attribute.
    QTest::newRow("web path escaped, not encoded")
        << "a.gif"
        << "/my pics/\"x\"/%20/" << QByteArray("/my pics/&quot;x&quot;/%20/a.gif")
        << QByteArray("a.gif");
    // Bytes that are no UTF-8 (overlong forms of "/" and ".", a surrogate's form) go into
    // the address as %XX, one per byte, and into the alt text as they are, never as the
    // character an overlong form would stand for.
    QTest::newRow("overlong 3-byte slash") << shared::decodeFileName("..\xe0\x80\xaf"
                                                                     "x.gif")
                                           << "/av/" << QByteArray("/av/..%E0%80%AFx.gif")
                                           << QByteArray("..\xe0\x80\xaf"
                                                         "x.gif");
    // The literal is in two parts because b is a hex digit and would be read into the escape
    // before it.
    QTest::newRow("overlong 4-byte slash") << shared::decodeFileName("a\xf0\x80\x80\xaf"
                                                                     "b.gif")
                                           << "/av/" << QByteArray("/av/a%F0%80%80%AFb.gif")
                                           << QByteArray("a\xf0\x80\x80\xaf"
                                                         "b.gif");
    QTest::newRow("overlong dots")
        << shared::decodeFileName("\xe0\x80\xae\xe0\x80\xae.gif") << "/av/"
        << QByteArray("/av/%E0%80%AE%E0%80%AE.gif") << QByteArray("\xe0\x80\xae\xe0\x80\xae.gif");
    QTest::newRow("utf-8 of a surrogate")
        << shared::decodeFileName("\xed\xa0\x80.gif") << "/av/" << QByteArray("/av/%ED%A0%80.gif")
        << QByteArray("\xed\xa0\x80.gif");
    QTest::newRow("kept characters unchanged") << "A-z_0.~!$()*+,;=:@.gif"
                                               << "/av/" << QByteArray("/av/A-z_0.~!$()*+,;=:@.gif")
                                               << QByteArray("A-z_0.~!$()*+,;=:@.gif");
}

void TestPageText::namesAndPathsAreEscaped()
{
    QFETCH(QString, name);
    QFETCH(QString, webPath);
    QFETCH(QByteArray, src);
    QFETCH(QByteArray, alt);

    const TableMarkup markup("48", "48", webPath);
    qsizetype cursor = 0;
    QCOMPARE(tableText(markup, {name}, cursor, 1, 1),
             Opening48 + "<tr>\r\n" + cell(src, alt, "48", "48") + "</tr>\r\n</table>\r\n");
}

void TestPageText::encodesPathSegmentByteByByte_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("slash and question mark") << QByteArray("a/b?c") << QByteArray("a%2Fb%3Fc");
    QTest::newRow("control and high bytes")
        << QByteArray("\x01\x7f\xff", 3) << QByteArray("%01%7F%FF");
    // The length is given because the array would otherwise end at the NUL.
    QTest::newRow("NUL byte") << QByteArray("a\0b", 3) << QByteArray("a%00b");
    QTest::newRow("backslash, quotes, brackets")
        << QByteArray("\\\"<>[]{}`^|") << QByteArray("%5C%22%3C%3E%5B%5D%7B%7D%60%5E%7C");
}

void TestPageText::encodesPathSegmentByteByByte()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(encodePathSegment(name), expected);
}

void TestPageText::everyByteIsEncodedAlikeInTheCells()
{
    // What a URL path segment may hold unencoded besides letters and digits. The slash is not
    // among them, as it would end the segment.
    const QByteArrayView kept("-._~!$&'()*+,;=:@");
    const TableMarkup markup("48", "48", "/av/");
    for (int value = 0; value < 256; ++value) {
        // Where char is signed, bytes from 128 up turn negative; signed or not, they fall outside
        // the letter and digit ranges and are expected encoded.
        const char byte = char(value);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || kept.contains(byte);
        const QByteArray segment = encodePathSegment(QByteArrayView(&byte, 1));
        QCOMPARE(segment,
                 plain ? QByteArray(1, byte) : "%" + QByteArray(1, byte).toHex().toUpper());

        // The cells write names without this function: they must agree with it.
        const QByteArray name = "a" + QByteArray(1, byte);
        qsizetype cursor = 0;
        const QByteArray table = tableText(markup, {shared::decodeFileName(name)}, cursor, 1, 1);
        // The ampersand shows why both calls are needed: encodePathSegment() leaves it,
        // escapeHtml() changes it, and the cell must hold the result of the two in that order.
        QVERIFY2(table.contains("src=\"/av/" + escapeHtml(encodePathSegment(name)) + "\""),
                 table.constData());
    }
}

void TestPageText::onePassPageEqualsFiveReplaceCalls_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no placeholder") << QByteArray("<p>#HEADER# ##Header## ###</p>");
    QTest::newRow("every one") << QByteArray("##HEADER####PAGES####PREV####NEXT####TABLE##");
    // The text put in for the inner ##HEADER## stands between ##HEAD and ER##, so the two halves
    // do not join into a new placeholder.
    QTest::newRow("header inside a header") << QByteArray("##HEAD##HEADER##ER##");
    // The two hashes in the middle go to PREV, which is replaced earlier; what is left, NEXT##,
    // stays in the page as plain text.
    QTest::newRow("prev and next share ##") << QByteArray("##PREV##NEXT##");
    QTest::newRow("next and prev share ##") << QByteArray("##NEXT##PREV##NEXT##");
    QTest::newRow("pages then table share ##") << QByteArray("##PAGES##TABLE##PAGES##");
    QTest::newRow("header shares with pages") << QByteArray("##HEADER##PAGES####HEADER##");
    QTest::newRow("hashes around") << QByteArray("####PAGES######TABLE####");
    QTest::newRow("odd hashes") << QByteArray("###HEADER###NEXT###");
    QTest::newRow("repeated") << QByteArray("##TABLE####TABLE####TABLE##");
    QTest::newRow("near misses") << QByteArray("##HEADE##HEADER#####PREV#");
    QTest::newRow("at both ends") << QByteArray("##NEXT##middle##NEXT##");
}

void TestPageText::onePassPageEqualsFiveReplaceCalls()
{
    QFETCH(QByteArray, templ);
    // A table that holds placeholders: it is put in last and never searched.
    const QByteArray table = "<table>##HEADER####TABLE##</table>";
    // A total of 12 brings in page numbers of two digits. With a total of 1, the first and the
    // last page are the same.
    for (const qint64 total : {1, 3, 12}) {
        for (const qint64 page : {qint64(1), total}) {
            const QByteArray expected = replacedPage(templ, page, total, table);
            QCOMPARE(fastPage(templ, page, total, table), expected);
        }
    }
}

// Random templates, names, sizes and shapes: every generated page equals the page built the
// plain way byte for byte, as does the one-pass page, and the measured sizes are theirs.
void TestPageText::measuredGalleryEqualsTheBuiltPages()
{
    // A fixed seed gives the same 300 rounds on each run, so a failure can be repeated.
    QRandomGenerator random(20261222);
    // Loose hashes and halves of placeholders stand beside whole ones, so joined pieces can also
    // form placeholders or share hashes: ##PREV## followed by NEXT## holds both names but only one
    // pair of hashes between them.
    const QList<QByteArray> pieces {HeaderPlaceholder,
                                    PagesPlaceholder,
                                    PrevPlaceholder,
                                    NextPlaceholder,
                                    TablePlaceholder,
                                    "#",
                                    "##",
                                    "HEADER",
                                    "NEXT##",
                                    "<p>",
                                    "\r\n",
                                    "x"};
    // Holds HTML characters, a percent sign, a slash and bytes that are no UTF-8 on their own.
    // Encoding makes such names longer, so a size worked out from the raw bytes would come out
    // wrong.
    const QByteArray nameBytes = "ab&<>\"' %#/\x80\xe9\xff-.~";
    for (int round = 0; round < 300; ++round) {
        QByteArray templ;
        for (int i = int(random.bounded(12)); i > 0; --i)
            templ += pieces.at(random.bounded(int(pieces.size())));
        shared::PictureList names;
        for (int i = int(random.bounded(40)); i > 0; --i) {
            QByteArray name;
            for (int j = int(random.bounded(1, 8)); j > 0; --j)
                name += nameBytes.at(random.bounded(int(nameBytes.size())));
            names.append(shared::decodeFileName(name));
        }
        const int rows = int(random.bounded(1, 4));
        const int columns = int(random.bounded(1, 4));
        const qint64 perPage = qint64(rows) * columns;
        // Rounded up, and at least 1: 13 pictures at 6 a page give (13 + 5) / 6 = 3 pages. An
        // empty list would give 0, but an empty gallery still has one page.
        const qint64 total = std::max<qint64>(1, (names.size() + perPage - 1) / perPage);
        const TableMarkup markup(QString::number(random.bounded(200)), "&\"", "/a b/");
        const PageTemplate parsed(templ);
        const PageGenerator generator(parsed, markup, names, rows, columns, total);
        const QList<QByteArray> generated = generatedPages(generator);
        QCOMPARE(generated.size(), total);

        qint64 bytes = 0;
        qint64 largest = 0;
        qint64 largestNumber = 0;
        qsizetype cursor = 0;
        for (qint64 page = 1; page <= total; ++page) {
            const QByteArray pictures = tableText(markup, names, cursor, rows, columns);
            const QByteArray expected = replacedPage(templ, page, total, pictures);
            QCOMPARE(fastPage(templ, page, total, pictures), expected);
            // A generated page ends with a line end that the plainly built one lacks, hence the 2
            // bytes added to each size below.
            QCOMPARE(generated.at(page - 1), expected + "\r\n");
            bytes += expected.size() + 2;
            // Strictly greater: of pages equal in size the first keeps its number, and
            // measureGallery() must choose the same one.
            if (expected.size() + 2 > largest) {
                largest = expected.size() + 2;
                largestNumber = page;
            }
        }
        const GallerySize measured = measureGallery(generator);
        QCOMPARE(measured.totalBytes, bytes);
        // Without a second argument nothing is rounded up, so the disk bytes equal the bytes
        // themselves.
        QCOMPARE(measured.diskBytes, bytes);
        QCOMPARE(measured.largestPage, largest);
        QCOMPARE(measured.largestPageNumber, largestNumber);
    }
}

void TestPageText::measuringStopsAfterThePageOverTheLimit()
{
    // Every page over 1 GiB, the second larger still: the first is the one told about.
    const PageTemplate parsed(QByteArray("##TABLE##").repeated(300000));
    const TableMarkup markup("48", "48", "/av/");
    // A name stands twice in its cell, in src and in alt. 1800 letters thus make 3600 bytes a
    // table and, times 300000, 1,080,000,000 bytes for page 1: more than 1 GiB (1,073,741,824)
    // before the markup around the names is counted.
    const shared::PictureList names {QString(1800, QLatin1Char('a')),
                                     QString(2000, QLatin1Char('b'))};
    const PageGenerator generator(parsed, markup, names, 1, 1, 2);
    qsizetype cursor = 0;
    // Worked out from a single table, since the template is nothing but 300000 placeholders; the 2
    // is the line end.
    const qint64 first = 300000 * tableText(markup, names, cursor, 1, 1).size() + 2;
    QVERIFY(first > shared::MaxPageBytes);

    const GallerySize measured = measureGallery(generator, 4096);
    // Page 2 is larger, so a measurement that went on would give 2 here and add that page's bytes
    // to the totals.
    QCOMPARE(measured.largestPageNumber, qint64(1));
    QCOMPARE(measured.largestPage, first);
    QCOMPARE(measured.totalBytes, first);
    // Rounded up to whole units of 4096: 4096 bytes would stay 4096, 4097 would become 8192.
    QCOMPARE(measured.diskBytes, (first + 4095) / 4096 * 4096);
}

void TestPageText::pageFileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("isPage");
    QTest::newRow("first") << "page1.html" << true;
    QTest::newRow("large") << "page1200.html" << true;
    QTest::newRow("zero") << "page0.html" << false;
    // Converting the part after page to a number would not be enough to reject this row or the one
    // with a sign, as 01 and -1 both convert. A page number has one spelling only.
    QTest::newRow("leading zero") << "page01.html" << false;
    QTest::newRow("no number") << "page.html" << false;
    QTest::newRow("other name") << "notes.txt" << false;
    QTest::newRow("letter case") << "Page1.html" << false;
    QTest::newRow("sign") << "page-1.html" << false;
}

void TestPageText::pageFileNames()
{
    QFETCH(QString, name);
    QFETCH(bool, isPage);
    QCOMPARE(shared::isPageFileName(name), isPage);
}

QTEST_GUILESS_MAIN(TestPageText)
#include "tst_pagetext.moc"

/*
 * Runs gallery::Replace over byte strings and compares the outcome with exact expected bytes. The
 * table in replacesAsDescribed_data feeds replacesAsDescribed, which checks both the returned
 * value and the caller's own buffer, since the function changes its first argument and returns the
 * result as well. Three separate tests cover a copy that shares the caller's data, an empty
 * search, and bytes that are not text.
 */
#include "Replace.h"

#include <QTest>

class TestReplace : public QObject
{
    Q_OBJECT

private slots:
    void replacesAsDescribed_data();
    void replacesAsDescribed();
    void changesTheCallersTextInPlace();
    void emptySearchChangesNothing();
    void keepsEveryByte();
};

void TestReplace::replacesAsDescribed_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("search");
    QTest::addColumn<QByteArray>("replacement");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("no occurrence") << QByteArray("<p>hello</p>") << QByteArray("##HEADER##")
                                   << QByteArray("x") << QByteArray("<p>hello</p>");
    QTest::newRow("empty text") << QByteArray() << QByteArray("##") << QByteArray("x")
                                << QByteArray();
    QTest::newRow("search longer than text")
        << QByteArray("##") << QByteArray("##HEADER##") << QByteArray("x") << QByteArray("##");
    QTest::newRow("at start and at end")
        << QByteArray("##NEXT##mid##NEXT##") << QByteArray("##NEXT##") << QByteArray("page2.html")
        << QByteArray("page2.htmlmidpage2.html");
    QTest::newRow("twice in a row") << QByteArray("a##NEXT####NEXT##b") << QByteArray("##NEXT##")
                                    << QByteArray("N") << QByteArray("aNNb");
    // Matches are taken from the left and do not overlap: "aa" is found at 0 and at 2, so four
    // letters give two replacements.
    QTest::newRow("overlap, four")
        << QByteArray("aaaa") << QByteArray("aa") << QByteArray("b") << QByteArray("bb");
    // The match at 0 uses up two letters and the third stays, so the result is "ba" and not "ab".
    QTest::newRow("overlap, three")
        << QByteArray("aaa") << QByteArray("aa") << QByteArray("b") << QByteArray("ba");
    QTest::newRow("replacement holds the search") << QByteArray("x##y##") << QByteArray("##")
                                                  << QByteArray("<##>") << QByteArray("x<##>y<##>");
    // The first "##" becomes "#", which then stands before the leftover "#". That new pair must
    // stay, as the search goes on behind what was inserted.
    QTest::newRow("join is not searched")
        << QByteArray("x###") << QByteArray("##") << QByteArray("#") << QByteArray("x##");
    QTest::newRow("remove, even run")
        << QByteArray("a####b") << QByteArray("##") << QByteArray() << QByteArray("ab");
    QTest::newRow("remove, odd run")
        << QByteArray("a###b") << QByteArray("##") << QByteArray() << QByteArray("a#b");
    QTest::newRow("letter case counts")
        << QByteArray("<h1>##header##</h1>") << QByteArray("##HEADER##")
        << QByteArray("Page 1 of 1") << QByteArray("<h1>##header##</h1>");
    QTest::newRow("whole text is the search") << QByteArray("##TABLE##") << QByteArray("##TABLE##")
                                              << QByteArray("<table>") << QByteArray("<table>");
}

void TestReplace::replacesAsDescribed()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, search);
    QFETCH(QByteArray, replacement);
    QFETCH(QByteArray, expected);

    const QByteArray result = gallery::Replace(text, search, replacement);
    QCOMPARE(result, expected);
    QCOMPARE(text, expected);
}

void TestReplace::changesTheCallersTextInPlace()
{
    QByteArray page("<h1>##HEADER##</h1>##TABLE##");
    // QByteArray shares its data between copies until one is written to, so a replacement made
    // through a raw pointer without detaching would show here.
    const QByteArray shared = page; // an earlier copy must not change with it
    gallery::Replace(page, "##TABLE##", "<table></table>");
    QCOMPARE(page, QByteArray("<h1>##HEADER##</h1><table></table>"));
    QCOMPARE(shared, QByteArray("<h1>##HEADER##</h1>##TABLE##"));
}

void TestReplace::emptySearchChangesNothing()
{
    QByteArray text("abc");
    QCOMPARE(gallery::Replace(text, QByteArray(), "x"), QByteArray("abc"));
    QCOMPARE(text, QByteArray("abc"));
}

void TestReplace::keepsEveryByte()
{
    // The lengths count the literal's closing NUL: 10 bytes written out plus 1 make 11. Two
    // replacements of two bytes by one leave 9.
    QByteArray text("\x00\xff\r\n##\t\x80##", 11);
    const QByteArray expected("\x00\xff\r\n\xe9\t\x80\xe9", 9);
    QCOMPARE(gallery::Replace(text, "##", "\xe9"), expected);
}

QTEST_GUILESS_MAIN(TestReplace)
#include "tst_replace.moc"

/*
 * Checks which files of a folder count as pictures, how their names are sorted, and the page count
 * and text helpers that go with them. The order is tested from several sides: sortNaturally()
 * sends names through subFoldersIn(), and its result is held against fixed tables, against
 * referenceCompare() on generated names, and against what listPictures() gives for real files in
 * temporary folders. Names are raw bytes on disk and decoded strings in most comparisons, so
 * decoding and encoding must give the same bytes back. A slot ending in _data fills a table, and
 * Qt Test runs the slot it is named after once for each row.
 */
#include "setup/PageCount.h"
#include "setup/PictureFolder.h"

#include "shared/FileNames.h"

#include "PictureListing.h"
#include "TestHost.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace setup;

namespace {

// Lets the test tables spell names as raw bytes, so that a row can hold a name that is not valid
// UTF-8 and still be compared as decoded strings.
QStringList bytesNames(const QByteArrayList &names)
{
    QStringList decoded;
    for (const QByteArray &name : names)
        decoded.append(shared::decodeFileName(name));
    return decoded;
}

// Every name of the list, decoded.
QStringList namesOf(const shared::PictureList &list)
{
    QStringList names;
    for (qsizetype i = 0; i < list.size(); ++i)
        names.append(list.name(i));
    return names;
}

// Names in the order the program lists them: as the folders of one listing, through
// subFoldersIn(). Each goes behind an "x", which changes no order but keeps a name that
// begins with "." from being hidden; a name that is not ASCII beside them has the listing
// sorted on the full form of the order, which a listing of ASCII names shortens.
void sortNaturally(QStringList &names)
{
    host::FolderListing listing;
    for (const QString &name : std::as_const(names))
        listing.add("x" + shared::encodeFileName(name), true, false);
    listing.add("\xff", true, false);
    names.clear();
    // The extra "\xff" folder comes back in this list too. It does not begin with "x", so the test
    // below leaves it out, and the caller gets back just the names it passed in.
    for (const QString &folder : subFoldersIn(listing)) {
        if (folder.startsWith(u'x'))
            names.append(folder.sliced(1));
    }
}

// Asks the real sort about two names by sorting a list of just those two. It is strict: a name is
// not less than itself.
bool naturalLess(const QString &a, const QString &b)
{
    // The pair starts in the wrong order for a yes, so finding a in front afterwards shows that
    // the sort moved it there and did not merely leave a tie alone.
    QStringList pair {b, a};
    sortNaturally(pair);
    // For two equal names the first entry equals a whatever the sort does, so the bytes are
    // compared to make the answer false.
    return shared::encodeFileName(a) != shared::encodeFileName(b) && pair.first() == a;
}

// Natural order as first written, one pair at a time: the sort must agree with it.
int referenceCompare(const QString &x, const QString &y)
{
    const QString a = x.toCaseFolded();
    const QString b = y.toCaseFolded();
    auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // A lone unit U+DC80..U+DCFF stands for a byte; the second half of a pair is a character.
    auto key = [](const QString &s, qsizetype i) -> char32_t {
        const char16_t c = s[i].unicode();
        const bool paired = i > 0 && QChar::isHighSurrogate(s[i - 1].unicode());
        // Adding 0x10000 lifts a lone byte unit above every UTF-16 unit: 0xDC80 becomes 0x1DC80.
        // The paired test keeps real characters out of this. U+10080 is D800 DC80 and U+10100 is
        // D800 DD00; if the DC80 of the first were lifted too, it would sort after the second.
        return c >= 0xDC80 && c <= 0xDCFF && !paired ? 0x10000 + c : c;
    };
    qsizetype ia = 0;
    qsizetype ib = 0;
    while (ia < a.size() && ib < b.size()) {
        if (digit(a[ia]) && digit(b[ib])) {
            // Leading zeros do not count towards the value. A run of zeros alone shrinks to
            // nothing, so "0" and "00" tie here and both come before "1".
            while (ia < a.size() && a[ia] == u'0')
                ++ia;
            while (ib < b.size() && b[ib] == u'0')
                ++ib;
            qsizetype ea = ia;
            qsizetype eb = ib;
            while (ea < a.size() && digit(a[ea]))
                ++ea;
            while (eb < b.size() && digit(b[eb]))
                ++eb;
            // With the zeros gone, the run with more digits is the larger number: 10 has two
            // digits and 9 has one. No run is turned into an integer, so its length cannot
            // overflow anything.
            if (ea - ia != eb - ib)
                return ea - ia < eb - ib ? -1 : 1;
            for (; ia < ea; ++ia, ++ib) {
                if (a[ia] != b[ib])
                    return a[ia] < b[ib] ? -1 : 1;
            }
            // Both positions are now past their runs and may be at the end of a name, so the loop
            // condition has to be checked again before the next character is read.
            continue;
        }
        if (a[ia] != b[ib])
            return key(a, ia) < key(b, ib) ? -1 : 1;
        ++ia;
        ++ib;
    }
    // The loop ends when at least one name is used up, so at most one has characters left. That
    // one is the longer and goes second.
    if (ia < a.size() || ib < b.size())
        return ia < a.size() ? 1 : -1;
    // Folding made "A.gif" and "a.gif" equal, so the unfolded names decide: "A" is 0x41 and "a" is
    // 0x61, which puts A.gif first. The result is 0 only when the bytes are identical.
    const QByteArray bytesX = shared::encodeFileName(x);
    const QByteArray bytesY = shared::encodeFileName(y);
    return bytesX < bytesY ? -1 : bytesX == bytesY ? 0 : 1;
}

// Names built from the pieces that natural order treats apart: letters in both cases,
// digit runs with and without leading zeros, a character past U+FFFF, bytes that are not
// UTF-8, and long shared beginnings.
QStringList trickyNames(quint32 seed, int count)
{
    const QByteArrayList pieces {"a",
                                 "A",
                                 "b",
                                 "0",
                                 "00",
                                 "1",
                                 "7",
                                 "10",
                                 "09",
                                 "999999999999",
                                 "picture",
                                 "IMG_",
                                 ".",
                                 "_",
                                 "\xc3\xa9",
                                 "\xc3\x89",
                                 "\xe9",
                                 "\xff",
                                 "\x80",
                                 "\xf0\x9f\x98\x80",
                                 "\xef\xbf\xbd",
                                 "z"};
    // A fixed seed gives the same names on each run, so a failure can be repeated.
    QRandomGenerator random(seed);
    QSet<QByteArray> seen;
    QStringList names;
    while (names.size() < count) {
        QByteArray name = random.bounded(2) ? QByteArray("picture") : QByteArray();
        // The upper bound is not included, so a name gets one to five pieces, behind "picture" in
        // about half the cases.
        const int length = random.bounded(1, 6);
        for (int i = 0; i < length; ++i)
            name += pieces.at(random.bounded(int(pieces.size())));
        // Different pieces can build the same name: "0" twice and "00" once are both "00". Repeats
        // are dropped because the test that uses these names demands a strict order, which two
        // equal names would fail. The loop goes on until count different names exist.
        if (!seen.contains(name)) {
            seen.insert(name);
            names.append(shared::decodeFileName(name));
        }
    }
    return names;
}

} // namespace

class TestPictureFolder : public QObject
{
    Q_OBJECT

private slots:
    void picturesAreVisibleGifFiles_data();
    void picturesAreVisibleGifFiles();
    void naturalOrder_data();
    void naturalOrder();
    void sortAgreesWithPairwiseOrder();
    void listsOnlyPictureFilesInNaturalOrder();
    void listsNamesByTheirBytes();
    void listingAgreesWithSortedNames_data();
    void listingAgreesWithSortedNames();
    void countIsNotLimitedTo16Bits();
    void unreadableFolderGivesTheReason();
    void pagesRequired_data();
    void pagesRequired();
    void storedListPosition_data();
    void storedListPosition();
    void addsTheSeparatorOnlyWhenMissing();

private:
    TestHost m_host;
};

void TestPictureFolder::picturesAreVisibleGifFiles_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("picture");
    QTest::newRow("lower case") << QByteArray("a.gif") << true;
    QTest::newRow("upper case") << QByteArray("A.GIF") << true;
    QTest::newRow("mixed case") << QByteArray("a.GiF") << true;
    // The whole name begins with a dot, so it is a hidden name and not a picture with an empty
    // base name.
    QTest::newRow("only the extension") << QByteArray(".gif") << false;
    QTest::newRow("hidden") << QByteArray(".a.gif") << false;
    QTest::newRow("png") << QByteArray("a.png") << false;
    QTest::newRow("gif in the middle") << QByteArray("a.gif.txt") << false;
    QTest::newRow("no dot") << QByteArray("agif") << false;
    QTest::newRow("gifs") << QByteArray("a.gifs") << false;
    // Letter case is folded in the extension alone: not in the dot, not into other bytes.
    QTest::newRow("dot with case folded") << QByteArray("a\x0egif") << false;
    // These two rows catch a careless way of ignoring case. Setting bit 0x20 in 0x0e gives 0x2e,
    // the dot, and clearing the top bit of 0xe7 gives 0x67, the letter g, so a mask laid over the
    // whole extension would accept both names.
    QTest::newRow("letter with high bit") << QByteArray("a.\xe7if") << false;
    QTest::newRow("one letter and the extension") << QByteArray("x.Gif") << true;
}

void TestPictureFolder::picturesAreVisibleGifFiles()
{
    QFETCH(QByteArray, name);
    QFETCH(bool, picture);
    host::FolderListing listing;
    // The flags mark the entry as a file here, where sortNaturally() marks its entries as folders.
    // With a single entry, the size of the result is 1 or 0 and answers yes or no.
    listing.add(name, false, true);
    QCOMPARE(picturesIn(listing).size() == 1, picture);
}

// Each row gives names and the order expected of them. naturalOrder() also checks the neighbours
// of the expected list for strict order, so a row must not contain the same name twice.
void TestPictureFolder::naturalOrder_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("numbers by value") << QStringList {"avatar10.gif", "avatar2.gif", "avatar1.gif"}
                                      << QStringList {"avatar1.gif", "avatar2.gif", "avatar10.gif"};
    QTest::newRow("case ignored") << QStringList {"b.gif", "A.gif", "a.gif", "C.gif"}
                                  << QStringList {"A.gif", "a.gif", "b.gif", "C.gif"};
    QTest::newRow("leading zeros") << QStringList {"x010.gif", "x9.gif", "x09.gif"}
                                   << QStringList {"x09.gif", "x9.gif", "x010.gif"};
    QTest::newRow("long digit runs")
        << QStringList {"n99999999999999999999.gif", "n100000000000000000000.gif"}
        << QStringList {"n99999999999999999999.gif", "n100000000000000000000.gif"};
    QTest::newRow("prefix first") << QStringList {"ab.gif", "a.gif"}
                                  << QStringList {"a.gif", "ab.gif"};
    // Both accented names fold to the same text and their first letter, U+00E9, is above "z", so
    // z.gif leads. Between the two the bytes decide: 0x89 is below 0xa9.
    QTest::newRow("non-ASCII folded")
        << QStringList {QString::fromUtf8("\xc3\x89t\xc3\xa9.gif"),
                        QString::fromUtf8("\xc3\xa9t\xc3\xa9.gif"), "z.gif"}
        << QStringList {"z.gif", QString::fromUtf8("\xc3\x89t\xc3\xa9.gif"),
                        QString::fromUtf8("\xc3\xa9t\xc3\xa9.gif")};
    // A byte that is not UTF-8 sorts after every character, and such bytes by their value.
    QTest::newRow("undecodable bytes by value") << bytesNames({"\xff.gif", "\xfe.gif", "\x80.gif"})
                                                << bytesNames({"\x80.gif", "\xfe.gif", "\xff.gif"});
    // Characters are ordered by their UTF-16 units, so the one past U+FFFF, which starts with
    // 0xD83D, comes before U+FFFD although its code point is larger. The lone byte 0xe9 follows
    // them all.
    QTest::newRow("undecodable bytes after every character")
        << bytesNames({"a\xe9.gif", "a\xef\xbf\xbd.gif", "a\xf0\x9f\x98\x80.gif", "a\xc3\xa9.gif",
                       "az.gif"})
        << bytesNames({"az.gif", "a\xc3\xa9.gif", "a\xf0\x9f\x98\x80.gif", "a\xef\xbf\xbd.gif",
                       "a\xe9.gif"});
    QTest::newRow("characters past U+FFFF in their order")
        << QStringList {QString::fromUcs4(U"\U00010100.gif"), QString::fromUcs4(U"\U00010080.gif")}
        << QStringList {QString::fromUcs4(U"\U00010080.gif"), QString::fromUcs4(U"\U00010100.gif")};
    QTest::newRow("shorter name first")
        << bytesNames({"a\xff.gif", "a.gif"}) << bytesNames({"a.gif", "a\xff.gif"});
    QTest::newRow("case still ignored beside bytes")
        << bytesNames({"b\xe9.gif", "B\xe9.gif", "a\xe9.gif", "c.gif"})
        << bytesNames({"a\xe9.gif", "B\xe9.gif", "b\xe9.gif", "c.gif"});
    // The literals are split because a hex escape takes in every hex digit after it: written in
    // one piece, "\xe9" and "10" would be read as a single number.
    QTest::newRow("numbers beside bytes") << bytesNames({"\xe9"
                                                         "10.gif",
                                                         "\xe9"
                                                         "9.gif"})
                                          << bytesNames({"\xe9"
                                                         "9.gif",
                                                         "\xe9"
                                                         "10.gif"});
}

void TestPictureFolder::naturalOrder()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, sorted);
    sortNaturally(names);
    QCOMPARE(names, sorted);
    // Sorting the neighbours again as pairs, both ways round, shows that their order does not
    // depend on which other names are in the listing.
    for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
        QVERIFY(naturalLess(sorted.at(i), sorted.at(i + 1)));
        QVERIFY(!naturalLess(sorted.at(i + 1), sorted.at(i)));
    }
}

void TestPictureFolder::sortAgreesWithPairwiseOrder()
{
    for (const int count : {0, 1, 2, 3, 50, 3000}) {
        const QStringList names = trickyNames(quint32(count), count);
        QStringList sorted = names;
        sortNaturally(sorted);
        // Compares contents only. A set would hide a name that came back twice, but the check
        // below fails on equal neighbours, so together they show that no name was lost, added or
        // repeated.
        QCOMPARE(QSet<QString>(sorted.begin(), sorted.end()),
                 QSet<QString>(names.begin(), names.end()));
        for (qsizetype i = 0; i + 1 < sorted.size(); ++i) {
            if (referenceCompare(sorted.at(i), sorted.at(i + 1)) >= 0)
                QFAIL(qPrintable(QStringLiteral("out of order: %1 before %2")
                                     .arg(shared::displayFileName(sorted.at(i)),
                                          shared::displayFileName(sorted.at(i + 1)))));
            QVERIFY(naturalLess(sorted.at(i), sorted.at(i + 1)));
        }
    }
    // Every name beginning alike, and some of them ending where the others go on.
    QStringList alike {"picture", "picture1", "picture01", "picture1.gif", "picture", "picturea"};
    // "picture" is in the list twice and the expected order has it once, so the repeat must go
    // before sorting.
    alike.removeDuplicates();
    sortNaturally(alike);
    QCOMPARE(alike, (QStringList {"picture", "picture01", "picture1", "picture1.gif", "picturea"}));
}

void TestPictureFolder::listsOnlyPictureFilesInNaturalOrder()
{
    QTemporaryDir dir;
    for (const char *name : {"b10.gif", "b9.GIF", "a.gif", ".hidden.gif", "notes.txt", "c.png"}) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(dir.path()).mkdir("folder.gif"));
    // QFile::link() takes the target first. Of the three links only this one leads to a file, and
    // it is the only one listed: broken.gif points at nothing and dirlink.gif at a folder, and a
    // .gif name is not enough for either.
    QVERIFY(QFile::link(dir.filePath("a.gif"), dir.filePath("link.gif")));
    QVERIFY(QFile::link(dir.filePath("missing"), dir.filePath("broken.gif")));
    QVERIFY(QFile::link(dir.filePath("folder.gif"), dir.filePath("dirlink.gif")));

    const PictureListing listing = listPictures(m_host, dir.path());
    QVERIFY(listing.ok());
    QCOMPARE(namesOf(listing.names), (QStringList {"a.gif", "b9.GIF", "b10.gif", "link.gif"}));
    QCOMPARE(listPictures(m_host, dir.path() + "/").names, listing.names);
}

void TestPictureFolder::listsNamesByTheirBytes()
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + "/";
    // Deletes the odd names by their raw bytes. As it is declared after dir, it runs before dir is
    // destroyed, and it also runs when a failed QVERIFY leaves the function early.
    auto removeAll = qScopeGuard([&] { rawnames::removeTree(QFile::encodeName(dir.path())); });
    for (const QByteArray name :
         {"\xff.gif", "\xfe.gif", "lat\xe9.gif", "lat\xc3\xa9.gif", "x\xe9.png", ".\xe9.gif"})
        QVERIFY(rawnames::makeFile(base + name));
    QVERIFY(rawnames::makeFolder(base + "d\xe9.gif"));
    // The target is relative, so it is looked up in the folder that holds the link and finds the
    // file made above. The link is therefore listed like a file, while the folder d\xe9.gif is
    // not.
    QVERIFY(::symlink("\xff.gif", base + "l\xe9.gif") == 0);

    const PictureListing listing = listPictures(m_host, shared::decodeFileName(base));
    QVERIFY(listing.ok());
    QByteArrayList names;
    for (qsizetype i = 0; i < listing.names.size(); ++i) {
        names.append(listing.names.rawName(i).toByteArray());
        // The decoded name must turn back into the exact bytes on disk, or a file listed under it
        // could not be opened again.
        QCOMPARE(shared::encodeFileName(listing.names.name(i)), names.last());
    }
    QCOMPARE(
        names,
        (QByteArrayList {"lat\xc3\xa9.gif", "lat\xe9.gif", "l\xe9.gif", "\xfe.gif", "\xff.gif"}));
}

// A folder of ASCII names only is sorted on a shorter form of the same order: it must give
// what the full form gives, for the same names with or without one name that is not ASCII.
void TestPictureFolder::listingAgreesWithSortedNames_data()
{
    QTest::addColumn<QByteArrayList>("names");
    // The names sit where a shortened order could go wrong: ties in value and in letter case, a
    // long digit run, and the space and "~" at the two ends of printable ASCII. The underscore,
    // 0x5f, lies between the capitals and the small letters, so pic_1_2 comes before picture only
    // if letters are folded to small ones.
    const QByteArrayList ascii {"Picture10.gif",
                                "picture9.gif",
                                "picture09.gif",
                                "PICTURE9.gif",
                                "picture.gif",
                                "picture0.gif",
                                "pic_1_2.gif",
                                "pic_1_10.gif",
                                "p~.gif",
                                "p .gif",
                                "p99999999999999999999.gif"};
    QTest::newRow("ASCII only") << ascii;
    QTest::newRow("with a UTF-8 name") << (ascii + QByteArrayList {"picture\xc3\xa9.gif"});
    QTest::newRow("with an undecodable byte") << (ascii + QByteArrayList {"picture\xff.gif"});
}

void TestPictureFolder::listingAgreesWithSortedNames()
{
    QFETCH(QByteArrayList, names);
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + "/";
    auto removeAll = qScopeGuard([&] { rawnames::removeTree(QFile::encodeName(dir.path())); });
    QStringList sorted;
    for (const QByteArray &name : std::as_const(names)) {
        // picture9.gif and PICTURE9.gif must become two files, so the temporary folder has to be
        // on a file system that tells letter case apart.
        QVERIFY(rawnames::makeFile(base + name));
        sorted.append(shared::decodeFileName(name));
    }
    sortNaturally(sorted);
    const PictureListing listing = listPictures(m_host, shared::decodeFileName(base));
    QVERIFY(listing.ok());
    QCOMPARE(namesOf(listing.names), sorted);
}

void TestPictureFolder::countIsNotLimitedTo16Bits()
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path()) + "/p";
    // 40000 is above 32767, the largest signed 16-bit number. Each file is closed at once, since
    // keeping them all open could run into the limit on open files.
    for (int i = 0; i < 40000; ++i) {
        const QByteArray name = base + QByteArray::number(i) + ".gif";
        const int fd = ::creat(name.constData(), 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
    }
    const PictureListing listing = listPictures(m_host, dir.path());
    QCOMPARE(listing.names.size(), qsizetype(40000));
    QCOMPARE(listing.names.name(0), QString("p0.gif"));
    // In plain byte order p9999.gif would be last, so this line checks the sorting of a large
    // folder as well as its size.
    QCOMPARE(listing.names.name(39999), QString("p39999.gif"));
    QCOMPARE(totalPicturesText(listing.names.size()), QString("Total number of pictures : 40000"));
}

void TestPictureFolder::unreadableFolderGivesTheReason()
{
    QTemporaryDir dir;
    const PictureListing listing = listPictures(m_host, dir.filePath("removed"));
    QVERIFY(!listing.ok());
    // The path was never created, so the error has to be the text for ENOENT, and the list of
    // names stays empty.
    QCOMPARE(listing.error, reasonOf(ENOENT));
    QVERIFY(listing.names.isEmpty());
}

// Pages are pictures divided by rows times columns, rounded up: 26 pictures at 25 a page need 2.
// No pictures still need 1 page. The results are written as qint64 because Qt Test requires a
// value to have the type of its column.
void TestPictureFolder::pagesRequired_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<qint64>("pages");
    QTest::newRow("25 at 5x5") << 25 << 5 << 5 << qint64(1);
    QTest::newRow("26 at 5x5") << 26 << 5 << 5 << qint64(2);
    QTest::newRow("50 at 5x5") << 50 << 5 << 5 << qint64(2);
    QTest::newRow("51 at 5x5") << 51 << 5 << 5 << qint64(3);
    QTest::newRow("7 at 1x1") << 7 << 1 << 1 << qint64(7);
    QTest::newRow("100 at 10x10") << 100 << 10 << 10 << qint64(1);
    QTest::newRow("101 at 10x10") << 101 << 10 << 10 << qint64(2);
    QTest::newRow("none") << 0 << 5 << 5 << qint64(1);
    QTest::newRow("40000 at 1x1") << 40000 << 1 << 1 << qint64(40000);
}

void TestPictureFolder::pagesRequired()
{
    QFETCH(int, pictures);
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(qint64, pages);
    // The qualifier is needed: inside this class the plain name means the test slot, which hides
    // the function under test. The same holds for storedListPosition() below.
    QCOMPARE(setup::pagesRequired(pictures, rows, columns), pages);
}

// A stored text counts only if it consists of digits and its value is 0 to 9; the other rows fall
// back to position 4. The forty zeros before the 7 show that the value matters and not the length.
void TestPictureFolder::storedListPosition_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("position");
    QTest::newRow("0") << "0" << 0;
    QTest::newRow("9") << "9" << 9;
    QTest::newRow("leading zero") << "07" << 7;
    QTest::newRow("many leading zeros") << QString(40, u'0') + "7" << 7;
    QTest::newRow("empty") << "" << 4;
    QTest::newRow("10 names no entry") << "10" << 4;
    QTest::newRow("negative") << "-1" << 4;
    QTest::newRow("word") << "five" << 4;
    QTest::newRow("space") << " 3" << 4;
    QTest::newRow("fraction") << "3.0" << 4;
}

void TestPictureFolder::storedListPosition()
{
    QFETCH(QString, stored);
    QFETCH(int, position);
    QCOMPARE(setup::storedListPosition(stored), position);
}

void TestPictureFolder::addsTheSeparatorOnlyWhenMissing()
{
    QCOMPARE(withTrailingSeparator("/pics"), QString("/pics/"));
    QCOMPARE(withTrailingSeparator("/pics/"), QString("/pics/"));
    // The root folder is its own separator and must not become "//".
    QCOMPARE(withTrailingSeparator("/"), QString("/"));
}

// The tests need no window, so this main creates no GUI application and runs without a display.
// The moc file is included below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestPictureFolder)
#include "tst_picturefolder.moc"

/*
 * Checks that file names survive the way from bytes to QString and back, and that the home folder
 * is found without losing bytes. Each row of the first table is decoded once, and the result is
 * then both encoded again and turned into its display form. Bytes that are not strict UTF-8 must
 * come back unchanged and are shown as "\xNN". The home folder rows change the HOME variable of
 * the whole process, so that test puts the earlier value back however it ends.
 */
#include "shared/FileNames.h"

#include <QScopeGuard>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

class TestFileNames : public QObject
{
    Q_OBJECT

private slots:
    void bytesComeBackUnchanged_data();
    void bytesComeBackUnchanged();
    void undecodableNamesStayApart();
    void loneSurrogatesBecomeReplacementCharacters();
    void homeFolderKeepsTheBytesOfHome_data();
    void homeFolderKeepsTheBytesOfHome();
};

// The rows stand on both sides of each limit of valid UTF-8: the shortest forms, the surrogates
// and the highest code point. An undecodable sequence is shown byte by byte, so a four-byte
// sequence gives four escapes.
void TestFileNames::bytesComeBackUnchanged_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");

    QTest::newRow("ascii") << QByteArray("a1.gif") << QStringLiteral("a1.gif");
    QTest::newRow("utf-8") << QByteArray("caf\xc3\xa9.gif") << QStringLiteral("caf\u00e9.gif");
    QTest::newRow("four-byte utf-8")
        << QByteArray("\xf0\x9f\x98\x80.gif") << QStringLiteral("\U0001F600.gif");
    QTest::newRow("latin-1") << QByteArray("lat\xe9.gif") << QStringLiteral("lat\\xE9.gif");
    QTest::newRow("lone ff") << QByteArray("\xff.gif") << QStringLiteral("\\xFF.gif");
    QTest::newRow("cut-off sequence") << QByteArray("a\xe2\x82") << QStringLiteral("a\\xE2\\x82");
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << QStringLiteral("\\xC0\\xAF");
    // These bytes would decode to U+DC80, a lone low surrogate, which UTF-8 does not allow.
    QTest::newRow("utf-8 of a surrogate")
        << QByteArray("\xed\xb2\x80") << QStringLiteral("\\xED\\xB2\\x80");
    // F4 90 80 80 works out to 0x110000, one past the highest code point; the row for F4 8F BF BF
    // is the last valid one.
    QTest::newRow("past U+10FFFF")
        << QByteArray("\xf4\x90\x80\x80") << QStringLiteral("\\xF4\\x90\\x80\\x80");
    // Overlong forms would turn into "/", "." or NUL if they were decoded: they stay bytes.
    QTest::newRow("overlong 3-byte slash") << QByteArray("a\xe0\x80\xaf"
                                                         "b")
                                           << QStringLiteral("a\\xE0\\x80\\xAFb");
    QTest::newRow("overlong 4-byte slash")
        << QByteArray("\xf0\x80\x80\xaf") << QStringLiteral("\\xF0\\x80\\x80\\xAF");
    QTest::newRow("overlong 3-byte dot") << QByteArray("\xe0\x80\xae\xe0\x80\xae")
                                         << QStringLiteral("\\xE0\\x80\\xAE\\xE0\\x80\\xAE");
    QTest::newRow("overlong NUL") << QByteArray("\xc0\x80") << QStringLiteral("\\xC0\\x80");
    // E0 9F BF works out to U+07FF, which fits in two bytes. E0 A0 80, tested below, is the first
    // valid three-byte form.
    QTest::newRow("overlong U+07FF")
        << QByteArray("\xe0\x9f\xbf") << QStringLiteral("\\xE0\\x9F\\xBF");
    QTest::newRow("overlong U+FFFF")
        << QByteArray("\xf0\x8f\xbf\xbf") << QStringLiteral("\\xF0\\x8F\\xBF\\xBF");
    QTest::newRow("shortest U+0800") << QByteArray("\xe0\xa0\x80") << QStringLiteral("\u0800");
    QTest::newRow("shortest U+10000")
        << QByteArray("\xf0\x90\x80\x80") << QStringLiteral("\U00010000");
    QTest::newRow("U+10FFFF") << QByteArray("\xf4\x8f\xbf\xbf") << QStringLiteral("\U0010FFFF");
    // A surrogate's UTF-8 would otherwise be taken for one of the units that stand for bytes.
    QTest::newRow("utf-8 of a high surrogate")
        << QByteArray("\xed\xa0\x80") << QStringLiteral("\\xED\\xA0\\x80");
    QTest::newRow("utf-8 of the unit for byte FF")
        << QByteArray("\xed\xb3\xbf") << QStringLiteral("\\xED\\xB3\\xBF");
    // The two sequences work out to D83D and DE00, the UTF-16 pair for U+1F600. That character is
    // valid only as the four bytes F0 9F 98 80.
    QTest::newRow("surrogate pair as two sequences")
        << QByteArray("\xed\xa0\xbd\xed\xb8\x80")
        << QStringLiteral("\\xED\\xA0\\xBD\\xED\\xB8\\x80");
    QTest::newRow("five-byte form")
        << QByteArray("\xf8\x88\x80\x80\x80") << QStringLiteral("\\xF8\\x88\\x80\\x80\\x80");
    // Decoding must resume right after a bad byte, so the valid pair C3 A9 still becomes one
    // character.
    QTest::newRow("valid after invalid")
        << QByteArray("\xff\xc3\xa9") << QStringLiteral("\\xFF\u00e9");
    QTest::newRow("empty") << QByteArray() << QString();
}

// The round trip and the display form are compared separately, because escaping is for the eye and
// the name itself must hold the original bytes.
void TestFileNames::bytesComeBackUnchanged()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = shared::decodeFileName(bytes);
    QCOMPARE(shared::encodeFileName(name), bytes);
    QCOMPARE(shared::displayFileName(name), shown);
}

// Decoding both bytes to a replacement character would make the names equal, and one file could
// then be taken for the other.
void TestFileNames::undecodableNamesStayApart()
{
    const QString ff = shared::decodeFileName("\xff.gif");
    const QString fe = shared::decodeFileName("\xfe.gif");
    QVERIFY(ff != fe);
    QCOMPARE(shared::encodeFileName(ff), QByteArray("\xff.gif"));
    QCOMPARE(shared::encodeFileName(fe), QByteArray("\xfe.gif"));
}

// D800 is a high surrogate and does not stand for a byte, so there is nothing to restore. It
// becomes EF BF BD, the UTF-8 of U+FFFD, and the letter after it is kept.
void TestFileNames::loneSurrogatesBecomeReplacementCharacters()
{
    const QChar high(char16_t(0xD800));
    // The expected literal is split because "\xbda" would be read as a single hexadecimal escape.
    QCOMPARE(shared::encodeFileName(QString(high) + QLatin1Char('a')),
             QByteArray("\xef\xbf\xbd"
                        "a"));
}

// An absolute HOME is tidied: "//home//me" becomes "/home/me", and a slash at the end goes unless
// it is the whole path. A relative, empty or unset HOME falls back to the user database.
void TestFileNames::homeFolderKeepsTheBytesOfHome_data()
{
    QTest::addColumn<bool>("set");
    QTest::addColumn<QByteArray>("home");
    QTest::addColumn<QByteArray>("expected"); // empty: the user's entry in the user database

    QTest::newRow("utf-8") << true << QByteArray("/home/caf\xc3\xa9")
                           << QByteArray("/home/caf\xc3\xa9");
    QTest::newRow("latin-1") << true << QByteArray("/home/caf\xe9") << QByteArray("/home/caf\xe9");
    QTest::newRow("slash at the end") << true << QByteArray("/home/me/") << QByteArray("/home/me");
    QTest::newRow("doubled slashes") << true << QByteArray("//home//me") << QByteArray("/home/me");
    QTest::newRow("root folder") << true << QByteArray("/") << QByteArray("/");
    QTest::newRow("relative") << true << QByteArray("home/me") << QByteArray();
    QTest::newRow("empty") << true << QByteArray() << QByteArray();
    QTest::newRow("unset") << false << QByteArray() << QByteArray();
}

void TestFileNames::homeFolderKeepsTheBytesOfHome()
{
    QFETCH(bool, set);
    QFETCH(QByteArray, home);
    QFETCH(QByteArray, expected);
    const QByteArray earlier = qgetenv("HOME");
    const bool wasSet = qEnvironmentVariableIsSet("HOME");
    // QCOMPARE and QVERIFY return from the function on failure, so the variable is restored by a
    // scope guard and not by lines at the end. An unset variable is unset again and not left
    // empty.
    const auto restore = qScopeGuard([&] {
        if (wasSet)
            qputenv("HOME", earlier);
        else
            qunsetenv("HOME");
    });
    // The fallback depends on the account that runs the test, so it is looked up here for the
    // effective user.
    if (expected.isEmpty()) {
        const passwd *user = ::getpwuid(::geteuid());
        QVERIFY2(user && user->pw_dir && user->pw_dir[0] == '/', "no home in the user database");
        // The assignment copies the text, because a later lookup may overwrite the storage that
        // getpwuid() points to.
        expected = user->pw_dir;
    }
    if (set)
        qputenv("HOME", home);
    else
        qunsetenv("HOME");
    const QString found = shared::homeFolder();
    QCOMPARE(shared::encodeFileName(found), expected);
    QVERIFY(!found.contains(QLatin1String("//")));
}

// No test here needs a window, so the program runs without a display.
QTEST_GUILESS_MAIN(TestFileNames)
#include "tst_filenames.moc"

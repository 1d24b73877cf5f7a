// Names and settings that are not UTF-8, through the real window: the listing, the lists,
// the settings file and the page bytes.
#include "FormDriver.h"
#include "PageCells.h"
#include "WriteList.h"

#include "app/DirListBox.h"
#include "setup/SettingsStore.h"
#include "shared/FileNames.h"

#include <QLabel>
#include <QListView>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace settingkeys = shared::settingkeys;

namespace {

// What changes whenever a file is written: a replacement is a new file.
struct FileStamp
{
    ino_t inode = 0;
    qint64 seconds = 0;
    qint64 nanoseconds = 0;
    bool operator==(const FileStamp &) const = default;
};

// Asks the system directly, by raw bytes. The inode gives away a file replaced by a rename, and
// the nanoseconds a second write within the same second. A failed stat yields the all-zero stamp.
FileStamp stampOf(const QByteArray &path)
{
    struct stat info = {};
    if (::stat(path.constData(), &info) != 0)
        return {};
    return {info.st_ino, info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
}

// Reads the display text through the model row by row, so both the spelling and the order are
// those the user sees.
QStringList shownNames(const QListView *list)
{
    QStringList names;
    for (int row = 0; row < list->model()->rowCount(); ++row)
        names.append(list->model()->index(row, 0).data().toString());
    return names;
}

} // namespace

// Qt Test calls init() before and cleanup() after each data row, and a slot ending in _data
// supplies the rows for the slot it is named after. Odd names are made on disk as raw bytes under
// m_dir and later compared as bytes again, because a comparison of shown text could hide a changed
// byte.
class TestExactBytes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pictureNamesReachThePageByteForByte_data();
    void pictureNamesReachThePageByteForByte();
    void folderThatIsNotUtf8IsListedOpenedAndStored();
    void storedWebPathKeepsItsBytesInThePage();
    void startUpWithUnchangedSettingsWritesNothing_data();
    void startUpWithUnchangedSettingsWritesNothing();

private:
    // Stays in bytes, so that a test can append a name that is not UTF-8 without any conversion.
    QByteArray base() const { return QFile::encodeName(m_dir->path()); }
    // The template is the table placeholder and nothing else, so a generated page is the bare
    // table. QVERIFY cannot be used here, since on failure it returns without a value; hence
    // qFatal.
    QString templateFile()
    {
        const QByteArray path = base() + "/t.html";
        if (!rawnames::makeFile(path, "##TABLE##"))
            qFatal("no template");
        return shared::decodeFileName(path);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FormDriver> m_app;
};

void TestExactBytes::cleanup()
{
    // Qt cannot remove names that are not UTF-8.
    rawnames::removeTree(QFile::encodeName(m_dir->path()));
}

// The host's program folder lies inside the temporary one, so generated galleries end up there as
// well. It has to be set before a test calls start() or generates.
void TestExactBytes::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_app = std::make_unique<FormDriver>();
    m_app->host.appDir = m_dir->filePath("app");
    QVERIFY(QDir().mkpath(m_app->host.appDir));
}

// The files are created in the order of the first column and expected in the order of the other
// three. The src column is percent-encoded, while alt keeps the raw bytes and escapes only markup.
void TestExactBytes::pictureNamesReachThePageByteForByte_data()
{
    QTest::addColumn<QByteArrayList>("files");
    QTest::addColumn<QStringList>("shown"); // in File1, in its order
    QTest::addColumn<QByteArrayList>("src");
    QTest::addColumn<QByteArrayList>("alt");

    // An ordinary UTF-8 decoding turns both bytes into the same replacement character, and the two
    // names into one. FF is created first but FE is listed first, so the order does not come from
    // creation.
    QTest::newRow("two lone bytes stay two pictures")
        << QByteArrayList {"\xff.gif", "\xfe.gif"} << QStringList {"\\xFE.gif", "\\xFF.gif"}
        << QByteArrayList {"%FE.gif", "%FF.gif"} << QByteArrayList {"\xfe.gif", "\xff.gif"};
    // The byte E9 is the Latin-1 form of the letter that C3 A9 spells in UTF-8. The two files must
    // stay apart in the list, in the link and in the alt text.
    QTest::newRow("latin-1 after utf-8 and ascii")
        << QByteArrayList {"lat\xe9.gif", "lat\xc3\xa9.gif", "latz.gif"}
        << QStringList {"latz.gif", QString::fromUtf8("lat\xc3\xa9.gif"), "lat\\xE9.gif"}
        << QByteArrayList {"latz.gif", "lat%C3%A9.gif", "lat%E9.gif"}
        << QByteArrayList {"latz.gif", "lat\xc3\xa9.gif", "lat\xe9.gif"};
    // E2 82 begins a three-byte sequence that never ends. The "<" after it must not be swallowed
    // as the third byte: it becomes %3C in the link and &lt; in the alt text.
    QTest::newRow("cut-off sequence beside markup")
        << QByteArrayList {"a\xe2\x82<b>.gif"} << QStringList {"a\\xE2\\x82<b>.gif"}
        << QByteArrayList {"a%E2%82%3Cb%3E.gif"} << QByteArrayList {"a\xe2\x82&lt;b&gt;.gif"};
    // 9 comes before 10 although the character 1 sorts before 9, even with a stray byte straight
    // after the digits. The capital extension is listed too.
    QTest::newRow("numbers still by value")
        << QByteArrayList {"n10\xe9.GIF", "n9\xe9.gif"}
        << QStringList {"n9\\xE9.gif", "n10\\xE9.GIF"} << QByteArrayList {"n9%E9.gif", "n10%E9.GIF"}
        << QByteArrayList {"n9\xe9.gif", "n10\xe9.GIF"};
}

void TestExactBytes::pictureNamesReachThePageByteForByte()
{
    QFETCH(QByteArrayList, files);
    QFETCH(QStringList, shown);
    QFETCH(QByteArrayList, src);
    QFETCH(QByteArrayList, alt);

    QVERIFY(rawnames::makeFolder(base() + "/pics"));
    for (const QByteArray &name : files)
        QVERIFY(rawnames::makeFile(base() + "/pics/" + name));
    // The parent folder is stored, so that the test itself has to choose pics in the directory
    // list.
    m_app->store.write(settingkeys::PictureFolder, m_dir->path() + "/");
    m_app->start();
    m_app->openTemplate(templateFile());
    m_app->showTab(0);
    m_app->clickFolderEntry("pics");

    auto *files1 = m_app->find<QListView>("File1");
    QCOMPARE(shownNames(files1), shown);
    QCOMPARE(m_app->session.TotalPictures, QString::number(files.size()));
    // A click on a name works like any other.
    m_app->store.writes.clear();
    QTest::mouseClick(files1->viewport(), Qt::LeftButton, {},
                      files1->visualRect(files1->model()->index(0, 0)).center());
    // Lists are stored by position counted from 0, so 4 is the entry "5", the default.
    COMPARE_WRITES(m_app->store.writes, (QList<RecordingStore::Write> {{"Rows", "Rows", "4"}}));

    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    QByteArray cells;
    // No row of the data has more than three pictures, fewer than the five default columns, so the
    // expected table has a single row.
    for (qsizetype i = 0; i < src.size(); ++i)
        cells += cell("/Images/Avatars/" + src.at(i), alt.at(i), "", "");
    QCOMPARE(fileBytes(m_app->host.appDir + "/Gallery1/page1.html"),
             "<table border=\".5\" width=\"\" height=\"\">\r\n<tr>\r\n" + cells
                 + "</tr>\r\n</table>\r\n\r\n");
}

// Takes a folder with a lone Latin-1 byte through the three ways of using it: chosen by a click,
// opened by mouse and opened from the keyboard.
void TestExactBytes::folderThatIsNotUtf8IsListedOpenedAndStored()
{
    const QByteArray cafe = base() + "/caf\xe9";
    QVERIFY(rawnames::makeFolder(cafe));
    // The hex escape stops at "r". A digit or a letter from a to f in that place would be read as
    // part of the number.
    QVERIFY(rawnames::makeFolder(cafe + "/d\xfcr"));
    for (const QByteArray name : {"a.gif", "\xff.gif"})
        QVERIFY(rawnames::makeFile(cafe + "/" + name));
    m_app->store.write(settingkeys::PictureFolder, m_dir->path() + "/");
    m_app->start();
    m_app->openTemplate(templateFile());
    m_app->showTab(0);

    m_app->clickFolderEntry("caf\\xE9");

    QVERIFY(m_app->host.shown.isEmpty());
    const QString stored = m_app->store.read(settingkeys::PictureFolder);
    // The stored text must turn back into the very bytes on disk, whereas the label below shows
    // the byte as a readable escape.
    QCOMPARE(shared::encodeFileName(stored), cafe + "/");
    QCOMPARE(shared::encodeFileName(m_app->session.PictureFolder), cafe + "/");
    QCOMPARE(m_app->find<QLabel>("lblPath")->text(), m_dir->path() + "/caf\\xE9/");
    QCOMPARE(m_app->session.TotalPictures, QString("2"));

    m_app->clickFolderEntry("caf\\xE9", true); // opened
    auto *dir1 = m_app->find<app::DirListBox>("Dir1");
    // The list's own path has no slash at the end, unlike the stored setting.
    QCOMPARE(shared::encodeFileName(dir1->path()), cafe);
    QCOMPARE(dir1->item(dir1->selectedIndex())->text().trimmed(), QString("caf\\xE9"));
    m_app->clickFolderEntry("d\\xFCr");
    QTest::keyClick(dir1, Qt::Key_Return); // opened from the keyboard
    QCOMPARE(shared::encodeFileName(dir1->path()), cafe + "/d\xfcr");
    QCOMPARE(shared::encodeFileName(m_app->store.read(settingkeys::PictureFolder)),
             cafe + "/d\xfcr/");
    QVERIFY(m_app->host.shown.isEmpty());
}

// Unlike a file name, the web path goes into src unencoded: the byte E9 is expected as it is, not
// as %E9. Generating must also leave the stored value alone.
void TestExactBytes::storedWebPathKeepsItsBytesInThePage()
{
    QVERIFY(rawnames::makeFolder(base() + "/pics"));
    QVERIFY(rawnames::makeFile(base() + "/pics/a.gif"));
    m_app->store.write(settingkeys::PictureFolder, m_dir->path() + "/pics/");
    m_app->store.write(settingkeys::WebPath, shared::decodeFileName("/caf\xe9/"));
    m_app->start();
    m_app->openTemplate(templateFile());
    m_app->pressGenerate();

    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    QVERIFY(
        fileBytes(m_app->host.appDir + "/Gallery1/page1.html").contains("src=\"/caf\xe9/a.gif\""));
    QCOMPARE(shared::encodeFileName(m_app->store.read(settingkeys::WebPath)),
             QByteArray("/caf\xe9/"));
}

void TestExactBytes::startUpWithUnchangedSettingsWritesNothing_data()
{
    QTest::addColumn<bool>("handWritten");
    QTest::newRow("after a first run") << false;
    QTest::newRow("a file written by hand, folder in Latin-1") << true;
}

// Runs two windows in turn over one real settings file, without m_app, and expects the second to
// leave the file untouched.
void TestExactBytes::startUpWithUnchangedSettingsWritesNothing()
{
    QFETCH(bool, handWritten);
    const QByteArray pictures = base() + "/caf\xe9";
    QVERIFY(rawnames::makeFolder(pictures));
    for (int i = 1; i <= 30; ++i)
        QVERIFY(rawnames::makeFile(pictures + "/p" + QByteArray::number(i) + ".gif"));
    const QByteArray file = base() + "/Gallery.ini";
    const QString filePath = shared::decodeFileName(file);

    if (handWritten) {
        // Holds what a rewrite would easily lose: a byte order mark, a comment, uneven spacing, an
        // unknown section and a lone backslash.
        QVERIFY(
            rawnames::makeFile(file,
                               "\xEF\xBB\xBF; my settings\n[Dir]\nPath = " + pictures
                                   + "/\n[Rows] \nRows=1\n[Columns]\nColumns=3\n[Graphic]\n"
                                     "Width=64\nHeight=80\n[Remote]\nPath=/av/\n[Mine]\nx=\\\n"));
    } else {
        TestHost firstHost;
        setup::IniSettingsStore first(filePath, firstHost);
        first.write(settingkeys::PictureFolder, shared::decodeFileName(pictures + "/"));
        first.write(settingkeys::Rows, "1");
        first.write(settingkeys::Columns, "3");
        shared::GallerySession firstSession;
        // Building the window stores the settings still absent from the file. The block then ends,
        // and window and store are gone before the file is measured.
        const app::Form1 firstRun(firstHost, first, firstSession, firstHost.programFolder());
        QVERIFY(firstHost.shown.isEmpty());
    }
    const QByteArray before = fileBytes(filePath);
    const FileStamp stamp = stampOf(file);

    TestHost host;
    setup::IniSettingsStore store(filePath, host);
    shared::GallerySession session;
    const app::Form1 window(host, store, session, host.programFolder());

    QCOMPARE(shared::encodeFileName(session.PictureFolder), pictures + "/");
    QCOMPARE(session.TotalPictures, QString("30"));
    // 30 pictures at 8 to a page fill three pages with 24, and the fourth takes the last 6.
    QCOMPARE(session.TotalPages, QString("4")); // 2 rows of 4
    // Writing the same bytes again would pass the comparison below but not this one.
    QCOMPARE(stampOf(file), stamp);
    QCOMPARE(fileBytes(filePath), before);
    QVERIFY(host.shown.isEmpty());
}

QTEST_MAIN(TestExactBytes)
#include "tst_exactbytes.moc"

/*
 * Drives the whole form through a FormDriver and checks what follows when the picture folder, rows
 * or columns are restored at start-up or changed by hand. A test puts files on disk and values
 * into the store first, because start() reads the stored folder; then it acts on the widgets and
 * compares the session, the labels and the writes the store recorded. init() gives each test and
 * each data row a new temporary folder and a new form, so no state passes from one to the next.
 */
#include "FormDriver.h"
#include "WriteList.h"

#include <QLabel>
#include <QListView>
#include <QTemporaryDir>

#include "app/DirListBox.h"
#include "setup/SettingsStore.h"

namespace settingkeys = shared::settingkeys;
using app::DirListBox;

using Write = RecordingStore::Write;

class TestPictureSetup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void pageCountFollowsPicturesRowsAndColumns_data();
    void pageCountFollowsPicturesRowsAndColumns();
    void startUpWritesInTheNestedOrder();
    void startUpReadsThePictureFolderOnce();
    void listChoicesBeforeAnyFolderChangeTheSelectionOnly();
    void choosingAFolderCountsStoresAndRecomputes();
    void folderChangeAloneKeepsThePageCount();
    void pictureNameClickRecomputesAndStoresRowsAgain();
    void unreadableFolderKeepsTheEarlierOne();
    void folderPathGetsOneSeparator();

private:
    // Only builds a path inside the temporary folder; it creates nothing.
    QString folder(const QString &name) const { return m_dir->filePath(name); }
    // The settings pages can be reached only once a template is open.
    void loadTemplate()
    {
        const QString path = folder("template.html");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("##TABLE##");
        // Closing writes the buffered text to disk, so the form finds the content when it opens
        // the file.
        file.close();
        m_app->openTemplate(path);
        QVERIFY(m_app->find<QWidget>("Tab1")->isVisible());
    }

    // Declared before m_app, so that on destruction the form goes first and its folder is still
    // there until then.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FormDriver> m_app;
};

// Leaves start() to the tests, since each has its own files and stored values to prepare before
// start-up reads them.
void TestPictureSetup::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_app = std::make_unique<FormDriver>();
}

// The positions count from 0 while the entries start at 1, so position 4 means 5 rows or columns
// and position 9 means 10. The page counts follow from that: 26 pictures at 5 x 5 need 2 pages.
void TestPictureSetup::pageCountFollowsPicturesRowsAndColumns_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("rowsPosition");
    QTest::addColumn<int>("columnsPosition");
    QTest::addColumn<QString>("pages");
    QTest::newRow("25 at 5x5") << 25 << 4 << 4 << "1";
    QTest::newRow("26 at 5x5") << 26 << 4 << 4 << "2";
    QTest::newRow("50 at 5x5") << 50 << 4 << 4 << "2";
    QTest::newRow("51 at 5x5") << 51 << 4 << 4 << "3";
    QTest::newRow("7 at 1x1") << 7 << 0 << 0 << "7";
    QTest::newRow("100 at 10x10") << 100 << 9 << 9 << "1";
    QTest::newRow("101 at 10x10") << 101 << 9 << 9 << "2";
    QTest::newRow("no pictures") << 0 << 4 << 4 << "1";
}

void TestPictureSetup::pageCountFollowsPicturesRowsAndColumns()
{
    QFETCH(int, pictures);
    QFETCH(int, rowsPosition);
    QFETCH(int, columnsPosition);
    QFETCH(QString, pages);

    makeFiles(folder("pics"), numberedGifs(pictures) << "notes.txt");
    // A picture in a sub-folder must not be counted, and neither must the text file beside the
    // pictures.
    makeFiles(folder("pics/sub"), {"hidden-from-count.gif"});
    m_app->store.write(settingkeys::PictureFolder, folder("pics") + "/");
    m_app->start();
    loadTemplate();
    m_app->chooseEntry("cmbRows", rowsPosition);
    m_app->chooseEntry("cmbColumns", columnsPosition);

    QCOMPARE(m_app->session.TotalPictures, QString::number(pictures));
    QCOMPARE(m_app->session.TotalPages, pages);
    QCOMPARE(m_app->find<QLabel>("lblTotal")->text(),
             "Total number of pictures : " + QString::number(pictures));
    QCOMPARE(m_app->find<QLabel>("lblTotalPages")->text(), "Total pages required : " + pages);
    // The store keeps the position in the list and not the number shown there, so 5 rows are
    // stored as "4".
    QCOMPARE(m_app->store.read(settingkeys::Rows), QString::number(rowsPosition));
    QCOMPARE(m_app->store.read(settingkeys::Columns), QString::number(columnsPosition));
}

void TestPictureSetup::startUpWritesInTheNestedOrder()
{
    makeFiles(folder("pics"), numberedGifs(30));
    const QString pics = folder("pics") + "/";
    // Sets the stored values directly instead of calling write(), so that they do not mix with the
    // start-up writes compared below.
    m_app->store.values = {{{"Dir", "Path"}, pics},       {{"Rows", "Rows"}, "0"},
                           {{"Columns", "Columns"}, "9"}, {{"Graphic", "Width"}, "64"},
                           {{"Graphic", "Height"}, "80"}, {{"Remote", "Path"}, "/av/"}};
    m_app->start();

    // Rows first selects column position 0, nested, then the restored columns.
    const QList<Write> expected {
        {"Dir", "Path", pics},       {"Columns", "Columns", "0"}, {"Rows", "Rows", "0"},
        {"Columns", "Columns", "9"}, {"Graphic", "Width", "64"},  {"Graphic", "Height", "80"},
        {"Remote", "Path", "/av/"},
    };
    COMPARE_WRITES(m_app->store.writes, expected);
    QCOMPARE(m_app->session.TotalPages, QString("3")); // 30 pictures, 1 x 10
}

void TestPictureSetup::startUpReadsThePictureFolderOnce()
{
    makeFiles(folder("pics"), numberedGifs(12) << "notes.txt");
    QVERIFY(QDir().mkpath(folder("pics/sub")));
    m_app->store.write(settingkeys::PictureFolder, folder("pics") + "/");
    m_app->start();

    // One read gives Dir1 its sub-folders and File1 its pictures.
    QCOMPARE(m_app->host.listed, QStringList {folder("pics")});
    const auto *dir1 = m_app->find<DirListBox>("Dir1");
    // The sub-folder is expected as the last entry of the folder list, which is why the index is
    // taken from the end.
    QCOMPARE(dir1->entryPath(dir1->count() - 1), folder("pics/sub"));
    QCOMPARE(m_app->find<QListView>("File1")->model()->rowCount(), 12);
    QCOMPARE(m_app->session.TotalPictures, QString("12"));
}

void TestPictureSetup::listChoicesBeforeAnyFolderChangeTheSelectionOnly()
{
    m_app->start();
    loadTemplate();
    // A copy of what start-up wrote. Comparing with it later shows that the two choices added no
    // write of their own.
    const QList<Write> writesAtStart = m_app->store.writes;

    m_app->chooseEntry("cmbRows", 2);
    m_app->chooseEntry("cmbColumns", 7);

    QCOMPARE(m_app->find<QComboBox>("cmbRows")->currentText(), QString("3"));
    QCOMPARE(m_app->find<QComboBox>("cmbColumns")->currentText(), QString("8"));
    COMPARE_WRITES(m_app->store.writes, writesAtStart);
    // With no folder chosen, no page count has been worked out: the session value is still an
    // empty text, although the label already shows 0.
    QCOMPARE(m_app->session.TotalPages, QString());
    QCOMPARE(m_app->find<QLabel>("lblTotalPages")->text(), QString("Total pages required : 0"));
    QCOMPARE(m_app->find<QLabel>("lblTotal")->text(), QString("Total number of pictures : 0"));
}

void TestPictureSetup::choosingAFolderCountsStoresAndRecomputes()
{
    makeFiles(folder("pics"), numberedGifs(26));
    // The stored folder is the parent of pics, so that pics appears as an entry that can be
    // clicked.
    m_app->store.write(settingkeys::PictureFolder, m_dir->path() + "/");
    m_app->start();
    loadTemplate();
    m_app->showTab(0);
    m_app->store.writes.clear();

    m_app->clickFolderEntry("pics");

    const QString pics = folder("pics") + "/";
    // One click stores the folder with its separator and then the rows again, at the unchanged
    // position 4. The columns are not written.
    COMPARE_WRITES(m_app->store.writes,
                   (QList<Write> {{"Dir", "Path", pics}, {"Rows", "Rows", "4"}}));
    QCOMPARE(m_app->session.PictureFolder, pics);
    QCOMPARE(m_app->session.TotalPages, QString("2"));
    QCOMPARE(m_app->find<QLabel>("lblPath")->text(), pics);
    QCOMPARE(m_app->find<QListView>("File1")->model()->rowCount(), 26);
    // Choosing an entry does not move the list's own current folder.
    QCOMPARE(m_app->find<DirListBox>("Dir1")->path(), m_dir->path());
}

void TestPictureSetup::folderChangeAloneKeepsThePageCount()
{
    makeFiles(folder("small"), numberedGifs(25));
    makeFiles(folder("large"), numberedGifs(60));
    m_app->store.write(settingkeys::PictureFolder, folder("small"));
    m_app->start();
    QCOMPARE(m_app->session.TotalPages, QString("1"));

    // Sets off the change of folder without a click on an entry. The pictures are counted again
    // but the pages are not: 60 pictures at 5 x 5 would need 3 pages, yet the session and the
    // label stay at 1.
    m_app->find<DirListBox>("Dir1")->setPath(folder("large")); // an assignment from code

    QCOMPARE(m_app->session.TotalPictures, QString("60"));
    QCOMPARE(m_app->find<QLabel>("lblTotal")->text(), QString("Total number of pictures : 60"));
    QCOMPARE(m_app->session.TotalPages, QString("1"));
    QCOMPARE(m_app->find<QLabel>("lblTotalPages")->text(), QString("Total pages required : 1"));
    QCOMPARE(m_app->store.read(settingkeys::PictureFolder), folder("large") + "/");
}

void TestPictureSetup::pictureNameClickRecomputesAndStoresRowsAgain()
{
    makeFiles(folder("pics"), numberedGifs(3));
    m_app->store.write(settingkeys::PictureFolder, folder("pics"));
    m_app->start();
    loadTemplate();
    m_app->showTab(0);
    m_app->store.writes.clear();

    auto *files = m_app->find<QListView>("File1");
    // The click goes to the viewport because visualRect() gives its rectangle in viewport
    // coordinates. Index 1 is the second of the three names.
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {},
                      files->visualRect(files->model()->index(1, 0)).center());

    COMPARE_WRITES(m_app->store.writes, (QList<Write> {{"Rows", "Rows", "4"}}));
    QCOMPARE(m_app->session.TotalPages, QString("1"));
}

void TestPictureSetup::unreadableFolderKeepsTheEarlierOne()
{
    makeFiles(folder("pics"), numberedGifs(3));
    // The folder must exist at start-up to get an entry in the list; it is deleted later, while
    // the entry is still there to be clicked.
    QVERIFY(QDir().mkpath(folder("vanishing")));
    m_app->store.write(settingkeys::PictureFolder, m_dir->path());
    m_app->start();
    loadTemplate();
    m_app->showTab(0);
    m_app->clickFolderEntry("pics");
    // Taken after pics was chosen, so it holds the state that the failed choice must leave as it
    // is.
    const shared::GallerySession before = m_app->session;
    m_app->store.writes.clear();

    QVERIFY(QDir(folder("vanishing")).removeRecursively()); // gone before the user clicks it
    m_app->clickFolderEntry("vanishing");

    QCOMPARE(m_app->host.titles(), QStringList {"Pictures"});
    // The message has to name the folder that failed, with its separator, and give the system's
    // reason for it.
    QVERIFY(m_app->host.shown.first().text.contains(folder("vanishing") + "/"));
    QVERIFY(m_app->host.shown.first().text.contains(reasonOf(ENOENT)));
    // A folder that cannot be read must not reach the store, or the next start-up would begin with
    // it.
    QVERIFY(m_app->store.writes.isEmpty());
    QCOMPARE(m_app->session.PictureFolder, before.PictureFolder);
    QCOMPARE(m_app->session.TotalPictures, QString("3"));
    QCOMPARE(m_app->find<QLabel>("lblPath")->text(), before.PictureFolder);
    QCOMPARE(m_app->find<QListView>("File1")->model()->rowCount(), 3);
}

void TestPictureSetup::folderPathGetsOneSeparator()
{
    m_app->start();
    // The root already ends in a separator, and so does the path set next; both must come through
    // without a second one.
    m_app->find<DirListBox>("Dir1")->setPath("/");
    QCOMPARE(m_app->session.PictureFolder, QString("/"));
    m_app->find<DirListBox>("Dir1")->setPath(m_dir->path() + "/");
    QCOMPARE(m_app->store.read(settingkeys::PictureFolder), m_dir->path() + "/");
}

// The form is made of widgets, so this main has to create a full QApplication.
QTEST_MAIN(TestPictureSetup)
#include "tst_picturesetup.moc"

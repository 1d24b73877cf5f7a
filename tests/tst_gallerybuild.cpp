#include "gallery/GalleryBuild.h"
#include "setup/PictureFolder.h"

#include "RootOnly.h"
#include "TestHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using gallery::GalleryRequest;

namespace {

QByteArray cell(const QByteArray &name)
{
    return "<td width=\"32\" height=\"40\" rowspan=\"1\" colspan=\"1\"><img src=\"/av/" + name
        + "\" width=\"32\" height=\"40\" hspace=\"0\" vspace=\"0\" border=\"0\" alt=\"Vellomar - "
        + name + "\"></td>\r\n";
}

const QByteArray Opening = "<table border=\".5\" width=\"32\" height=\"40\">\r\n";
const QByteArray Closing = "</table>\r\n";

PictureList numbered(int count)
{
    PictureList names;
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("p%1.gif").arg(i));
    return names;
}

} // namespace

class TestGalleryBuild : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void writesEveryPageByteForByte();
    void twelvePicturesFillTwoPages();
    void templatesWithoutOrWithRepeatedPlaceholders_data();
    void templatesWithoutOrWithRepeatedPlaceholders();
    void placeholderTextInNamesAndPathStaysAsItIs();
    void emptyPictureListGivesOnePageWithoutRows();
    void declinedFolderWritesNothingButNormalisesThePath();
    void reusedFolderKeepsHigherPages();
    void removesPagesThatAKilledBuildLeftHalfWritten();
    void refusesBeforeAnyFolderWasListed();
    void unusableNameCreatesNothing();
    void failedPageStopsAndKeepsTheEarlierFile();
    void fullDiskKeepsTheEarlierPages();

private:
    void build(const PictureList &pictures, int rows, int columns,
               const QString &name = QStringLiteral("Gallery1"));

    std::unique_ptr<QTemporaryDir> m_appDir;
    TestHost m_host;
    GallerySession m_session;
    GalleryRequest m_request;
    QStringList m_writtenBack;
};

void TestGalleryBuild::init()
{
    m_appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appDir->isValid());
    m_host = TestHost();
    m_host.appDir = m_appDir->path();
    m_session = GallerySession();
    m_session.TemplateText = "<h1>##HEADER##</h1>\r\n<p>##PAGES##</p>\r\n<a href=\"##PREV##\">"
                             "prev</a> <a href=\"##NEXT##\">next</a>\r\n##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    m_request = GalleryRequest{"Gallery1", "av", "32", "40", 2, 3};
    m_writtenBack.clear();
}

void TestGalleryBuild::build(const PictureList &pictures, int rows, int columns,
                             const QString &name)
{
    m_request.rows = rows;
    m_request.columns = columns;
    m_request.galleryName = name;
    m_session.TotalPictures = QString::number(pictures.size());
    m_session.TotalPages = QString::number(setup::pagesRequired(pictures.size(), rows, columns));
    gallery::buildGallery(m_session, pictures, m_request, m_host,
                          [this](const QString &path) { m_writtenBack.append(path); });
}

void TestGalleryBuild::writesEveryPageByteForByte()
{
    build(numbered(13), 2, 3);

    const QString folder = m_appDir->filePath("Gallery1");
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList{"page1.html", "page2.html", "page3.html"}));
    const QByteArray links = "Skip to <a href=\"page1.html\">1</a> | <a href=\"page2.html\">2</a> "
                             "| <a href=\"page3.html\">3</a>";
    QByteArray page1 = "<h1>Page 1 of 3</h1>\r\n<p>" + links
        + "</p>\r\n<a href=\"page3.html\">prev</a> <a href=\"page2.html\">next</a>\r\n" + Opening
        + "<tr>\r\n" + cell("p0.gif") + cell("p1.gif") + cell("p2.gif") + "</tr>\r\n<tr>\r\n"
        + cell("p3.gif") + cell("p4.gif") + cell("p5.gif") + "</tr>\r\n" + Closing + "\r\n";
    QCOMPARE(fileBytes(folder + "/page1.html"), page1);
    QByteArray page2 = "<h1>Page 2 of 3</h1>\r\n<p>" + links
        + "</p>\r\n<a href=\"page1.html\">prev</a> <a href=\"page3.html\">next</a>\r\n" + Opening
        + "<tr>\r\n" + cell("p6.gif") + cell("p7.gif") + cell("p8.gif") + "</tr>\r\n<tr>\r\n"
        + cell("p9.gif") + cell("p10.gif") + cell("p11.gif") + "</tr>\r\n" + Closing + "\r\n";
    QCOMPARE(fileBytes(folder + "/page2.html"), page2);
    QByteArray page3 = "<h1>Page 3 of 3</h1>\r\n<p>" + links
        + "</p>\r\n<a href=\"page2.html\">prev</a> <a href=\"page1.html\">next</a>\r\n" + Opening
        + "<tr>\r\n" + cell("p12.gif") + "</tr>\r\n" + Closing + "\r\n";
    QCOMPARE(fileBytes(folder + "/page3.html"), page3);

    QCOMPARE(m_writtenBack, QStringList{"/av/"});
    QCOMPARE(m_session.WorkingPage, m_session.TemplateText);
    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("Gallery Created"));
    QCOMPARE(m_host.shown.first().text, "Gallery created in:\r\n" + folder + "/");
    QCOMPARE(m_host.shown.first().buttons, host::Buttons::Ok);
}

void TestGalleryBuild::twelvePicturesFillTwoPages()
{
    build(numbered(12), 2, 3);
    const QString folder = m_appDir->filePath("Gallery1");
    QVERIFY(!QFile::exists(folder + "/page3.html"));
    const QByteArray page2 = fileBytes(folder + "/page2.html");
    QVERIFY(page2.endsWith(cell("p9.gif") + cell("p10.gif") + cell("p11.gif") + "</tr>\r\n"
                           + Closing + "\r\n"));
    QCOMPARE(page2.count("<tr>"), 2);
    QVERIFY(page2.contains("<a href=\"page1.html\">next</a>"));
}

void TestGalleryBuild::templatesWithoutOrWithRepeatedPlaceholders_data()
{
    QTest::addColumn<QByteArray>("templ");
    QTest::addColumn<QByteArray>("page1");
    QTest::newRow("no placeholder") << QByteArray("<html>\n\tplain\xe9</html>")
                                    << QByteArray("<html>\n\tplain\xe9</html>\r\n");
    QTest::newRow("empty template") << QByteArray() << QByteArray("\r\n");
    QTest::newRow("repeated") << QByteArray("##NEXT####NEXT## ##HEADER##|##HEADER##")
                              << QByteArray("page2.htmlpage2.html Page 1 of 3|Page 1 of 3\r\n");
    QTest::newRow("lower case is not a placeholder") << QByteArray("##header##")
                                                     << QByteArray("##header##\r\n");
}

void TestGalleryBuild::templatesWithoutOrWithRepeatedPlaceholders()
{
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, page1);
    m_session.TemplateText = templ;
    m_session.WorkingPage = templ;
    build(numbered(13), 2, 3);
    QCOMPARE(fileBytes(m_appDir->filePath("Gallery1/page1.html")), page1);
    QCOMPARE(m_session.WorkingPage, templ);
}

void TestGalleryBuild::placeholderTextInNamesAndPathStaysAsItIs()
{
    m_session.TemplateText = "##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    m_request.webPath = "/##HEADER##/";
    build({"##PAGES##.gif"}, 1, 1);
    const QByteArray page = fileBytes(m_appDir->filePath("Gallery1/page1.html"));
    QVERIFY2(page.contains("src=\"/##HEADER##/%23%23PAGES%23%23.gif\""), page.constData());
    QVERIFY(page.contains("alt=\"Vellomar - ##PAGES##.gif\""));
}

void TestGalleryBuild::emptyPictureListGivesOnePageWithoutRows()
{
    m_session.TemplateText = "##HEADER##\r\n##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    build({}, 5, 5);
    QCOMPARE(fileBytes(m_appDir->filePath("Gallery1/page1.html")),
             "Page 1 of 1\r\n" + Opening + Closing + "\r\n");
}

void TestGalleryBuild::declinedFolderWritesNothingButNormalisesThePath()
{
    QVERIFY(QDir(m_appDir->path()).mkdir("Gallery1"));
    m_host.answers = {host::Answer::No};
    build(numbered(13), 2, 3);

    QVERIFY(QDir(m_appDir->filePath("Gallery1")).isEmpty());
    QCOMPARE(m_writtenBack, QStringList{"/av/"});
    QCOMPARE(m_host.titles(), (QStringList{"Gallery exists", "No gallery"}));
    QCOMPARE(m_host.shown.last().text, QString("Gallery could not be created"));
    QCOMPARE(m_session.WorkingPage, m_session.TemplateText);
}

void TestGalleryBuild::reusedFolderKeepsHigherPages()
{
    build(numbered(13), 2, 3);
    m_host.answers = {host::Answer::Yes};
    build(numbered(6), 2, 3);

    const QString folder = m_appDir->filePath("Gallery1");
    QVERIFY(fileBytes(folder + "/page1.html").contains("Page 1 of 1"));
    QVERIFY(fileBytes(folder + "/page2.html").contains("Page 2 of 3")); // from the earlier run
    QVERIFY(fileBytes(folder + "/page3.html").contains("Page 3 of 3"));
    QCOMPARE(m_host.titles(), (QStringList{"Gallery Created", "Gallery exists", "Gallery Created"}));
}

void TestGalleryBuild::removesPagesThatAKilledBuildLeftHalfWritten()
{
    const QString folder = m_appDir->filePath("Gallery1");
    QVERIFY(QDir(m_appDir->path()).mkdir("Gallery1"));
    const QStringList unfinished{".page1.html.tmp-a1b2c3d4", ".page12.html.tmp-zzzzzzzz"};
    const QStringList others{".page1.html.tmp-short", ".notes.txt.tmp-a1b2c3d4", "page1.html.tmp-a1b2c3d4",
                             ".page1.html.tmp-A1B2C3D4", ".page0.html.tmp-a1b2c3d4", "notes.txt"};
    for (const QString &name : unfinished + others) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    m_host.answers = {host::Answer::No};
    build(numbered(3), 2, 3);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), unfinished.size() + others.size());

    m_host.answers = {host::Answer::Yes};
    build(numbered(3), 2, 3);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList expected = others + QStringList{"page1.html"};
    expected.sort();
    QCOMPARE(left, expected);
}

void TestGalleryBuild::refusesBeforeAnyFolderWasListed()
{
    m_session.TotalPictures.clear();
    m_session.TotalPages.clear();
    gallery::buildGallery(m_session, {}, m_request, m_host,
                          [this](const QString &path) { m_writtenBack.append(path); });
    QCOMPARE(m_host.titles(), QStringList{"No gallery"});
    QVERIFY(m_host.shown.first().text.contains("Graphics"));
    QVERIFY(QDir(m_appDir->path()).isEmpty());
    QVERIFY(m_writtenBack.isEmpty());
}

void TestGalleryBuild::unusableNameCreatesNothing()
{
    build(numbered(3), 2, 3, "../escape");
    QVERIFY(QDir(m_appDir->path()).isEmpty());
    QVERIFY(!QFile::exists(m_appDir->path() + "/../escape"));
    QCOMPARE(m_host.titles(), (QStringList{"No gallery", "No gallery"}));
    QCOMPARE(m_host.shown.last().text, QString("Gallery could not be created"));
}

void TestGalleryBuild::failedPageStopsAndKeepsTheEarlierFile()
{
    const QString folder = m_appDir->filePath("Gallery1");
    QVERIFY(QDir(m_appDir->path()).mkdir("Gallery1"));
    for (const char *name : {"page1.html", "page2.html", "page3.html"}) {
        QFile old(folder + "/" + name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("earlier ") + name);
    }
    m_host.answers = {host::Answer::Yes};
    m_host.writeFault = [](const QString &path) {
        return path.endsWith("/page2.html") ? QString("Input/output error") : QString();
    };

    build(numbered(13), 2, 3);

    QVERIFY(fileBytes(folder + "/page1.html").startsWith("<h1>Page 1 of 3</h1>"));
    QCOMPARE(fileBytes(folder + "/page2.html"), QByteArray("earlier page2.html"));
    QCOMPARE(fileBytes(folder + "/page3.html"), QByteArray("earlier page3.html"));
    QCOMPARE(m_host.titles(), (QStringList{"Gallery exists", "Gallery not complete"}));
    QVERIFY(m_host.shown.last().text.startsWith("The page " + folder + "/page2.html could not be "
                                                "written:\r\nInput/output error"));
    QCOMPARE(m_session.WorkingPage, m_session.TemplateText);
}

void TestGalleryBuild::fullDiskKeepsTheEarlierPages()
{
    const QString mountPoint = m_appDir->filePath("disk");
    QVERIFY(QDir(m_appDir->path()).mkdir("disk"));
    MOUNT_OR_SKIP(mounts::mountTinyTmpfs(mountPoint, 256));
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    m_host.appDir = mountPoint;

    // An earlier small gallery, then one far too large for the disk.
    build(numbered(3), 1, 1);
    QCOMPARE(m_host.titles(), QStringList{"Gallery Created"});
    const QString folder = mountPoint + "/Gallery1";
    QMap<QString, QByteArray> earlier;
    for (const QString &name : QDir(folder).entryList(QDir::Files))
        earlier.insert(name, fileBytes(folder + "/" + name));

    m_host.answers = {host::Answer::Yes};
    build(numbered(3000), 1, 1);

    QCOMPARE(m_host.titles().last(), QString("Gallery not complete"));
    QVERIFY(m_host.shown.last().text.contains("No space left on device"));
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : files) {
        QVERIFY2(!name.startsWith('.'), qPrintable("temporary file left: " + name));
        const QByteArray page = fileBytes(folder + "/" + name);
        QVERIFY2(page.endsWith("</table>\r\n\r\n"), qPrintable(name + " is cut short"));
    }
    // The three earlier pages were replaced whole by new ones, or stayed.
    for (auto it = earlier.cbegin(); it != earlier.cend(); ++it) {
        const QByteArray page = fileBytes(folder + "/" + it.key());
        QVERIFY(page == it.value() || page.contains(" of 3000</h1>"));
    }
}

QTEST_GUILESS_MAIN(TestGalleryBuild)
#include "tst_gallerybuild.moc"

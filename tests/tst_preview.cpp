// "Preview in Browser" and the "Gallery Created" box, on the real window, headless.
#include "FormDriver.h"

#include "desktop/QtHost.h"
#include "gallery/Preview.h"
#include "shared/FileNames.h"
#include "shared/Messages.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

namespace settingkeys = shared::settingkeys;

namespace {

QStringList pageFilesIn(const QString &folder)
{
    return QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name);
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void folderAddressEncodesEveryByte_data();
    void folderAddressEncodesEveryByte();
    void previewsGoIntoTheCache_data();
    void previewsGoIntoTheCache();
    void previewIsTheGalleryButForThePictureAddresses();
    void previewLeavesTheProgramFolderAlone();
    void nextPreviewReplacesTheLast();
    void previewThatWouldNotFitWritesNothing_data();
    void previewThatWouldNotFitWritesNothing();
    void cacheInsideTheProgramFolderIsRefused();
    void previewNeedsAPictureFolder();
    void noBrowserIsExplained();
    void galleryCreatedBoxOpensTheFolderOrThePreview_data();
    void galleryCreatedBoxOpensTheFolderOrThePreview();
    void realGalleryCreatedBox_data();
    void realGalleryCreatedBox();

private:
    // The window on a folder of pictures with awkward names, a template open: 7 pictures at
    // 1 row and 2 columns, 4 pages.
    void startWithPictures();
    QString previewFolder() const
    {
        return m_dir->path() + "/cache/kvx-vellomar/preview/Gallery1/";
    }
    // The picture folder's file address, worked out by hand.
    QString pictureAddress() const { return "file://" + m_dir->path() + "/p%E9%20%23%25/"; }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FormDriver> m_app;
    QString m_pictures;
    QByteArray m_oldCache;
};

void TestPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    qputenv("XDG_CACHE_HOME", m_dir->filePath("cache").toUtf8());
    m_app = std::make_unique<FormDriver>();
    m_app->host.appDir = m_dir->filePath("app");
    QVERIFY(QDir().mkpath(m_app->host.appDir));
}

void TestPreview::cleanup()
{
    m_app.reset();
    rawnames::removeTree(m_dir->path().toUtf8()); // names that are not UTF-8 too
    qputenv("XDG_CACHE_HOME", m_oldCache);
}

void TestPreview::startWithPictures()
{
    const QByteArray folder = m_dir->path().toUtf8() + "/p\xe9 #%";
    QVERIFY(rawnames::makeFolder(folder));
    for (const QByteArray &name :
         {QByteArray("a b.gif"), QByteArray("100%.gif"), QByteArray("x#y.gif"),
          QByteArray("q?.gif"), QByteArray("caf\xe9.gif"), QByteArray("\xc3\xbc.gif"),
          QByteArray("plain.gif")})
        QVERIFY(rawnames::makeFile(folder + '/' + name, "GIF89a"));
    m_pictures = shared::decodeFileName(folder) + "/";
    m_app->store.write(settingkeys::PictureFolder, m_pictures);
    m_app->store.write(settingkeys::Rows, "0");
    m_app->store.write(settingkeys::Columns, "1");
    m_app->store.write(settingkeys::Width, "32");
    m_app->store.write(settingkeys::WebPath, "/av/");
    m_app->start();
    const QString path = m_dir->filePath("t.html");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("<h1>##HEADER##</h1>##PAGES##<a href=\"##PREV##\">&lt;</a><a "
               "href=\"##NEXT##\">&gt;</a>\r\n##TABLE##");
    file.close();
    m_app->openTemplate(path);
    QCOMPARE(m_app->session.TotalPages, QString("4"));
}

void TestPreview::folderAddressEncodesEveryByte_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain") << QByteArray("/home/ann/pics/") << "file:///home/ann/pics/";
    QTest::newRow("no separator at the end")
        << QByteArray("/home/ann/pics") << "file:///home/ann/pics/";
    QTest::newRow("root") << QByteArray("/") << "file:///";
    QTest::newRow("space, hash, percent, question mark")
        << QByteArray("/a b/#1/50%/why?/") << "file:///a%20b/%231/50%25/why%3F/";
    QTest::newRow("markup and quotes")
        << QByteArray("/<b>/\"q\"/'s&t/") << "file:///%3Cb%3E/%22q%22/%27s%26t/";
    QTest::newRow("not UTF-8") << QByteArray("/caf\xe9/\xff/") << "file:///caf%E9/%FF/";
    QTest::newRow("UTF-8") << QByteArray("/\xc3\xbc/") << "file:///%C3%BC/";
    QTest::newRow("unreserved stay") << QByteArray("/a-b.c_d~e/") << "file:///a-b.c_d~e/";
    QTest::newRow("backslash and colon") << QByteArray("/a\\b:c/") << "file:///a%5Cb%3Ac/";
}

void TestPreview::folderAddressEncodesEveryByte()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, address);
    const QString made = gallery::folderUrl(shared::decodeFileName(path));
    QCOMPARE(made, address);
    // The address names that very folder again, byte for byte.
    const QUrl url = QUrl::fromEncoded(made.toLatin1(), QUrl::StrictMode);
    QVERIFY(url.isValid());
    QByteArray back = QByteArray::fromPercentEncoding(url.toEncoded(QUrl::RemoveScheme).mid(2));
    QByteArray wanted = path.endsWith('/') ? path : path + '/';
    QCOMPARE(back, wanted);
}

void TestPreview::previewsGoIntoTheCache_data()
{
    QTest::addColumn<QByteArray>("cache");
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("XDG_CACHE_HOME")
        << QByteArray("/c/x") << QByteArray("/c/x/kvx-vellomar/preview/");
    QTest::newRow("with a separator at the end")
        << QByteArray("/c/x/") << QByteArray("/c/x/kvx-vellomar/preview/");
    QTest::newRow("not set") << QByteArray() << QByteArray("/h/me/.cache/kvx-vellomar/preview/");
    QTest::newRow("relative, and so ignored")
        << QByteArray("cache") << QByteArray("/h/me/.cache/kvx-vellomar/preview/");
    QTest::newRow("not UTF-8") << QByteArray("/c/\xe9")
                               << QByteArray("/c/\xe9/kvx-vellomar/preview/");
}

// The folder as the preview names it when it is refused: a program folder of "/" holds
// every other, so the refusal comes before anything is made or read.
void TestPreview::previewsGoIntoTheCache()
{
    QFETCH(QByteArray, cache);
    QFETCH(QByteArray, folder);
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/h/me");
    qputenv("XDG_CACHE_HOME", cache);
    m_app->host.appDir = "/";
    const shared::GallerySession session;
    const shared::PictureList pictures;
    gallery::GalleryRequest request;
    request.galleryName = "Gallery1";
    const gallery::PreviewOutcome made
        = gallery::buildPreview(session, pictures, request, m_app->host);
    qputenv("HOME", home);
    QCOMPARE(made.refused.text,
             shared::messages::previewInsideProgramFolder(
                 shared::decodeFileName(folder) + "Gallery1/", "/")
                 .text);
    QVERIFY(made.firstPage.isEmpty());
}

void TestPreview::previewIsTheGalleryButForThePictureAddresses()
{
    startWithPictures();
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    const QString gallery = m_app->host.appDir + "/Gallery1/";
    const QMap<QString, QByteArray> generated = treeOf(m_app->host.appDir);

    m_app->chooseFileCommand(1); // File > Preview in Browser
    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"}); // no question, no box
    QCOMPARE(treeOf(m_app->host.appDir), generated);

    const QStringList pages {"page1.html", "page2.html", "page3.html", "page4.html"};
    QCOMPARE(pageFilesIn(gallery), pages);
    QCOMPARE(pageFilesIn(previewFolder()), pages);
    qsizetype pictures = 0;
    for (const QString &page : pages) {
        QByteArray expected = fileBytes(gallery + page);
        pictures += expected.count("src=\"/av/");
        expected.replace("src=\"/av/", "src=\"" + pictureAddress().toLatin1());
        QCOMPARE(fileBytes(previewFolder() + page), expected);
    }
    QCOMPARE(pictures, 7);
    QVERIFY(fileBytes(previewFolder() + "page1.html")
                .contains("src=\"" + pictureAddress().toLatin1() + "a%20b.gif\""));
    QCOMPARE(m_app->host.opened,
             QStringList {"file://" + m_dir->path()
                          + "/cache/kvx-vellomar/"
                            "preview/Gallery1/page1.html"});
    // The web path field and its setting are the gallery's, as before.
    QCOMPARE(m_app->find<QLineEdit>("txtRemotePath")->text(), QString("/av/"));
    QCOMPARE(m_app->store.read(settingkeys::WebPath), QString("/av/"));
}

void TestPreview::previewLeavesTheProgramFolderAlone()
{
    startWithPictures();
    m_app->store.writes.clear();
    m_app->chooseFileCommand(1);
    QVERIFY(m_app->host.shown.isEmpty());
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
    QVERIFY(m_app->store.writes.isEmpty());
    QCOMPARE(pageFilesIn(previewFolder()).size(), 4);
    QCOMPARE(m_app->host.opened.size(), 1);
}

void TestPreview::nextPreviewReplacesTheLast()
{
    startWithPictures();
    m_app->chooseFileCommand(1);
    QFile stray(previewFolder() + "notes.txt"); // not a page: not the preview's to remove
    QVERIFY(stray.open(QIODevice::WriteOnly));
    stray.close();
    m_app->chooseEntry("cmbColumns", 3); // 4 columns: 2 pages
    QTest::keyClicks(m_app->find<QLineEdit>("txtGraphicH"), "9");
    m_app->chooseFileCommand(1);
    QCOMPARE(pageFilesIn(previewFolder()), (QStringList {"page1.html", "page2.html"}));
    QVERIFY(fileBytes(previewFolder() + "page1.html").contains("Page 1 of 2"));
    QVERIFY(fileBytes(previewFolder() + "page1.html").contains("height=\"9\""));
    QVERIFY(QFile::exists(previewFolder() + "notes.txt"));
    QCOMPARE(m_app->host.opened.size(), 2);
    QCOMPARE(m_app->host.opened.at(1), m_app->host.opened.at(0));
    QVERIFY(m_app->host.shown.isEmpty());
}

void TestPreview::previewThatWouldNotFitWritesNothing_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<qint64>("freeFiles");
    QTest::addColumn<bool>("earlierPreview");
    QTest::newRow("no room, first preview") << qint64(100) << qint64(-1) << false;
    QTest::newRow("no room, over an earlier preview") << qint64(100) << qint64(-1) << true;
    QTest::newRow("too many files") << qint64(-1) << qint64(2) << false;
}

void TestPreview::previewThatWouldNotFitWritesNothing()
{
    QFETCH(qint64, freeBytes);
    QFETCH(qint64, freeFiles);
    QFETCH(bool, earlierPreview);
    startWithPictures();
    if (earlierPreview)
        m_app->chooseFileCommand(1);
    const QMap<QString, QByteArray> before = treeOf(m_dir->filePath("cache"));
    m_app->host.opened.clear();
    m_app->host.freeBytes = freeBytes;
    m_app->host.freeFiles = freeFiles;
    m_app->chooseFileCommand(1);

    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    // Generate's own message, about the preview's folder.
    if (freeFiles >= 0)
        QCOMPARE(m_app->host.shown.first().text,
                 shared::messages::tooManyFiles(previewFolder(), 4, 2, earlierPreview).text);
    else
        QVERIFY(m_app->host.shown.first().text.contains(
            " are free on the disk of " + previewFolder() + ".\r\nNothing was written."));
    QVERIFY(m_app->host.staged.size() == (earlierPreview ? 4 : 0));
    QVERIFY(m_app->host.opened.isEmpty());
    if (earlierPreview)
        QCOMPARE(treeOf(m_dir->filePath("cache")), before);
    else
        QVERIFY(pageFilesIn(previewFolder()).isEmpty());
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
}

void TestPreview::cacheInsideTheProgramFolderIsRefused()
{
    qputenv("XDG_CACHE_HOME", (m_app->host.appDir + "/cache").toUtf8());
    startWithPictures();
    m_app->chooseFileCommand(1);
    const QString folder = m_app->host.appDir + "/cache/kvx-vellomar/preview/Gallery1/";
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QCOMPARE(m_app->host.shown.first().text,
             shared::messages::previewInsideProgramFolder(folder, m_app->host.appDir).text);
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
    QVERIFY(m_app->host.opened.isEmpty());

    // Nor through a link that leads there.
    m_app->host.shown.clear();
    QVERIFY(QFile::link(m_app->host.appDir, m_dir->filePath("link")));
    qputenv("XDG_CACHE_HOME", m_dir->filePath("link/c").toUtf8());
    m_app->chooseFileCommand(1);
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
}

void TestPreview::previewNeedsAPictureFolder()
{
    m_app->store.write(settingkeys::PictureFolder, m_dir->filePath("gone") + "/");
    m_app->start();
    QFile file(m_dir->filePath("t.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QAction *preview = m_app->find<QMenu>("mnuFile2")->actions().at(1);
    QVERIFY(!preview->isEnabled());
    m_app->openTemplate(file.fileName());
    QVERIFY(preview->isEnabled());
    m_app->chooseFileCommand(1);
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QCOMPARE(m_app->host.shown.first().text, shared::messages::noPictureFolderForPreview().text);
    QVERIFY(!QDir(m_dir->filePath("cache")).exists());
}

void TestPreview::noBrowserIsExplained()
{
    startWithPictures();
    m_app->host.browserMissing = true;
    m_app->chooseFileCommand(1);
    const QString page
        = "file://" + m_dir->path() + "/cache/kvx-vellomar/preview/Gallery1/page1.html";
    QCOMPARE(m_app->host.opened, QStringList {page});
    QCOMPARE(m_app->host.titles(), QStringList {"Preview in Browser"});
    QCOMPARE(m_app->host.shown.first().text, shared::messages::browserNotStarted(page).text);
    QVERIFY(m_app->host.shown.first().text.endsWith(page));
}

void TestPreview::galleryCreatedBoxOpensTheFolderOrThePreview_data()
{
    QTest::addColumn<host::Answer>("answer");
    QTest::addColumn<QString>("opened"); // below the temporary folder
    QTest::addColumn<bool>("nothingTakesIt");
    QTest::addColumn<QStringList>("titles");
    const QString created = "Gallery Created";
    QTest::newRow("OK") << host::Answer::Ok << QString() << false << QStringList {created};
    QTest::newRow("Open Folder") << host::Answer::OpenFolder << "/app/Gallery1/" << false
                                 << QStringList {created};
    QTest::newRow("Open Folder, no file manager") << host::Answer::OpenFolder << "/app/Gallery1/"
                                                  << true << QStringList {created, "Open Folder"};
    QTest::newRow("Preview in Browser")
        << host::Answer::Preview << "/cache/kvx-vellomar/preview/Gallery1/page1.html" << false
        << QStringList {created};
    QTest::newRow("Preview in Browser, no browser")
        << host::Answer::Preview << "/cache/kvx-vellomar/preview/Gallery1/page1.html" << true
        << QStringList {created, "Preview in Browser"};
}

void TestPreview::galleryCreatedBoxOpensTheFolderOrThePreview()
{
    QFETCH(host::Answer, answer);
    QFETCH(QString, opened);
    QFETCH(bool, nothingTakesIt);
    QFETCH(QStringList, titles);
    startWithPictures();
    m_app->host.createdAnswers = {answer};
    m_app->host.browserMissing = nothingTakesIt;
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), titles);
    if (answer == host::Answer::OpenFolder && nothingTakesIt)
        QCOMPARE(m_app->host.shown.last().text,
                 shared::messages::fileManagerNotStarted(m_app->host.appDir + "/Gallery1/").text);
    QCOMPARE(m_app->host.shown.first().text,
             "Gallery created in:\r\n" + m_app->host.appDir + "/Gallery1/");
    QCOMPARE(m_app->host.shown.first().buttons, host::Buttons::GalleryCreated);
    QCOMPARE(m_app->host.opened,
             opened.isEmpty() ? QStringList() : QStringList {"file://" + m_dir->path() + opened});
    QCOMPARE(pageFilesIn(m_app->host.appDir + "/Gallery1").size(), 4);
    QCOMPARE(pageFilesIn(previewFolder()).size(), answer == host::Answer::Preview ? 4 : 0);
}

void TestPreview::realGalleryCreatedBox_data()
{
    QTest::addColumn<QString>("press"); // a button's text, or a key
    QTest::addColumn<host::Answer>("answer");
    QTest::newRow("Return") << "Return" << host::Answer::Ok;
    QTest::newRow("Escape") << "Escape" << host::Answer::Ok;
    QTest::newRow("OK") << "OK" << host::Answer::Ok;
    QTest::newRow("Open Folder") << "Open Folder" << host::Answer::OpenFolder;
    QTest::newRow("Preview in Browser") << "Preview in Browser" << host::Answer::Preview;
    QTest::newRow("O") << "O" << host::Answer::OpenFolder;
    QTest::newRow("P") << "P" << host::Answer::Preview;
}

// The box as the desktop shows it, answered from inside its own event loop.
void TestPreview::realGalleryCreatedBox()
{
    QFETCH(QString, press);
    QFETCH(host::Answer, answer);
    QWidget window;
    window.show();
    desktop::QtHost host(desktop::steadyMilliseconds, 1000);
    host.setWindow(&window);
    QStringList captions;
    QString text;
    QString defaultButton;
    QMetaObject::invokeMethod(
        &window,
        [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            text = box->text();
            for (QAbstractButton *button : box->buttons())
                captions.append(button->text());
            if (box->defaultButton())
                defaultButton = box->defaultButton()->text();
            const QMap<QString, Qt::Key> keys {{"Return", Qt::Key_Return},
                                               {"Escape", Qt::Key_Escape},
                                               {"O", Qt::Key_O},
                                               {"P", Qt::Key_P}};
            if (keys.contains(press)) {
                QTest::keyClick(box, keys.value(press));
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text().remove('&') == press)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        },
        Qt::QueuedConnection);
    const shared::messages::Message done = shared::messages::galleryCreated("/x/Gallery1/");
    QCOMPARE(host.messageBox(done.text, done.title, host::Buttons::GalleryCreated), answer);
    QCOMPARE(text, QString("Gallery created in:\n/x/Gallery1/"));
    captions.replaceInStrings("&", "");
    captions.sort();
    QCOMPARE(captions, (QStringList {"OK", "Open Folder", "Preview in Browser"}));
    QCOMPARE(defaultButton.remove('&'), QString("OK"));
}

QTEST_MAIN(TestPreview)
#include "tst_preview.moc"

// "Preview in Browser" and the "Gallery Created" box, on the real window, headless.
#include "FormDriver.h"
#include "InodeMarks.h"
#include "RootOnly.h"

#include "app/GenerateMessages.h"
#include "app/PreviewMessages.h"
#include "desktop/QtHost.h"
#include "gallery/Preview.h"
#include "shared/FileNames.h"
#include "shared/Messages.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settingkeys = shared::settingkeys;

namespace {

// The refusals as the window words them, from the outcomes that carry them.
shared::messages::Message previewInsideProgramFolder(const QString &folder,
                                                     const QString &programFolder)
{
    // The outcome is filled in by hand and worded by app::previewRefusal, the same function the
    // window's text comes from. Tests that compare with the result therefore check which outcome
    // was reached and which folders it names, not the exact wording.
    gallery::PreviewOutcome outcome;
    outcome.what = gallery::PreviewOutcome::What::InsideProgramFolder;
    outcome.folder = folder;
    outcome.programFolder = programFolder;
    return app::previewRefusal(outcome);
}

// cache is true when the refused folder is the cache folder itself, level 0 of previewLevels(),
// and false for a folder below it. owner is passed only for a folder that belongs to another user;
// the link and open-to-others refusals leave it at 0.
shared::messages::Message folderRefused(host::OwnFolderRefusal refusal, const QString &folder,
                                        bool cache, quint32 owner = 0)
{
    gallery::PreviewOutcome outcome;
    outcome.what = gallery::PreviewOutcome::What::FolderRefused;
    outcome.refused.refusal = refusal;
    outcome.refused.refusedPath = folder;
    outcome.refused.start = cache;
    outcome.refused.owner = owner;
    return app::previewRefusal(outcome);
}

// Only the folder is set. The outcome's other fields keep their defaults, which buildMessage words
// as a gallery that was created.
shared::messages::Message galleryCreated(const QString &folder)
{
    gallery::BuildOutcome outcome;
    outcome.galleryFolder = folder;
    return app::buildMessage(outcome);
}

// Sorted by name, so the result can be compared with a list. Hidden files such as
// ".page1.html.tmp-abcdefgh" and folders named like a page are left out, and a folder that does
// not exist gives an empty list.
QStringList pageFilesIn(const QString &folder)
{
    return QDir(folder).entryList({"*.html"}, QDir::Files, QDir::Name);
}

// Used as both user and group number. lchown takes plain numbers, so no such account need exist,
// but the number must differ from the user running the test, which is root where it is used.
constexpr uid_t OtherUser = 4243;

// Every entry below folder, hidden ones too, links not followed: a file's bytes, a link's
// target or "<folder>", each with its mode and owner.
QMap<QString, QByteArray> snapshot(const QString &folder)
{
    // The lambda describes one path and treeOf collects the answers by name, so two snapshots are
    // equal only if no entry was added, removed, rewritten or given another mode or owner.
    return treeOf(folder, [](const QString &path) {
        const QFileInfo info(path);
        // lstat describes a link itself and not its target, so the owner of a planted link is
        // compared too. The zeroed struct gives a fixed mode and owner of 0 if the call fails.
        struct stat status = {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        // The link test must come first: isDir() follows links, so a link to a folder would
        // otherwise be recorded as "<folder>" and a changed target would go unnoticed.
        const QByteArray what = info.isSymLink() ? "<link to " + info.symLinkTarget().toUtf8() + ">"
            : info.isDir()                       ? QByteArray("<folder>")
                                                 : fileBytes(path);
        // The mode is in octal and includes the file type: a folder of mode 0700 owned by user
        // 1000 gives "40700 1000 <folder>".
        return QByteArray::number(status.st_mode, 8) + ' ' + QByteArray::number(status.st_uid) + ' '
            + what;
    });
}

// A folder of the user's own that a preview must never touch.
void fillWithOwnFiles(const QString &folder)
{
    // The names are ones a preview of several pages writes, replaces or clears away, so a preview
    // that followed a link into this folder would show up in the snapshot. A failed QVERIFY
    // returns from this helper only; the test is marked as failed, but its caller goes on.
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"page1.html", "page2.html", "page3.html", ".page1.html.tmp-abcdefgh"})
        QVERIFY(rawnames::makeFile(QFile::encodeName(folder + "/" + name),
                                   QByteArray("mine: ") + name));
}

// mkdir takes the umask off the mode, so chmod sets it again exactly: with a umask of 022, a
// wanted 01777 would otherwise come out as 01755. The result is false if the folder is already
// there.
bool makeFolder(const QString &path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return ::mkdir(name.constData(), mode) == 0 && ::chmod(name.constData(), mode) == 0;
}

} // namespace

// Qt Test runs init() and cleanup() around each test and again around each of its data rows, so no
// row sees the files or the window of another. The _data functions run before init(), when m_dir
// is not yet set for their test, which is why their rows hold paths relative to the temporary
// folder.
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
    void cacheInsideTheProgramsRealFolderIsRefused_data();
    void cacheInsideTheProgramsRealFolderIsRefused();
    void previewFoldersAreTheUsersAlone_data();
    void previewFoldersAreTheUsersAlone();
    void foldersThatOthersMayChangeAreRefused_data();
    void foldersThatOthersMayChangeAreRefused();
    void foldersOfAnotherUserAreRefused_data();
    void foldersOfAnotherUserAreRefused();
    void previewRemovesOnlyItsOwnExtraPages();
    void earlierPageThatCannotBeRemovedIsTold();
    void previewNeedsAPictureFolder();
    void noBrowserIsExplained();
    void galleryCreatedBoxOpensTheFolderOrThePreview_data();
    void galleryCreatedBoxOpensTheFolderOrThePreview();
    void buildThatReplacedNothingOffersNothingToOpen();
    void realGalleryCreatedBox_data();
    void realGalleryCreatedBox();

private:
    // The window on a folder of pictures with awkward names, a template open: 7 pictures at
    // 1 row and 2 columns, 4 pages.
    void startWithPictures();
    QString previewFolder() const
    {
        // Ends with a separator, so a file name can be appended directly. The entries of
        // previewLevels() have none, because they are given to mkdir, link and lstat as folder
        // names.
        return m_dir->path() + "/cache/kvx-vellomar/preview/Gallery1/";
    }
    // The cache folder, then the preview's three folders below it.
    QStringList previewLevels() const
    {
        // The tests use the index as a level: 0 is the cache folder, 1 to 3 the folders the
        // preview makes below it. Each entry is the parent of the next, so creating them in order
        // works.
        const QString cache = m_dir->path() + "/cache";
        return {cache, cache + "/kvx-vellomar", cache + "/kvx-vellomar/preview",
                cache + "/kvx-vellomar/preview/Gallery1"};
    }
    // A preview refused with refusal, with every file below the temporary folder unchanged.
    void refusedWithNothingChanged(const shared::messages::Message &refusal, const QString &named);
    // The picture folder's file address, worked out by hand.
    QString pictureAddress() const { return "file://" + m_dir->path() + "/p%E9%20%23%25/"; }

    // Declared before m_app, so the folder would outlive the window even without the explicit
    // reset in cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FormDriver> m_app;
    QString m_pictures;
    // The environment belongs to the whole process, so the value found by init() is kept here and
    // put back by cleanup().
    QByteArray m_oldCache;
};

// Points the cache and the program folder into a fresh temporary folder. The program folder is
// created but the cache folder is not, because several tests check whether the preview makes it.
void TestPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    // Set before the driver is built. Tests that need another cache folder set the variable again
    // afterwards, which works because the preview goes by the value it has when the command is
    // chosen.
    qputenv("XDG_CACHE_HOME", m_dir->filePath("cache").toUtf8());
    m_app = std::make_unique<FormDriver>();
    m_app->host.appDir = m_dir->filePath("app");
    QVERIFY(QDir().mkpath(m_app->host.appDir));
}

// The window is destroyed first, while its files still exist, and the folder is removed after it.
// Tests that change XDG_CACHE_HOME need not restore it themselves, since this runs after a failed
// check too.
void TestPreview::cleanup()
{
    m_app.reset();
    rawnames::removeTree(m_dir->path().toUtf8()); // names that are not UTF-8 too
    qputenv("XDG_CACHE_HOME", m_oldCache);
}

// Called after a test has set its cache and program folders, and before it chooses a command. The
// settings go into the store before start(), and the template is opened last, since the preview
// entry stays disabled without one.
void TestPreview::startWithPictures()
{
    // The byte E9 alone is not valid UTF-8, and the space, # and % each have to be encoded in an
    // address. pictureAddress() is this name written out by hand: "p%E9%20%23%25".
    const QByteArray folder = m_dir->path().toUtf8() + "/p\xe9 #%";
    QVERIFY(rawnames::makeFolder(folder));
    for (const QByteArray &name :
         {QByteArray("a b.gif"), QByteArray("100%.gif"), QByteArray("x#y.gif"),
          QByteArray("q?.gif"), QByteArray("caf\xe9.gif"), QByteArray("\xc3\xbc.gif"),
          QByteArray("plain.gif")})
        QVERIFY(rawnames::makeFile(folder + '/' + name, "GIF89a"));
    // The bytes go through the program's own decoding, so that a name that is not UTF-8 survives
    // as a QString and can be turned back into the same bytes for the address.
    m_pictures = shared::decodeFileName(folder) + "/";
    m_app->store.write(settingkeys::PictureFolder, m_pictures);
    // Rows and columns are stored as positions counted from 0: "0" is 1 row and "1" is 2 columns.
    // Two pictures a page for 7 pictures makes 4 pages, the last with one picture.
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
    // The page lists and counts in the other tests rest on these 4 pages, so a wrong setup is
    // reported here and not as a puzzling difference later.
    QCOMPARE(m_app->session.TotalPages, QString("4"));
}

// The rows expect letters, digits, "-", ".", "_", "~" and the separator to stay and every other
// byte to become % and two capital hex digits. That includes the apostrophe and the colon, and a
// separator is added at the end where the path has none.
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
    // Each byte is encoded as it stands: the single byte E9 becomes %E9, while the two-byte UTF-8
    // letter in the next row becomes %C3%BC.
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
    // Without its scheme the address starts with the two slashes of an empty host, which mid(2)
    // drops: "///a%20b/" becomes "/a%20b/" and decodes to "/a b/".
    QByteArray back = QByteArray::fromPercentEncoding(url.toEncoded(QUrl::RemoveScheme).mid(2));
    QByteArray wanted = path.endsWith('/') ? path : path + '/';
    QCOMPARE(back, wanted);
}

// The first column is the value of XDG_CACHE_HOME, the second the preview folder expected from it.
// Where the value cannot be used, the folder is expected in .cache below the home folder, which
// the test sets to /h/me.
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
    // HOME is put back right after the call and before the first check, because a failed QCOMPARE
    // returns at once and would leave /h/me for the tests that follow. XDG_CACHE_HOME is left to
    // cleanup().
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/h/me");
    qputenv("XDG_CACHE_HOME", cache);
    m_app->host.appDir = "/";
    // An empty session and an empty picture list are enough, since the refusal is decided from the
    // folders alone. buildPreview is called directly here, without the window.
    const shared::GallerySession session;
    const shared::PictureList pictures;
    gallery::GalleryRequest request;
    request.galleryName = "Gallery1";
    const gallery::PreviewOutcome made
        = gallery::buildPreview(session, pictures, request, m_app->host.programFolder(),
                                m_app->host, app::tellingRecovery(m_app->host));
    qputenv("HOME", home);
    // The refusal's text holds the whole folder name, so equal texts mean that the cache folder
    // was worked out as expected. The gallery's own name comes last, as in
    // "/c/x/kvx-vellomar/preview/Gallery1/".
    QCOMPARE(app::previewRefusal(made).text,
             previewInsideProgramFolder(shared::decodeFileName(folder) + "Gallery1/", "/").text);
    QVERIFY(made.firstPage.isEmpty());
}

void TestPreview::previewIsTheGalleryButForThePictureAddresses()
{
    startWithPictures();
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), QStringList {"Gallery Created"});
    const QString gallery = m_app->host.appDir + "/Gallery1/";
    // Taken after Generate and before the preview, so the later comparison shows that the preview
    // changed nothing in the gallery just made.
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
        // Counted before the addresses are replaced. The total of 7 below proves that each
        // picture's address was there to be replaced; with none, the comparison of the pages would
        // say nothing about the addresses.
        pictures += expected.count("src=\"/av/");
        expected.replace("src=\"/av/", "src=\"" + pictureAddress().toLatin1());
        QCOMPARE(fileBytes(previewFolder() + page), expected);
    }
    QCOMPARE(pictures, 7);
    // The folder's address is followed by the picture's name encoded in the same way: "a b.gif"
    // becomes "a%20b.gif".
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
    // The setup has written settings of its own; clearing the record leaves only what the preview
    // itself writes, which must be nothing.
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
    // The entry is counted from 0, so 3 means 4 columns. With 1 row that is 4 pictures a page, and
    // 7 pictures need 2 pages, so page3.html and page4.html of the first preview have to go.
    m_app->chooseEntry("cmbColumns", 3); // 4 columns: 2 pages
    // Typed but not generated or saved: the preview has to take the value from the field as it
    // stands, which the height="9" below confirms.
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

// A value of -1 marks the limit that a row does not test. The rows with 100 free bytes run out of
// room, and the last has 2 free files for the 4 pages needed.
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
    // Taken after the earlier preview, if there is one, so a refused second preview must leave all
    // four of its pages as they were. The addresses opened so far are cleared for the same reason:
    // only the second attempt counts.
    const QMap<QString, QByteArray> before = treeOf(m_dir->filePath("cache"));
    m_app->host.opened.clear();
    m_app->host.freeBytes = freeBytes;
    m_app->host.freeFiles = freeFiles;
    m_app->chooseFileCommand(1);

    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    // Generate's own message, about the preview's folder.
    if (freeFiles >= 0)
        QCOMPARE(m_app->host.shown.first().text, [&] {
            gallery::BuildOutcome tooMany;
            tooMany.what = gallery::BuildOutcome::What::TooManyFiles;
            tooMany.galleryFolder = previewFolder();
            tooMany.earlier = earlierPreview;
            tooMany.needed = 4;
            tooMany.available = 2;
            return app::buildMessage(tooMany).text;
        }());
    else
        QVERIFY(m_app->host.shown.first().text.contains(
            " are free on the disk of " + previewFolder() + ".\r\nNothing was written."));
    // The record of staged files is not cleared between the two previews. The 4 are the earlier
    // preview's pages, so the refused one has staged none.
    QVERIFY(m_app->host.staged.size() == (earlierPreview ? 4 : 0));
    QVERIFY(m_app->host.opened.isEmpty());
    if (earlierPreview)
        QCOMPARE(treeOf(m_dir->filePath("cache")), before);
    else
        QVERIFY(!QFileInfo::exists(previewFolder())); // made for it, and removed again
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
}

void TestPreview::cacheInsideTheProgramFolderIsRefused()
{
    qputenv("XDG_CACHE_HOME", (m_app->host.appDir + "/cache").toUtf8());
    startWithPictures();
    m_app->chooseFileCommand(1);
    // The message names the whole folder the preview would have used, though no part of it exists;
    // the program folder must still be empty afterwards.
    const QString folder = m_app->host.appDir + "/cache/kvx-vellomar/preview/Gallery1/";
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QCOMPARE(m_app->host.shown.first().text,
             previewInsideProgramFolder(folder, m_app->host.appDir).text);
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
    QVERIFY(m_app->host.opened.isEmpty());

    // Nor through a link that leads there.
    m_app->host.shown.clear();
    // The link's target exists but the folder "c" below it does not. The refusal therefore has to
    // follow the link in the part of the path that exists, not compare the names alone.
    QVERIFY(QFile::link(m_app->host.appDir, m_dir->filePath("link")));
    qputenv("XDG_CACHE_HOME", m_dir->filePath("link/c").toUtf8());
    m_app->chooseFileCommand(1);
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QVERIFY(QDir(m_app->host.appDir).isEmpty());
}

// Call this last in a test, when all folders and links are in place, because the first snapshot is
// taken here. The preview is then chosen once, and the whole temporary folder, with modes and
// owners, must come out the same.
void TestPreview::refusedWithNothingChanged(const shared::messages::Message &refusal,
                                            const QString &named)
{
    const QMap<QString, QByteArray> before = snapshot(m_dir->path());
    // An empty snapshot would equal another empty one and prove nothing. The picture folder with
    // its 7 files alone gives more than 4 entries.
    QVERIFY(before.size() > 4);
    m_app->chooseFileCommand(1);
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QCOMPARE(m_app->host.shown.first().text, refusal.text);
    // The expected text comes from the program's own wording, so comparing the two would not
    // notice a message that leaves out the folder. This check does.
    QVERIFY(refusal.text.contains(named));
    QCOMPARE(snapshot(m_dir->path()), before);
    QVERIFY(m_app->host.opened.isEmpty());
}

void TestPreview::cacheInsideTheProgramsRealFolderIsRefused_data()
{
    // Below the temporary folder: real/app, which the link "via" leads to as via/app, and
    // the link "applink" as itself.
    QTest::addColumn<QString>("programFolder");
    QTest::addColumn<QString>("cache");
    QTest::newRow("the program's folder reached through a link, the cache in its real folder")
        << "via/app"
        << "real/app/cache";
    QTest::newRow("the program's folder a link, the cache in its real folder") << "applink"
                                                                               << "real/app/cache";
    QTest::newRow("the cache reached through a link into the program's folder") << "real/app"
                                                                                << "via/app/cache";
    // Here the cache folder is the program folder itself and not a folder inside it; the preview's
    // folders would still land in it, so it is refused too.
    QTest::newRow("the cache folder the program's real folder") << "via/app"
                                                                << "real/app";
}

void TestPreview::cacheInsideTheProgramsRealFolderIsRefused()
{
    QFETCH(QString, programFolder);
    QFETCH(QString, cache);
    QVERIFY(QDir().mkpath(m_dir->filePath("real/app")));
    QVERIFY(QFile::link(m_dir->filePath("real"), m_dir->filePath("via")));
    QVERIFY(QFile::link(m_dir->filePath("real/app"), m_dir->filePath("applink")));
    // Replaces the folder that init() set up. The expected message keeps both names as they are
    // given here, links included, although the decision rests on where they really lead.
    m_app->host.appDir = m_dir->filePath(programFolder);
    qputenv("XDG_CACHE_HOME", m_dir->filePath(cache).toUtf8());
    startWithPictures();
    refusedWithNothingChanged(
        previewInsideProgramFolder(m_dir->filePath(cache) + "/kvx-vellomar/preview/Gallery1/",
                                   m_app->host.appDir),
        m_app->host.appDir);
    QVERIFY(QDir(m_dir->filePath("real/app")).isEmpty());
}

void TestPreview::previewFoldersAreTheUsersAlone_data()
{
    QTest::addColumn<QString>("cache"); // below the temporary folder
    QTest::addColumn<QString>("made"); // the first folder the preview makes
    QTest::addColumn<QString>("reached"); // where the cache's link leads, if it is one
    // Neither "new" nor "new/cache" exists, so the preview has to make five folders, from "new"
    // down to "Gallery1", and all five are checked.
    QTest::newRow("every folder made") << "new/cache"
                                       << "new"
                                       << "";
    QTest::newRow("the cache folder there") << "cache"
                                            << "cache/kvx-vellomar"
                                            << "";
    QTest::newRow("the cache folder a link to one of the user's") << "cache"
                                                                  << "elsewhere/kvx-vellomar"
                                                                  << "elsewhere";
}

// The folders the preview makes are the user's alone; a cache folder that the user has made
// a link is the user's own choice and followed.
void TestPreview::previewFoldersAreTheUsersAlone()
{
    QFETCH(QString, cache);
    QFETCH(QString, made);
    QFETCH(QString, reached);
    if (!reached.isEmpty()) {
        QVERIFY(QDir().mkpath(m_dir->filePath(reached)));
        QVERIFY(QFile::link(m_dir->filePath(reached), m_dir->filePath(cache)));
    }
    qputenv("XDG_CACHE_HOME", m_dir->filePath(cache).toUtf8());
    // umask can be read only by setting it, so it is set to 0 for a moment and then to the old
    // value without its group and other bits. With 022 that leaves 0: a folder made with a plain
    // 0777 would stay 0777 and fail the check for 0700 below.
    const mode_t mask = ::umask(0);
    auto restoreMask = qScopeGuard([&] { ::umask(mask); });
    ::umask(mask & ~mode_t(0077)); // so that only the program can keep others out
    startWithPictures();
    m_app->chooseFileCommand(1);
    QVERIFY(m_app->host.shown.isEmpty());
    const QString real = reached.isEmpty() ? cache : reached;
    QCOMPARE(pageFilesIn(m_dir->filePath(real + "/kvx-vellomar/preview/Gallery1")).size(), 4);
    // The address keeps the cache folder's name as the variable gives it, even where that is a
    // link and the files are really in "elsewhere".
    QCOMPARE(m_app->host.opened,
             QStringList {"file://" + m_dir->filePath(cache)
                          + "/kvx-vellomar/preview/Gallery1/page1.html"});
    // Walks up from the gallery's folder by cutting off the last part, and stops once the path is
    // shorter than the first folder made. In the row with the link it ends at
    // elsewhere/kvx-vellomar, so the mode of "elsewhere", which the test made, is not checked.
    for (QString folder = m_dir->filePath(real + "/kvx-vellomar/preview/Gallery1");
         folder.size() >= m_dir->filePath(made).size();
         folder = folder.left(folder.lastIndexOf('/'))) {
        struct stat info = {};
        QVERIFY(::lstat(QFile::encodeName(folder).constData(), &info) == 0);
        // The mask 07777 keeps the set-user, set-group and sticky bits as well, so the mode has to
        // be exactly 0700.
        QCOMPARE(info.st_mode & 07777, mode_t(0700));
    }
}

void TestPreview::foldersThatOthersMayChangeAreRefused_data()
{
    // Where in previewLevels() the folder refused is (0: the cache folder), and what it is: a
    // link to a folder of the user's (-1), or a folder of this mode that holds such files.
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("cacheMode");
    QTest::newRow("kvx-vellomar a link") << 1 << -1 << 0700;
    QTest::newRow("preview a link") << 2 << -1 << 0700;
    QTest::newRow("the gallery's folder a link") << 3 << -1 << 0700;
    // A cache folder of mode 1777 is accepted, unlike one of mode 0777: the refusal expected here
    // is about the link three levels down, not about the cache.
    QTest::newRow("the gallery's folder a link, in a shared cache (mode 1777)") << 3 << -1 << 01777;
    QTest::newRow("a cache folder that others may write") << 0 << 0777 << 0777;
    QTest::newRow("a cache folder that its group may write") << 0 << 0770 << 0770;
    QTest::newRow("kvx-vellomar that others may write") << 1 << 0777 << 0700;
    QTest::newRow("preview that others may write") << 2 << 0777 << 0700;
    QTest::newRow("the gallery's folder that others may write") << 3 << 0777 << 0700;
    QTest::newRow("the gallery's folder that its group may write") << 3 << 0770 << 0700;
    // The sticky bit is enough for the cache folder but not for the preview's own folders: the
    // same 01777 is accepted at level 0 and refused at level 3.
    QTest::newRow("the gallery's folder that others may write, in a shared cache")
        << 3 << 01777 << 01777;
}

void TestPreview::foldersThatOthersMayChangeAreRefused()
{
    QFETCH(int, level);
    QFETCH(int, mode);
    QFETCH(int, cacheMode);
    startWithPictures();
    const QStringList levels = previewLevels();
    const QString &refused = levels.at(level);
    // The folders above the refused one get modes the preview accepts, so the refusal can only be
    // about the level under test. For level 0 the loop does nothing, and the folder is made
    // further down.
    for (int i = 0; i < level; ++i)
        QVERIFY(makeFolder(levels.at(i), i == 0 ? mode_t(cacheMode) : 0700));
    namespace messages = shared::messages;
    messages::Message refusal;
    if (mode < 0) {
        fillWithOwnFiles(m_dir->filePath("Documents"));
        QVERIFY(QFile::link(m_dir->filePath("Documents"), refused));
        // The last argument is false because a link is refused only below the cache folder: the
        // rows with a link start at level 1, and a cache folder that is a link is followed.
        refusal = folderRefused(host::OwnFolderRefusal::Link, refused, false);
    } else {
        fillWithOwnFiles(refused);
        // Set after the files are made, since mkpath leaves the mode to the umask.
        QVERIFY(::chmod(QFile::encodeName(refused).constData(), mode_t(mode)) == 0);
        refusal = folderRefused(host::OwnFolderRefusal::OpenToOthers, refused, level == 0);
    }
    refusedWithNothingChanged(refusal, refused);
}

void TestPreview::foldersOfAnotherUserAreRefused_data()
{
    QTest::addColumn<int>("level"); // in previewLevels(), as above
    QTest::addColumn<bool>("planted"); // below it, its owner's link to a folder of the user's
    QTest::newRow("the cache folder") << 0 << false;
    QTest::newRow("kvx-vellomar") << 1 << false;
    QTest::newRow("preview") << 2 << false;
    QTest::newRow("the gallery's folder") << 3 << false;
    QTest::newRow("kvx-vellomar in a shared cache, the gallery's folder a link planted there")
        << 1 << true;
}

void TestPreview::foldersOfAnotherUserAreRefused()
{
    QFETCH(int, level);
    QFETCH(bool, planted);
    // Only root can give a folder to another user. Root could also write into such a folder, so
    // the refusal has to come from the program's own check of the owner and not from a failed
    // write.
    ROOT_OR_SKIP(::geteuid() == 0, "another user's folders");
    startWithPictures();
    const QStringList levels = previewLevels();
    const QString &refused = levels.at(level);
    // lchown changes the link itself. chown would follow it and give the user's Documents folder
    // to the other user.
    auto giveAway = [](const QString &path) {
        return ::lchown(QFile::encodeName(path).constData(), OtherUser, OtherUser) == 0;
    };
    for (int i = 0; i < level; ++i)
        QVERIFY(makeFolder(levels.at(i), planted && i == 0 ? 01777 : 0700));
    if (planted) {
        // With level 1 this makes kvx-vellomar and preview, both given away; the gallery's folder,
        // level 3, is then a link. The refusal expected is about kvx-vellomar, the first folder of
        // the other user, so the link is never reached.
        for (int i = level; i < 3; ++i)
            QVERIFY(makeFolder(levels.at(i), 0755) && giveAway(levels.at(i)));
        fillWithOwnFiles(m_dir->filePath("Documents"));
        QVERIFY(QFile::link(m_dir->filePath("Documents"), levels.at(3)));
        QVERIFY(giveAway(levels.at(3)));
    } else {
        fillWithOwnFiles(refused);
        // With mode 0700 nobody but the owner may change the folder, so its owner is the one thing
        // left to refuse it for.
        QVERIFY(::chmod(QFile::encodeName(refused).constData(), 0700) == 0 && giveAway(refused));
    }
    refusedWithNothingChanged(
        folderRefused(host::OwnFolderRefusal::OthersFolder, refused, level == 0, OtherUser),
        refused);
}

// Of what an earlier preview's folder holds, only the pages this one does not write again and
// hidden files of the preview's own are removed.
void TestPreview::previewRemovesOnlyItsOwnExtraPages()
{
    startWithPictures();
    m_app->chooseFileCommand(1); // 4 pages
    const QString folder = previewFolder();
    const QString own = m_dir->filePath("Documents");
    fillWithOwnFiles(own);
    // The earlier preview wrote only 4 pages, so this one is recognised by its name alone, and it
    // is expected to go.
    QVERIFY(rawnames::makeFile(QFile::encodeName(folder + "page9.html"), "an earlier page"));
    QVERIFY(rawnames::makeFile(QFile::encodeName(folder + ".page1.html.tmp-abcdefgh"), "cut"));
    QVERIFY(rawnames::makeFile(QFile::encodeName(folder + "notes.txt"), "notes"));
    // Has the same ending as the hidden file above, but what comes before it is not a page's name,
    // so it must stay.
    QVERIFY(rawnames::makeFile(QFile::encodeName(folder + ".notes.txt.tmp-abcdefgh"), "x"));
    // A link with a page's name stays, while the link below, with the name of a preview's hidden
    // file, is removed. In both cases the user's file it leads to must be untouched, which the
    // snapshot of Documents checks.
    QVERIFY(QFile::link(own + "/page1.html", folder + "page7.html"));
    QVERIFY(QFile::link(own + "/page2.html", folder + ".page2.html.tmp-abcdefgh"));
    QVERIFY(QDir().mkdir(folder + "page8.html"));
    const QMap<QString, QByteArray> ownBefore = snapshot(own);

    m_app->chooseEntry("cmbColumns", 3); // 4 columns: 2 pages
    m_app->chooseFileCommand(1);
    QVERIFY(m_app->host.shown.isEmpty());
    // Hidden files are not listed unless asked for, and the ones that should be gone are among
    // them; without these flags the check would miss any left behind.
    QStringList left = QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    QCOMPARE(left,
             (QStringList {".notes.txt.tmp-abcdefgh", "notes.txt", "page1.html", "page2.html",
                           "page7.html", "page8.html"}));
    QVERIFY(QFileInfo(folder + "page7.html").isSymLink());
    QVERIFY(fileBytes(folder + "page1.html").contains("Page 1 of 2"));
    QCOMPARE(snapshot(own), ownBefore);
}

// A page of the earlier, longer preview marked immutable: not even root may remove it.
void TestPreview::earlierPageThatCannotBeRemovedIsTold()
{
    startWithPictures();
    m_app->chooseFileCommand(1); // 4 pages
    const QString folder = previewFolder();
    const QString page4 = folder + "page4.html";
    // The test is skipped where the file cannot be marked, for instance without root or on a file
    // system that has no such flag.
    ROOT_OR_SKIP(markInode(page4, FS_IMMUTABLE_FL, true), "marking a file immutable");
    // Takes the mark off on every way out of the test, failed checks included; otherwise cleanup()
    // could not remove the temporary folder.
    auto unmark = qScopeGuard([&] { markInode(page4, FS_IMMUTABLE_FL, false); });

    m_app->chooseEntry("cmbColumns", 3); // 4 columns: 2 pages
    m_app->chooseFileCommand(1);
    const QString page = "file://" + folder + "page1.html";
    // The page is opened both times: a leftover page does not stop the preview, it is only told of
    // in a box.
    QCOMPARE(m_app->host.opened, (QStringList {page, page}));
    QCOMPARE(m_app->host.titles(), QStringList {"Preview in Browser"});
    const QString text = m_app->host.shown.first().text;
    QCOMPARE(text, app::earlierPagesLeft(folder, shared::Error::system(EPERM)).text);
    QVERIFY(text.startsWith("The preview is ready, but pages of an earlier, longer preview could "
                            "not be removed from "));
    QVERIFY(text.endsWith(":\r\n" + shared::messages::reason(shared::Error::system(EPERM))));
    // The second preview needs 2 pages. page3.html is gone, and page4.html alone is left because
    // of its mark.
    QCOMPARE(pageFilesIn(folder), (QStringList {"page1.html", "page2.html", "page4.html"}));
    QVERIFY(fileBytes(folder + "page1.html").contains("Page 1 of 2"));
}

void TestPreview::previewNeedsAPictureFolder()
{
    // No folder "gone" is ever made, so the setting names a picture folder that does not exist.
    m_app->store.write(settingkeys::PictureFolder, m_dir->filePath("gone") + "/");
    m_app->start();
    QFile file(m_dir->filePath("t.html"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // Position 1 is the same entry that chooseFileCommand(1) chooses. It is disabled until a
    // template is open; an empty template file is enough to enable it.
    QAction *preview = m_app->find<QMenu>("mnuFile2")->actions().at(1);
    QVERIFY(!preview->isEnabled());
    m_app->openTemplate(file.fileName());
    QVERIFY(preview->isEnabled());
    m_app->chooseFileCommand(1);
    QCOMPARE(m_app->host.titles(), QStringList {"No preview"});
    QCOMPARE(m_app->host.shown.first().text, app::noPictureFolderForPreview().text);
    // The picture folder is checked before any folder of the preview is made.
    QVERIFY(!QDir(m_dir->filePath("cache")).exists());
}

void TestPreview::noBrowserIsExplained()
{
    startWithPictures();
    m_app->host.browserMissing = true;
    m_app->chooseFileCommand(1);
    const QString page
        = "file://" + m_dir->path() + "/cache/kvx-vellomar/preview/Gallery1/page1.html";
    // The address is recorded even though nothing took it, so the preview was written and passed
    // on before the box appeared.
    QCOMPARE(m_app->host.opened, QStringList {page});
    QCOMPARE(m_app->host.titles(), QStringList {"Preview in Browser"});
    QCOMPARE(m_app->host.shown.first().text, app::browserNotStarted(page).text);
    QVERIFY(m_app->host.shown.first().text.endsWith(page));
}

void TestPreview::galleryCreatedBoxOpensTheFolderOrThePreview_data()
{
    // The answer is what the user picks in the Gallery Created box. A second title is expected
    // only where the folder or page could not be opened.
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
    // The one flag stands for a missing browser and for a missing file manager, because both
    // requests go through the same record of opened addresses.
    m_app->host.browserMissing = nothingTakesIt;
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), titles);
    if (answer == host::Answer::OpenFolder && nothingTakesIt)
        QCOMPARE(m_app->host.shown.last().text,
                 app::fileManagerNotStarted(m_app->host.appDir + "/Gallery1/").text);
    QCOMPARE(m_app->host.shown.first().text,
             "Gallery created in:\r\n" + m_app->host.appDir + "/Gallery1/");
    QCOMPARE(m_app->host.shown.first().buttons, host::Buttons::GalleryCreated);
    QCOMPARE(m_app->host.opened,
             opened.isEmpty() ? QStringList() : QStringList {"file://" + m_dir->path() + opened});
    QCOMPARE(pageFilesIn(m_app->host.appDir + "/Gallery1").size(), 4);
    // The preview is made only when it is asked for. After the other answers its folder does not
    // exist, and the list is empty.
    QCOMPARE(pageFilesIn(previewFolder()).size(), answer == host::Answer::Preview ? 4 : 0);
}

// Only a created gallery is offered to be opened: a build that replaced nothing ends with a
// plain box, whatever the Gallery Created box would have been answered.
void TestPreview::buildThatReplacedNothingOffersNothingToOpen()
{
    startWithPictures();
    // A folder with a page's name stands where the second page has to go. The gallery's folder
    // thereby exists already, so the build first asks, and is told Yes, before it fails.
    QVERIFY(QDir().mkpath(m_app->host.appDir + "/Gallery1/page2.html"));
    m_app->host.answers = {host::Answer::Yes};
    m_app->host.createdAnswers = {host::Answer::OpenFolder};
    m_app->pressGenerate();
    QCOMPARE(m_app->host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QVERIFY(m_app->host.shown.last().text.contains("page2.html"));
    QCOMPARE(m_app->host.shown.last().buttons, host::Buttons::Ok);
    // The prepared answer is still waiting, which proves that the box with the Open Folder button
    // was not shown.
    QCOMPARE(m_app->host.createdAnswers, QList<host::Answer> {host::Answer::OpenFolder});
    QVERIFY(m_app->host.opened.isEmpty());
    // No page is left behind, not even page1.html, which had nothing in its way. The folder
    // page2.html is still there but does not count as a file.
    QCOMPARE(pageFilesIn(m_app->host.appDir + "/Gallery1").size(), 0);
}

void TestPreview::realGalleryCreatedBox_data()
{
    // "O" and "P" are pressed without Alt. Return and Escape must both give OK, so neither can
    // open anything by accident.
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
    // messageBox() does not return until the box is closed, so the answer is queued beforehand and
    // runs once the box's own event loop is going. It captures local variables by reference, which
    // works because they outlive that call.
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
            // A press found here is sent to the box as a key, the way a user types without
            // choosing a button first. Any other is taken as a caption and clicked.
            const QMap<QString, Qt::Key> keys {{"Return", Qt::Key_Return},
                                               {"Escape", Qt::Key_Escape},
                                               {"O", Qt::Key_O},
                                               {"P", Qt::Key_P}};
            if (keys.contains(press)) {
                QTest::keyClick(box, keys.value(press));
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                // The caption may hold an & that marks its shortcut letter, which is taken out
                // before comparing.
                if (button->text().remove('&') == press)
                    QTest::mouseClick(button, Qt::LeftButton);
            }
        },
        Qt::QueuedConnection);
    const shared::messages::Message done = galleryCreated("/x/Gallery1/");
    QCOMPARE(host.messageBox(done.text, done.title, host::Buttons::GalleryCreated), answer);
    // The message separates its lines with \r\n, and the box is expected to show a plain \n.
    QCOMPARE(text, QString("Gallery created in:\n/x/Gallery1/"));
    captions.replaceInStrings("&", "");
    // The order of the buttons depends on the desktop's style, so the captions are sorted and only
    // the set of them is checked.
    captions.sort();
    QCOMPARE(captions, (QStringList {"OK", "Open Folder", "Preview in Browser"}));
    QCOMPARE(defaultButton.remove('&'), QString("OK"));
}

// Makes the application object and runs the tests. The .moc file has to be included below because
// a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestPreview)
#include "tst_preview.moc"

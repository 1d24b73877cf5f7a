#include "app/GenerateMessages.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "setup/PageCount.h"

#include "Acls.h"
#include "InChild.h"
#include "InodeMarks.h"
#include "PageCells.h"
#include "RootOnly.h"
#include "TestFiles.h"
#include "TestHost.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <climits>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <new>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

using gallery::GalleryRequest;

namespace {

// How the system's writev behaves in this test: as a write that a signal or a disk near its
// quota stops short, after at most this many bytes; 0: as the system does.
struct ShortWrites
{
    size_t most = 0;
    int cutInsideAPiece = 0; // writes that stopped in the middle of a piece
    size_t written = 0; // bytes, all writes together
    // Far more than the test's pages: a writer that never gets to the end is stopped here,
    // with a full disk, before it fills the real one.
    static constexpr size_t Bound = size_t(1) << 20;
};
ShortWrites g_shortWrites;

} // namespace

// The pages are written through writev (host::writeAllPieces): this one, cut short on demand.
extern "C" ssize_t writev(int fd, const iovec *parts, int count)
{
    if (g_shortWrites.most == 0)
        return ::syscall(SYS_writev, fd, parts, count);
    if (g_shortWrites.written > ShortWrites::Bound) {
        errno = ENOSPC;
        return -1;
    }
    std::vector<iovec> cut;
    size_t left = g_shortWrites.most;
    for (int i = 0; i < count && left > 0; ++i) {
        const size_t take = std::min(parts[i].iov_len, left);
        cut.push_back({parts[i].iov_base, take});
        left -= take;
        if (take < parts[i].iov_len)
            ++g_shortWrites.cutInsideAPiece;
    }
    const ssize_t written = ::syscall(SYS_writev, fd, cut.data(), int(cut.size()));
    if (written > 0)
        g_shortWrites.written += size_t(written);
    return written;
}

namespace {

// A picture's cell on this file's pages: 32 by 40, under /av/.
QByteArray cell(const QByteArray &name)
{
    return cell("/av/" + name, name, "32", "40");
}

// A page that ends in ##TABLE## closes with Closing and one more line end: the table has its own,
// and the builder adds one after the whole template.
const QByteArray Opening = "<table border=\".5\" width=\"32\" height=\"40\">\r\n";
const QByteArray Closing = "</table>\r\n";

// Every entry of the folder, hidden ones too, with its bytes and permission bits.
struct Entry
{
    QByteArray bytes;
    // The whole st_mode, file type included, so a page that turns from a link or folder into a
    // plain file also makes two snapshots differ.
    uint mode = 0;
    // Lets QCOMPARE compare two whole snapshots: names, bytes and modes must all agree.
    bool operator==(const Entry &) const = default;
};
// Hidden entries are listed so that a staged page left behind counts as a difference. Owner, group
// and inode flags are not recorded; tests that care for those look at them separately.
QMap<QString, Entry> snapshot(const QString &folder)
{
    QMap<QString, Entry> entries;
    for (const QString &name : QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                      | QDir::NoDotAndDotDot)) {
        // Filled by lstat, which describes a link itself and not its target. Should the call fail,
        // the mode stays 0.
        struct stat info = {};
        ::lstat(QFile::encodeName(folder + "/" + name).constData(), &info);
        entries.insert(name, {fileBytes(folder + "/" + name), uint(info.st_mode)});
    }
    return entries;
}

// An ordinary user who builds, another one and a group neither of them is in; none of them
// needs to exist in the user database.
constexpr uid_t Builder = 4242;
// Owns a page that Builder may not replace in a sticky folder. The refusal text names this user by
// number, 4243, so the two must be changed together.
constexpr uid_t OtherUser = 4243;
// Shows up as 4344 in the message about pages that lost their group; the expected text there holds
// the same number.
constexpr gid_t OtherGroup = 4344;

constexpr int Marks = FS_APPEND_FL | FS_IMMUTABLE_FL;

// Acts on a link itself, not on its target. An id of -1 leaves that half as it is, which
// replacedPagesKeepTheirGroup() uses to change the group alone.
bool changeOwner(const QString &path, uid_t uid, gid_t gid)
{
    return ::lchown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

// All zero where the entry cannot be looked at, so a comparison with a real mode or group then
// fails.
struct stat statOf(const QString &path)
{
    struct stat info = {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// How many staged pages (".pageN.html.tmp-…") this process has open now, as the system
// lists its descriptors.
qint64 stagedPagesOpen()
{
    DIR *fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    qint64 open = 0;
    while (const dirent *entry = ::readdir(fds)) {
        const QByteArray fd = QByteArray("/proc/self/fd/") + entry->d_name;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(fd.constData(), target, sizeof target);
        if (size <= 0)
            continue;
        const QByteArray path(target, size);
        const QByteArray name = path.mid(path.lastIndexOf('/') + 1);
        if (name.startsWith(".page") && name.contains(".tmp-"))
            ++open;
    }
    ::closedir(fds);
    return open;
}

rlimit openFilesLimit()
{
    rlimit limit = {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return limit;
}

// How the refusal of a gallery too large for its disk words that much free space:
// "only ... are free".
QString onlyFree(qint64 free)
{
    gallery::BuildOutcome tooLarge;
    tooLarge.what = gallery::BuildOutcome::What::TooLarge;
    tooLarge.available = free;
    const QString text = app::buildMessage(tooLarge).text;
    const qsizetype from = text.indexOf("only ");
    const QString end = " are free";
    return text.mid(from, text.indexOf(end, from) + end.size() - from);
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
    void reusedFolderKeepsHigherPages();
    void removesPagesThatAKilledBuildLeftHalfWritten();
    void failureBeforeTheRenamesLeavesTheEarlierGallery_data();
    void failureBeforeTheRenamesLeavesTheEarlierGallery();
    void failedRenameSaysWhichPagesWereReplaced();
    void folderRemovedDuringTheRenamesIsTold();
    void cancelLeavesTheEarlierGallery();
    void fullDiskMidwayLeavesTheEarlierGallery();
    void spaceCheckRefusesBeforeAnythingIsWritten();
    void pageOverOneGibIsRefusedBeforeAnyIsBuilt();
    void galleryOfMoreThanTheMostPagesIsRefusedBeforeAnyIsBuilt_data();
    void galleryOfMoreThanTheMostPagesIsRefusedBeforeAnyIsBuilt();
    void replacedPagesKeepTheirPermissionsAndLinksBecomeFiles();
    void outOfMemoryIsReported();
    void spaceCheckCountsWholeBlocksAndFreeFiles_data();
    void spaceCheckCountsWholeBlocksAndFreeFiles();
    void folderThatAppearsDuringTheSyncIsSeenBeforeTheFirstRename();
    void progressCoversEveryStageInOrder();
    void renamesAreShownAtMostEvery50Ms();
    void cancelWorksUntilTheFirstRename_data();
    void cancelWorksUntilTheFirstRename();
    void newFolderThatEndsEmptyIsRemoved_data();
    void newFolderThatEndsEmptyIsRemoved();
    void fileMarkedImmutableStopsTheBuildBeforeAnyWrite_data();
    void fileMarkedImmutableStopsTheBuildBeforeAnyWrite();
    void folderOrOwnerThatKeepsAPageRefusesBeforeStaging_data();
    void folderOrOwnerThatKeepsAPageRefusesBeforeStaging();
    void folderMarkedDuringTheSyncKeepsTheStagedFilesAndSaysSo();
    void replacedPagesKeepTheirGroup_data();
    void replacedPagesKeepTheirGroup();
    void replacedPagesKeepTheirAccessAcl_data();
    void replacedPagesKeepTheirAccessAcl();
    void buildsWhereTheDiskSetsNoLimit_data();
    void buildsWhereTheDiskSetsNoLimit();
    void spaceCheckCountsOnlyWhatAUserMayWrite();
    void shortWriteNeverLeavesACutPage_data();
    void shortWriteNeverLeavesACutPage();
    void writesStoppedInsideAPieceGoOnWhereTheyStopped_data();
    void writesStoppedInsideAPieceGoOnWhereTheyStopped();
    void morePagesThanMayStayOpenAreTheSame_data();
    void morePagesThanMayStayOpenAreTheSame();
    void stagedPagesOpenAtOnceStayWithinTheBudget_data();
    void stagedPagesOpenAtOnceStayWithinTheBudget();
    void halfAsManyStayOpenAfterTooManyOpenFiles();

private:
    void build(const shared::PictureList &pictures, int rows, int columns,
               const QString &name = QStringLiteral("Gallery1"));
    // The same in a forked child, after setUp there (another user, a limit), then afterBuild:
    // what it showed and staged, the system's errors and m_seen come back. False when the
    // child could not be made or set up.
    bool buildInChild(const std::function<bool()> &setUp, const shared::PictureList &pictures,
                      int rows, int columns, const std::function<void()> &afterBuild = {});
    // An earlier gallery of three pages the user has made their own, and a file of theirs.
    void makeEarlierGallery();

    std::unique_ptr<QTemporaryDir> m_appDir;
    TestHost m_host;
    shared::GallerySession m_session;
    GalleryRequest m_request;
    QString m_folder;
    QList<qint64> m_seen; // what a test noted during a build, in a child too
};

void TestGalleryBuild::init()
{
    m_appDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appDir->isValid());
    m_host = TestHost();
    m_host.appDir = m_appDir->path();
    m_session = shared::GallerySession();
    m_session.TemplateText = "<h1>##HEADER##</h1>\r\n<p>##PAGES##</p>\r\n<a href=\"##PREV##\">"
                             "prev</a> <a href=\"##NEXT##\">next</a>\r\n##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    m_request = GalleryRequest {"Gallery1", "av", "32", "40", 2, 3};
    m_folder = m_appDir->filePath("Gallery1");
    m_seen.clear();
}

// What Generate does once the pictures are counted: the folder step, then the build.
void TestGalleryBuild::build(const shared::PictureList &pictures, int rows, int columns,
                             const QString &name)
{
    m_request.rows = rows;
    m_request.columns = columns;
    m_request.galleryName = name;
    m_request.webPath = gallery::normaliseWebPath(m_request.webPath);
    m_session.TotalPictures = QString::number(pictures.size());
    m_session.TotalPages = QString::number(setup::pagesRequired(pictures.size(), rows, columns));
    const GetReadyOutcome folder = GetReady(name, m_host.programFolder(), m_host);
    if (folder.result == GetReadyResult::Refused)
        m_host.tell(app::getReadyMessage(folder));
    m_request.newFolder = folder.result == GetReadyResult::Created;
    if (folder.result == GetReadyResult::Ready || m_request.newFolder)
        m_host.tell(app::buildMessage(
            gallery::buildGallery(gallery::galleryFolder(m_host.programFolder(), name), m_session,
                                  pictures, m_request, m_host, app::tellingRecovery(m_host))));
}

bool TestGalleryBuild::buildInChild(const std::function<bool()> &setUp,
                                    const shared::PictureList &pictures, int rows, int columns,
                                    const std::function<void()> &afterBuild)
{
    const auto out = inchild::run(setUp, [&] {
        build(pictures, rows, columns);
        if (afterBuild)
            afterBuild();
        QStringList titles;
        QStringList texts;
        for (const TestHost::Shown &box : m_host.shown) {
            titles.append(box.title);
            texts.append(box.text);
        }
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << titles << texts << m_host.staged << m_host.systemErrors << m_seen;
        return bytes;
    });
    if (!out)
        return false;
    QStringList titles;
    QStringList texts;
    QDataStream stream(*out);
    stream >> titles >> texts >> m_host.staged >> m_host.systemErrors >> m_seen;
    for (qsizetype i = 0; i < titles.size() && i < texts.size(); ++i)
        m_host.shown.append({texts.at(i), titles.at(i), host::Buttons::Ok});
    return true;
}

// Every file holds "earlier " and its own name, so a test can tell an untouched page from a new
// one and from one put under the wrong name.
void TestGalleryBuild::makeEarlierGallery()
{
    QVERIFY(QDir(m_appDir->path()).mkdir("Gallery1"));
    for (const char *name : {"page1.html", "page2.html", "page3.html", "notes.txt"}) {
        QFile old(m_folder + "/" + name);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray("earlier ") + name);
    }
    // Mode 0640, chosen to differ from what a newly made file usually has: a page replaced without
    // its permissions shows up on page2.html.
    QVERIFY(QFile::setPermissions(m_folder + "/page2.html",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    // The yes to using the existing folder. A test that builds again sets this again before the
    // next call.
    m_host.answers = {host::Answer::Yes};
}

void TestGalleryBuild::writesEveryPageByteForByte()
{
    // Every page is built from TemplateText: a WorkingPage left otherwise plays no part.
    m_session.WorkingPage = "<h1>Page 1 of 3</h1> half built";
    build(numbered(13), 2, 3);

    const QString folder = m_appDir->filePath("Gallery1");
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name),
             (QStringList {"page1.html", "page2.html", "page3.html"}));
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

    QCOMPARE(m_host.progressTotal, 3);
    QCOMPARE(m_host.progressSteps, (QList<qint64> {1, 2, 3}));
    QVERIFY(!m_host.progressOpen);
    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("Gallery Created"));
    QCOMPARE(m_host.shown.first().text, "Gallery created in:\r\n" + folder + "/");
    QCOMPARE(m_host.shown.first().buttons, host::Buttons::Ok);
}

// The boundary case: 12 divides evenly by 6, so rounding up must not add an empty third page, and
// page 2 has to be full and wrap round to page 1.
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
    QTest::addColumn<QByteArray>("page3"); // the last: built from the template, as the first
    QTest::newRow("no placeholder")
        << QByteArray("<html>\n\tplain\xe9</html>") << QByteArray("<html>\n\tplain\xe9</html>\r\n")
        << QByteArray("<html>\n\tplain\xe9</html>\r\n");
    QTest::newRow("empty template") << QByteArray() << QByteArray("\r\n") << QByteArray("\r\n");
    QTest::newRow("repeated") << QByteArray("##NEXT####NEXT## ##HEADER##|##HEADER##")
                              << QByteArray("page2.htmlpage2.html Page 1 of 3|Page 1 of 3\r\n")
                              << QByteArray("page1.htmlpage1.html Page 3 of 3|Page 3 of 3\r\n");
    QTest::newRow("lower case is not a placeholder")
        << QByteArray("##header##") << QByteArray("##header##\r\n") << QByteArray("##header##\r\n");
}

void TestGalleryBuild::templatesWithoutOrWithRepeatedPlaceholders()
{
    QFETCH(QByteArray, templ);
    QFETCH(QByteArray, page1);
    QFETCH(QByteArray, page3);
    m_session.TemplateText = templ;
    m_session.WorkingPage = templ;
    build(numbered(13), 2, 3);
    QCOMPARE(fileBytes(m_appDir->filePath("Gallery1/page1.html")), page1);
    QCOMPARE(fileBytes(m_appDir->filePath("Gallery1/page3.html")), page3);
}

// Text that is put in for a placeholder must not be searched for placeholders again. If the table
// went in first and the header were filled afterwards, the path here would turn into /Page 1 of
// 1/.
void TestGalleryBuild::placeholderTextInNamesAndPathStaysAsItIs()
{
    m_session.TemplateText = "##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    m_request.webPath = "/##HEADER##/";
    build({"##PAGES##.gif"}, 1, 1);
    const QByteArray page = fileBytes(m_appDir->filePath("Gallery1/page1.html"));
    // The path keeps its # signs as given, while the file name has them percent-encoded as %23 in
    // src. In alt, checked next, the name stands as it is.
    QVERIFY2(page.contains("src=\"/##HEADER##/%23%23PAGES%23%23.gif\""), page.constData());
    QVERIFY(page.contains("alt=\"Vellomar - ##PAGES##.gif\""));
}

// No pictures is not an error: there is one page, counted as 1 of 1, and its table opens and
// closes without a row.
void TestGalleryBuild::emptyPictureListGivesOnePageWithoutRows()
{
    m_session.TemplateText = "##HEADER##\r\n##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    build({}, 5, 5);
    QCOMPARE(fileBytes(m_appDir->filePath("Gallery1/page1.html")),
             "Page 1 of 1\r\n" + Opening + Closing + "\r\n");
}

void TestGalleryBuild::reusedFolderKeepsHigherPages()
{
    build(numbered(13), 2, 3);
    m_host.answers = {host::Answer::Yes};
    // Six pictures fill one page, so this run writes page1.html alone. Pages 2 and 3 stay and
    // still say "of 3": the builder does not delete pages above its own count.
    build(numbered(6), 2, 3);

    const QString folder = m_appDir->filePath("Gallery1");
    QVERIFY(fileBytes(folder + "/page1.html").contains("Page 1 of 1"));
    QVERIFY(fileBytes(folder + "/page2.html").contains("Page 2 of 3")); // from the earlier run
    QVERIFY(fileBytes(folder + "/page3.html").contains("Page 3 of 3"));
    // The question comes once, in the second run, since the folder was new in the first.
    QCOMPARE(m_host.titles(),
             (QStringList {"Gallery Created", "Gallery exists", "Gallery Created"}));
}

void TestGalleryBuild::removesPagesThatAKilledBuildLeftHalfWritten()
{
    const QString folder = m_appDir->filePath("Gallery1");
    QVERIFY(QDir(m_appDir->path()).mkdir("Gallery1"));
    // The names to be removed: a dot, page and a number, .html.tmp- and then eight lower-case
    // letters or digits.
    const QStringList unfinished {".page1.html.tmp-a1b2c3d4", ".page12.html.tmp-zzzzzzzz"};
    // Each of these misses the pattern in one point: the ending is too short, it is not a page,
    // the dot is missing, the letters are upper case, or the page number is 0. The last is a plain
    // file of the user's. None may be deleted.
    const QStringList others {".page1.html.tmp-short",    ".notes.txt.tmp-a1b2c3d4",
                              "page1.html.tmp-a1b2c3d4",  ".page1.html.tmp-A1B2C3D4",
                              ".page0.html.tmp-a1b2c3d4", "notes.txt"};
    for (const QString &name : unfinished + others) {
        QFile file(folder + "/" + name);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }

    // After a No nothing may be touched, so all 8 files, the two unfinished ones included, are
    // still there and no page has been added.
    m_host.answers = {host::Answer::No};
    build(numbered(3), 2, 3);
    QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(),
             unfinished.size() + others.size());

    m_host.answers = {host::Answer::Yes};
    build(numbered(3), 2, 3);
    QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QStringList expected = others + QStringList {"page1.html"};
    // The names above are in no order, while the folder listing comes sorted by name.
    expected.sort();
    QCOMPARE(left, expected);
}

void TestGalleryBuild::failureBeforeTheRenamesLeavesTheEarlierGallery_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("failingPage");
    QTest::addColumn<QString>("expectedText");
    QTest::newRow("staging the second page")
        << int(StagingStep::Write) << "page2.html"
        << "The page %1/page2.html could not be written:\r\n" + reasonOf(EIO);
    QTest::newRow("staging the last page")
        << int(StagingStep::Write) << "page3.html"
        << "The page %1/page3.html could not be written:\r\n" + reasonOf(EIO);
    QTest::newRow("making the second page durable")
        << int(StagingStep::Sync) << "page2.html"
        << "The new pages could not be saved to the disk of %1/:\r\n" + reasonOf(EIO);
    QTest::newRow("the first rename")
        << int(StagingStep::Rename) << "page1.html"
        << "The page %1/page1.html could not be put in place:\r\n" + reasonOf(EIO);
}

void TestGalleryBuild::failureBeforeTheRenamesLeavesTheEarlierGallery()
{
    QFETCH(int, step);
    QFETCH(QString, failingPage);
    QFETCH(QString, expectedText);
    makeEarlierGallery();
    const auto earlier = snapshot(m_folder);
    m_host.stagingFault = [&](StagingStep at, const QString &name) {
        return int(at) == step && name == failingPage ? EIO : 0;
    };

    build(numbered(13), 2, 3);

    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    const QString text = m_host.shown.last().text;
    QVERIFY2(text.startsWith(expectedText.arg(m_folder)), qPrintable(text));
    QVERIFY2(text.endsWith("No page was replaced. The earlier gallery is unchanged."),
             qPrintable(text));
    QCOMPARE(m_session.WorkingPage, m_session.TemplateText);
    QVERIFY(!m_host.progressOpen);
}

void TestGalleryBuild::failedRenameSaysWhichPagesWereReplaced()
{
    makeEarlierGallery();
    m_host.stagingFault = [](StagingStep at, const QString &name) {
        return at == StagingStep::Rename && name == "page3.html" ? ENOENT : 0;
    };
    build(numbered(13), 2, 3);

    QVERIFY(fileBytes(m_folder + "/page1.html").startsWith("<h1>Page 1 of 3</h1>"));
    QVERIFY(fileBytes(m_folder + "/page2.html").startsWith("<h1>Page 2 of 3</h1>"));
    QCOMPARE(fileBytes(m_folder + "/page3.html"), QByteArray("earlier page3.html"));
    // Committed already: the new page3 stays staged, with the record, for the recovery.
    const QStringList hidden = QDir(m_folder).entryList({".*"}, QDir::Files | QDir::Hidden);
    QCOMPARE(hidden.size(), 2);
    QVERIFY(hidden.contains(".kvx-vellomar-commit"));
    QCOMPARE(m_host.titles().last(), QString("No gallery"));
    QCOMPARE(
        m_host.shown.last().text,
        "The page " + m_folder + "/page3.html could not be put in place:\r\n" + reasonOf(ENOENT)
            + "\r\n\r\npage1.html to page2.html are new already. The other 1 new pages are kept "
              "ready in the folder; they are put in place when KVX Vellomar starts again, "
              "or when you press Generate for this gallery again.");

    // The next Generate puts it in place before it builds anew.
    m_host.stagingFault = {};
    m_host.renamed.clear();
    m_host.answers = {host::Answer::Yes};
    m_session.TemplateText = "new ##HEADER##";
    m_session.WorkingPage = m_session.TemplateText;
    build(numbered(13), 2, 3);
    QCOMPARE(m_host.renamed.first(), QString("page3.html"));
    QCOMPARE(m_host.titles().mid(2),
             (QStringList {"Gallery exists", "Gallery Completed", "Gallery Created"}));
    QCOMPARE(m_host.shown.at(3).text,
             QString("Gallery1 was being replaced when KVX Vellomar was stopped; its other page "
                     "has now been put in place."));
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden),
             (QStringList {"notes.txt", "page1.html", "page2.html", "page3.html"}));
}

void TestGalleryBuild::folderRemovedDuringTheRenamesIsTold()
{
    makeEarlierGallery();
    m_host.stagingFault = [&](StagingStep at, const QString &name) {
        if (at == StagingStep::Rename && name == "page3.html")
            QDir(m_folder).removeRecursively(); // from outside, just before the third rename
        return 0;
    };
    build(numbered(13), 2, 3);

    QVERIFY(!QFileInfo::exists(m_folder));
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    const QString text = m_host.shown.last().text;
    QVERIFY2(text.startsWith("The page " + m_folder + "/page3.html could not be put in place:\r\n"
                             + reasonOf(ENOENT)),
             qPrintable(text));
    QVERIFY(text.contains("Only page1.html to page2.html were replaced"));
}

void TestGalleryBuild::cancelLeavesTheEarlierGallery()
{
    makeEarlierGallery();
    const auto earlier = snapshot(m_folder);
    // Cancels at the report of page 2: steps 1 and 2 are recorded, page 3 is never reached, and
    // the pages staged so far are removed.
    m_host.cancelAtPage = 2;
    build(numbered(13), 2, 3);

    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.progressSteps, (QList<qint64> {1, 2}));
    QCOMPARE(m_host.renamed, QStringList());
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_host.shown.last().text,
             QString("Generating was cancelled. The gallery was not changed."));
    QCOMPARE(m_session.WorkingPage, m_session.TemplateText);
    QVERIFY(!m_host.progressOpen);
}

void TestGalleryBuild::fullDiskMidwayLeavesTheEarlierGallery()
{
    const QString mountPoint = m_appDir->filePath("disk");
    QVERIFY(QDir(m_appDir->path()).mkdir("disk"));
    MOUNT_OR_SKIP(mounts::mountTinyTmpfs(mountPoint, 256));
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    m_host.appDir = mountPoint;
    m_folder = mountPoint + "/Gallery1";

    // An earlier small gallery, then one far too large for the disk, which the free space
    // reported does not show.
    build(numbered(3), 1, 1);
    QCOMPARE(m_host.titles(), QStringList {"Gallery Created"});
    const auto earlier = snapshot(m_folder);
    m_host.freeBytes = qint64(1) << 40;
    m_host.answers = {host::Answer::Yes};
    build(numbered(3000), 1, 1);

    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.titles().last(), QString("No gallery"));
    QVERIFY2(m_host.shown.last().text.contains("could not be written:\r\n" + reasonOf(ENOSPC)),
             qPrintable(m_host.shown.last().text));
    QVERIFY(m_host.shown.last().text.contains("The earlier gallery is unchanged."));
    QVERIFY(m_host.staged.size() > 3 && m_host.staged.size() < 3000);
}

void TestGalleryBuild::spaceCheckRefusesBeforeAnythingIsWritten()
{
    // The exact size: a build with that much free space goes through, one byte less does not.
    build(numbered(13), 2, 3);
    // Added up from the finished pages and used as the limit for the same build: size - 1 must be
    // refused and size accepted, so the builder's estimate has to be right to the byte.
    qint64 size = 0;
    for (const QString &name : QDir(m_folder).entryList(QDir::Files))
        size += QFileInfo(m_folder + "/" + name).size();
    const auto earlier = snapshot(m_folder);

    // A new host, because the staged names and titles of the first build would otherwise be mixed
    // with those checked below.
    m_host = TestHost();
    m_host.appDir = m_appDir->path();
    m_host.answers = {host::Answer::Yes};
    m_host.freeBytes = size - 1;
    build(numbered(13), 2, 3);
    QCOMPARE(snapshot(m_folder), earlier);
    QVERIFY(m_host.staged.isEmpty());
    // Still at its starting value: the refusal comes before a progress display is opened.
    QCOMPARE(m_host.progressTotal, -1);
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(
        m_host.shown.last().text,
        QString("The gallery needs %1 bytes, but only %2 bytes are free on the disk of %3/.\r\n"
                "Nothing was written. The earlier gallery is unchanged.")
            .arg(size)
            .arg(size - 1)
            .arg(m_folder));

    m_host.answers = {host::Answer::Yes};
    m_host.freeBytes = size;
    build(numbered(13), 2, 3);
    QCOMPARE(m_host.titles().last(), QString("Gallery Created"));

    m_host.answers = {host::Answer::Yes};
    m_host.freeBytes = qint64(3) * 1024 * 1024;
    // Each page links to all 20,000 pages, at about 36 bytes a link roughly 720 KB, and 20,000
    // such pages make 13.4 GiB. The size has to be worked out without building them, and both
    // figures are shown in readable units.
    build(numbered(20000), 1, 1);
    QVERIFY2(
        m_host.shown.last().text.startsWith("The gallery needs 13.4 GiB, but only 3 MiB are free"),
        qPrintable(m_host.shown.last().text));
    QVERIFY(m_host.staged.size() == 3); // from the build that went through
}

// Page 1 holds 25 cells of some 170 bytes, so one table is a little over 4 KiB; 300,000 of them
// come to about 1.2 GiB. The size must be found by counting, since building the page would take
// that much memory.
void TestGalleryBuild::pageOverOneGibIsRefusedBeforeAnyIsBuilt()
{
    // Each of the 300,000 tables of this template is over 4 KiB: a page of over 1 GiB.
    m_session.TemplateText = QByteArray("##TABLE##").repeated(300000);
    m_session.WorkingPage = m_session.TemplateText;
    m_request.webPath = "/av/";
    // 1 PiB free, so that the space check cannot be the one that refuses.
    m_host.freeBytes = qint64(1) << 50;
    build(numbered(40), 5, 5);

    QCOMPARE(m_host.titles(), QStringList {"No gallery"});
    QVERIFY2(m_host.shown.last().text.startsWith(
                 "Page 1 would be 1.2 GiB; a page may be at most 1 GiB."),
             qPrintable(m_host.shown.last().text));
    QVERIFY(m_host.staged.isEmpty());
    QCOMPARE(m_host.progressTotal, -1);
    QVERIFY(QDir(m_folder).isEmpty());
}

void TestGalleryBuild::galleryOfMoreThanTheMostPagesIsRefusedBeforeAnyIsBuilt_data()
{
    QTest::addColumn<int>("pictures");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("earlier");
    QTest::newRow("one page more, one picture a page") << 32768 << 1 << false;
    QTest::newRow("one page more over an earlier gallery") << 32768 << 1 << true;
    QTest::newRow("200,000 pictures, two a page") << 200000 << 2 << true;
}

void TestGalleryBuild::galleryOfMoreThanTheMostPagesIsRefusedBeforeAnyIsBuilt()
{
    // Its commit's record could not be read back after a stop.
    QFETCH(int, pictures);
    QFETCH(int, columns);
    QFETCH(bool, earlier);
    if (earlier)
        makeEarlierGallery();
    const auto before = snapshot(m_folder);
    // Refused before the space is looked at: the disk would take only a few pages.
    m_host.freeBytes = qint64(64) * 1024;
    build(numbered(pictures), 1, columns);

    const qint64 pages = setup::pagesRequired(pictures, 1, columns);
    QCOMPARE(m_host.titles().last(), QString("No gallery"));
    QCOMPARE(m_host.shown.last().text,
             QString("The gallery would have %1 pages; a gallery may have at most 32767.\r\n"
                     "Choose more rows or columns. Nothing was written.")
                 .arg(pages));
    QVERIFY(m_host.staged.isEmpty());
    QCOMPARE(m_host.progressTotal, -1);
    QCOMPARE(snapshot(m_folder), before);
    QCOMPARE(QFileInfo::exists(m_folder), earlier); // a folder made for it is removed again
}

void TestGalleryBuild::replacedPagesKeepTheirPermissionsAndLinksBecomeFiles()
{
    makeEarlierGallery();
    QFile::remove(m_folder + "/page3.html");
    // page3.html becomes a link to the user's own file. Writing through it would overwrite
    // notes.txt; the rename has to replace the link itself.
    QVERIFY(QFile::link(m_folder + "/notes.txt", m_folder + "/page3.html"));
    // This makes notes.txt mode 0654, an unusual one, so it would be noticed if the new page3.html
    // had taken it over from the link's target.
    QVERIFY(QFile::setPermissions(m_folder + "/notes.txt",
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                      | QFile::ExeGroup | QFile::ReadOther));
    build(numbered(13), 2, 3);
    QCOMPARE(m_host.titles().last(), QString("Gallery Created"));

    // Uses lstat, so a page3.html that were still a link would be seen as one and fail the check
    // for a regular file.
    auto mode = [&](const char *name) {
        struct stat info = {};
        ::lstat(QFile::encodeName(m_folder + "/" + name).constData(), &info);
        return info.st_mode;
    };
    // 0640 is what makeEarlierGallery() gave the page; the mask cuts off the file type bits.
    QCOMPARE(mode("page2.html") & 07777, mode_t(0640));
    QVERIFY(S_ISREG(mode("page3.html")));
    QCOMPARE(mode("page3.html") & 07777, mode("page1.html") & 07777); // the usual, not the target's
    QCOMPARE(fileBytes(m_folder + "/notes.txt"), QByteArray("earlier notes.txt"));
    QVERIFY(fileBytes(m_folder + "/page3.html").startsWith("<h1>Page 3 of 3</h1>"));
}

void TestGalleryBuild::outOfMemoryIsReported()
{
    makeEarlierGallery();
    const auto earlier = snapshot(m_folder);
    m_host.stagingFault = [](StagingStep at, const QString &name) {
        if (at == StagingStep::Write && name == "page2.html")
            throw std::bad_alloc();
        return 0;
    };
    build(numbered(13), 2, 3);
    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.titles().last(), QString("No gallery"));
    QVERIFY(m_host.shown.last().text.startsWith("There was not enough memory to build page 2."));
    QCOMPARE(m_session.WorkingPage, m_session.TemplateText);
}

void TestGalleryBuild::spaceCheckCountsWholeBlocksAndFreeFiles_data()
{
    QTest::addColumn<qint64>("freeBytes");
    // -1 sets no limit on the number of files.
    QTest::addColumn<qint64>("freeFiles");
    QTest::addColumn<QString>("refusal"); // empty: the build goes through
    // Three pages of under 4 KiB each take three blocks of 4 KiB.
    QTest::newRow("a byte short of three whole blocks")
        << qint64(3 * 4096 - 1) << qint64(-1)
        << "The gallery needs 12288 bytes, but only 12287 bytes are free on the disk of %1/.";
    QTest::newRow("three whole blocks") << qint64(3 * 4096) << qint64(-1) << "";
    // Three new files are needed although three pages are there already: the new ones are staged
    // beside the old, which stay until the renames.
    QTest::newRow("room for two more files")
        << (qint64(1) << 40) << qint64(2)
        << "The gallery needs 3 new files, but the disk of %1/ can take only 2 more.";
    QTest::newRow("room for three more files") << (qint64(1) << 40) << qint64(3) << "";
}

void TestGalleryBuild::spaceCheckCountsWholeBlocksAndFreeFiles()
{
    QFETCH(qint64, freeBytes);
    QFETCH(qint64, freeFiles);
    QFETCH(QString, refusal);
    makeEarlierGallery();
    const auto earlier = snapshot(m_folder);
    m_host.freeBytes = freeBytes;
    m_host.blockSize = 4096;
    m_host.freeFiles = freeFiles;
    build(numbered(13), 2, 3);

    if (refusal.isEmpty()) {
        QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
        // Checks what the rows rest on: a page of 4096 bytes or more could need a second block,
        // and three blocks would no longer be the right figure.
        for (const char *name : {"page1.html", "page2.html", "page3.html"})
            QVERIFY(QFileInfo(m_folder + "/" + name).size() < 4096);
        return;
    }
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_host.shown.last().text,
             refusal.arg(m_folder) + "\r\nNothing was written. The earlier gallery is unchanged.");
    QCOMPARE(snapshot(m_folder), earlier);
    QVERIFY(m_host.staged.isEmpty());
}

void TestGalleryBuild::folderThatAppearsDuringTheSyncIsSeenBeforeTheFirstRename()
{
    makeEarlierGallery();
    m_host.stagingFault = [&](StagingStep at, const QString &name) {
        if (at == StagingStep::Sync && name == "page1.html") {
            QFile::remove(m_folder + "/page3.html"); // a sync tool's conflict copy, meanwhile
            QDir(m_folder).mkdir("page3.html");
        }
        return 0;
    };
    build(numbered(13), 2, 3);

    QCOMPARE(m_host.renamed, QStringList());
    QCOMPARE(fileBytes(m_folder + "/page1.html"), QByteArray("earlier page1.html"));
    QCOMPARE(fileBytes(m_folder + "/page2.html"), QByteArray("earlier page2.html"));
    QCOMPARE(QDir(m_folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList {"notes.txt", "page1.html", "page2.html", "page3.html"}));
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_host.shown.last().text,
             "The page " + m_folder
                 + "/page3.html cannot be replaced: a folder of that name is in its place.\r\n"
                   "Move or rename it, then press Generate again.\r\n\r\n"
                   "No page was replaced. The earlier gallery is unchanged.");
}

void TestGalleryBuild::progressCoversEveryStageInOrder()
{
    QList<qint64> totals;
    // Returning true means go on; false would ask for a cancel.
    m_host.whileProgress = [&](host::ProgressStage, qint64, qint64 total) {
        totals.append(total);
        return true;
    };
    build(numbered(13), 2, 3);
    // Nine reports with a total of 3 in each: three for writing, four for saving (0 to 3) and two
    // for replacing. The two missing from 11 are renames 1 and 2, which follow too soon on the
    // last report to be shown.
    QCOMPARE(totals, QList<qint64>(11 - 2, 3)); // every step of every stage out of 3 pages
    using host::ProgressStage;
    const QList<std::pair<ProgressStage, qint64>> expected {
        {ProgressStage::Writing, 1}, {ProgressStage::Writing, 2},   {ProgressStage::Writing, 3},
        {ProgressStage::Saving, 0},  {ProgressStage::Saving, 1},    {ProgressStage::Saving, 2},
        {ProgressStage::Saving, 3},  {ProgressStage::Replacing, 0}, {ProgressStage::Replacing, 3}};
    QCOMPARE(m_host.progressLog, expected);
    QCOMPARE(m_host.titles(), QStringList {"Gallery Created"});
}

void TestGalleryBuild::renamesAreShownAtMostEvery50Ms()
{
    // Each rename takes 20 ms on the staging's clock: the progress is told of every third,
    // the first rename since 50 ms or more, and of the last rename always.
    qint64 now = 0;
    m_host.clock = [&] { return now; };
    m_host.stagingFault = [&](StagingStep at, const QString &) {
        if (at == StagingStep::Rename)
            now += 20;
        return 0;
    };
    QList<std::pair<qint64, qint64>> shown; // renames done, and when
    m_host.whileProgress = [&](host::ProgressStage at, qint64 done, qint64) {
        if (at == host::ProgressStage::Replacing)
            shown.append({done, now});
        return true;
    };
    build(numbered(12), 1, 1);

    QCOMPARE(m_host.titles(), QStringList {"Gallery Created"});
    const QList<std::pair<qint64, qint64>> expected {
        {0, 0}, {3, 60}, {6, 120}, {9, 180}, {12, 240}};
    QCOMPARE(shown, expected);
}

void TestGalleryBuild::cancelWorksUntilTheFirstRename_data()
{
    QTest::addColumn<int>("stage");
    QTest::addColumn<qint64>("done");
    QTest::addColumn<bool>("cancelled");
    QTest::newRow("while writing") << int(host::ProgressStage::Writing) << qint64(2) << true;
    QTest::newRow("as saving begins") << int(host::ProgressStage::Saving) << qint64(0) << true;
    // Every page is staged and saved, but nothing is replaced yet, so a cancel still counts and
    // the staged files are removed.
    QTest::newRow("after the last page is saved")
        << int(host::ProgressStage::Saving) << qint64(3) << true;
    // From here on a cancel is ignored and the build runs to its end, since stopping between
    // renames would leave a mix of old and new pages.
    QTest::newRow("as the renames begin")
        << int(host::ProgressStage::Replacing) << qint64(0) << false;
    QTest::newRow("between two renames")
        << int(host::ProgressStage::Replacing) << qint64(2) << false;
}

void TestGalleryBuild::cancelWorksUntilTheFirstRename()
{
    QFETCH(int, stage);
    QFETCH(qint64, done);
    QFETCH(bool, cancelled);
    makeEarlierGallery();
    const auto earlier = snapshot(m_folder);
    // Answers false at the one stage and step of the row and true everywhere else.
    m_host.whileProgress = [&](host::ProgressStage at, qint64 step, qint64) {
        return !(int(at) == stage && step == done);
    };
    build(numbered(13), 2, 3);

    QVERIFY(!m_host.progressOpen);
    if (!cancelled) {
        QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
        QVERIFY(fileBytes(m_folder + "/page3.html").startsWith("<h1>Page 3 of 3</h1>"));
        return;
    }
    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.renamed, QStringList());
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_host.shown.last().text,
             QString("Generating was cancelled. The gallery was not changed."));
}

void TestGalleryBuild::newFolderThatEndsEmptyIsRemoved_data()
{
    QTest::addColumn<int>("failAt"); // a staging step that fails, or -1 to cancel
    QTest::addColumn<QString>("text");
    QTest::newRow("a page not written") << int(StagingStep::Write)
                                        << "The page %1/page2.html could not be written:\r\n"
            + reasonOf(EIO) + "\r\n\r\nNo page was written.";
    QTest::newRow("a page not saved") << int(StagingStep::Sync)
                                      << "The new pages could not be saved to the disk of %1/:\r\n"
            + reasonOf(EIO) + "\r\n\r\nNo page was written.";
    QTest::newRow("cancelled") << -1 << "Generating was cancelled. No page was written.";
}

void TestGalleryBuild::newFolderThatEndsEmptyIsRemoved()
{
    QFETCH(int, failAt);
    QFETCH(QString, text);
    m_host.stagingFault = [&](StagingStep at, const QString &name) {
        return int(at) == failAt && name == "page2.html" ? EIO : 0;
    };
    m_host.cancelAtPage = failAt < 0 ? 2 : -1;
    build(numbered(13), 2, 3);

    QCOMPARE(m_host.titles(), QStringList {"No gallery"});
    QCOMPARE(m_host.shown.last().text, text.arg(m_folder));
    QCOMPARE(
        QDir(m_appDir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList());
}

void TestGalleryBuild::fileMarkedImmutableStopsTheBuildBeforeAnyWrite_data()
{
    QTest::addColumn<int>("flag");
    // How statx fails, as on an old kernel or in a sandbox; the marks are asked of each file
    // instead. 0: it works.
    QTest::addColumn<int>("statxError");
    QTest::newRow("immutable") << int(FS_IMMUTABLE_FL) << 0;
    QTest::newRow("append-only") << int(FS_APPEND_FL) << 0;
    QTest::newRow("immutable, no statx") << int(FS_IMMUTABLE_FL) << ENOSYS;
    QTest::newRow("append-only, no statx") << int(FS_APPEND_FL) << ENOSYS;
    QTest::newRow("immutable, statx refused") << int(FS_IMMUTABLE_FL) << EPERM;
}

void TestGalleryBuild::fileMarkedImmutableStopsTheBuildBeforeAnyWrite()
{
    QFETCH(int, flag);
    QFETCH(int, statxError);
    makeEarlierGallery();
    const QString page2 = m_folder + "/page2.html";
    ROOT_OR_SKIP(markInode(page2, flag, true), "marking a file immutable or append-only");
    auto unmark = qScopeGuard([&] { markInode(page2, flag, false); }); // or no folder removal
    const auto earlier = snapshot(m_folder);

    if (statxError != 0)
        QVERIFY(
            buildInChild([statxError] { return inchild::refuseSystemCall(SYS_statx, statxError); },
                         numbered(13), 2, 3));
    else
        build(numbered(13), 2, 3);

    QCOMPARE(snapshot(m_folder), earlier);
    QVERIFY(m_host.staged.isEmpty());
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QVERIFY2(m_host.shown.last().text.startsWith(
                 "The page " + m_folder
                 + "/page2.html cannot be replaced: the file is marked as not to be changed"),
             qPrintable(m_host.shown.last().text));
}

void TestGalleryBuild::folderOrOwnerThatKeepsAPageRefusesBeforeStaging_data()
{
    QTest::addColumn<int>("folderFlag"); // chattr mark on the gallery folder
    QTest::addColumn<bool>("sticky"); // mode 1777, page2.html another user's
    QTest::addColumn<bool>("builderOwnsFolder");
    QTest::addColumn<bool>("asRoot"); // else an ordinary user, Builder, builds
    QTest::addColumn<QString>("refusal"); // empty: the build goes through
    const QString marked = "The pages in %1/ cannot be replaced: the gallery folder is marked %2"
                           "(see lsattr and chattr).\r\n"
                           "Have the mark taken off the folder (chattr, as root), or choose "
                           "another gallery name, then press Generate again.\r\n\r\n"
                           "No page was replaced. The earlier gallery is unchanged.";
    QTest::newRow("append-only folder")
        << int(FS_APPEND_FL) << false << false << true
        << marked.arg("%1",
                      "append-only, so files can be added to it but none can be replaced "
                      "or removed ");
    QTest::newRow("immutable folder")
        << int(FS_IMMUTABLE_FL) << false << false << true
        << marked.arg("%1", "immutable, so nothing in it can be added, replaced or removed ");
    QTest::newRow("sticky folder, a page of another user")
        << 0 << true << false << false
        << "The page %1/page2.html cannot be replaced: it belongs to the user with number 4243, "
           "and in this gallery folder (its sticky bit is set) only a file's owner may replace "
           "it.\r\nAsk its owner to remove it, or choose another gallery name, then press "
           "Generate again.\r\n\r\nNo page was replaced. The earlier gallery is unchanged.";
    QTest::newRow("sticky folder that the builder owns") << 0 << true << true << false << "";
    QTest::newRow("sticky folder, built by root") << 0 << true << false << true << "";
    // Neither the folder nor the page is root's: the capability (CAP_FOWNER) decides.
    QTest::newRow("sticky folder of another user, a page of a third, built by root")
        << 0 << true << true << true << "";
}

// A page that the folder or its owner keeps would stop the renames half way and leave a
// mixed gallery: it is seen before anything is written.
void TestGalleryBuild::folderOrOwnerThatKeepsAPageRefusesBeforeStaging()
{
    QFETCH(int, folderFlag);
    QFETCH(bool, sticky);
    QFETCH(bool, builderOwnsFolder);
    QFETCH(bool, asRoot);
    QFETCH(QString, refusal);
    ROOT_OR_SKIP(::geteuid() == 0,
                 "marking a folder append-only or immutable, and other users' files");
    makeEarlierGallery();
    auto unmark = qScopeGuard([&] { markInode(m_folder, Marks, false); }); // or it stays
    if (sticky) {
        // The builder's own pages, but one of another user, in a folder all may write to.
        QVERIFY(::chmod(QFile::encodeName(m_appDir->path()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(m_folder).constData(), 01777) == 0);
        if (builderOwnsFolder)
            QVERIFY(changeOwner(m_folder, Builder, Builder));
        for (const char *name : {"page1.html", "page2.html", "page3.html"})
            QVERIFY(changeOwner(m_folder + "/" + name, Builder, Builder));
        // Of the builder's group, which the new page can keep.
        QVERIFY(changeOwner(m_folder + "/page2.html", OtherUser, Builder));
    }
    const auto earlier = snapshot(m_folder);
    if (folderFlag != 0)
        QVERIFY(markInode(m_folder, folderFlag, true));

    if (asRoot)
        build(numbered(13), 2, 3);
    else
        QVERIFY(
            buildInChild([] { return inchild::becomeUser(Builder, Builder); }, numbered(13), 2, 3));
    QVERIFY(markInode(m_folder, Marks, false));

    if (refusal.isEmpty()) {
        QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
        for (const char *name : {"page1.html", "page2.html", "page3.html"})
            QVERIFY(fileBytes(m_folder + "/" + name).contains("of 3</h1>"));
        return;
    }
    QCOMPARE(m_host.staged, QStringList());
    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QCOMPARE(m_host.shown.last().text, refusal.arg(m_folder));
}

// Marked append-only between the checks before staging and the one before the first rename:
// no page is replaced, and the hidden files that cannot be removed are told of.
void TestGalleryBuild::folderMarkedDuringTheSyncKeepsTheStagedFilesAndSaysSo()
{
    ROOT_OR_SKIP(::geteuid() == 0, "marking a folder append-only");
    makeEarlierGallery();
    auto unmark = qScopeGuard([&] { markInode(m_folder, Marks, false); });
    bool marked = false;
    m_host.stagingFault = [&](StagingStep at, const QString &name) {
        if (at == StagingStep::Sync && name == "page1.html")
            marked = markInode(m_folder, FS_APPEND_FL, true);
        return 0;
    };
    build(numbered(13), 2, 3);
    QVERIFY(marked);
    QVERIFY(markInode(m_folder, Marks, false));

    QCOMPARE(m_host.renamed, QStringList());
    for (const char *name : {"page1.html", "page2.html", "page3.html"})
        QCOMPARE(fileBytes(m_folder + "/" + name), QByteArray("earlier ") + name);
    QCOMPARE(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).filter(".tmp-").size(), 3);
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    const QString text = m_host.shown.last().text;
    QVERIFY2(text.startsWith("The pages in " + m_folder
                             + "/ cannot be replaced: the gallery folder is marked append-only"),
             qPrintable(text));
    QVERIFY2(text.endsWith("No page was replaced. The earlier gallery is unchanged.\r\n\r\n"
                           "3 hidden files of the new pages could not be removed from the folder ("
                           + reasonOf(EPERM) + "); remove them yourself."),
             qPrintable(text));
}

void TestGalleryBuild::replacedPagesKeepTheirGroup_data()
{
    QTest::addColumn<bool>("asRoot"); // else Builder, who is not in OtherGroup
    QTest::addColumn<int>("mode"); // of the earlier pages of OtherGroup
    QTest::newRow("by root") << true << 0640;
    QTest::newRow("by a user outside the page's group") << false << 0640;
    // A change of group clears the set-group-ID bit of a file that its group may run.
    QTest::newRow("by root, set-group-ID and group-writable") << true << 02775;
}

// A web server may read the pages through their group: the new pages keep it (and the mode)
// where the user may give it, and the user hears once where not.
void TestGalleryBuild::replacedPagesKeepTheirGroup()
{
    QFETCH(bool, asRoot);
    QFETCH(int, mode);
    ROOT_OR_SKIP(::geteuid() == 0, "making files of other groups");
    makeEarlierGallery();
    if (!asRoot) {
        QVERIFY(::chmod(QFile::encodeName(m_appDir->path()).constData(), 0755) == 0);
        QVERIFY(changeOwner(m_folder, Builder, Builder));
        for (const char *name : {"page1.html", "page2.html", "page3.html"})
            QVERIFY(changeOwner(m_folder + "/" + name, Builder, Builder));
    }
    for (const char *name : {"page2.html", "page3.html"}) {
        QVERIFY(changeOwner(m_folder + "/" + name, uid_t(-1), OtherGroup));
        QVERIFY(::chmod(QFile::encodeName(m_folder + "/" + name).constData(), mode_t(mode)) == 0);
    }
    const gid_t ownGroup = asRoot ? statOf(m_folder + "/page1.html").st_gid : Builder;

    if (asRoot)
        build(numbered(13), 2, 3);
    else
        QVERIFY(
            buildInChild([] { return inchild::becomeUser(Builder, Builder); }, numbered(13), 2, 3));

    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
    QString expected = "Gallery created in:\r\n" + m_folder + "/";
    if (!asRoot)
        expected += "\r\n\r\n2 replaced pages could not keep their group 4344 and now have your "
                    "own group.";
    QCOMPARE(m_host.shown.last().text, expected);
    for (const char *name : {"page2.html", "page3.html"}) {
        const struct stat page = statOf(m_folder + "/" + name);
        QVERIFY(fileBytes(m_folder + "/" + name).contains("of 3</h1>"));
        QCOMPARE(page.st_mode & 07777, mode_t(mode));
        QCOMPARE(page.st_gid, asRoot ? OtherGroup : Builder);
    }
    QCOMPARE(statOf(m_folder + "/page1.html").st_gid, ownGroup);
}

void TestGalleryBuild::replacedPagesKeepTheirAccessAcl_data()
{
    // System calls that fail with error, as where the file system or a security module
    // takes no ACL.
    QTest::addColumn<QList<int>>("refused");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("note"); // what the closing message says of it
    QTest::newRow("own ACL in a folder with a default ACL") << QList<int>() << 0 << "";
    QTest::newRow("setting an ACL refused")
        << QList<int> {SYS_fsetxattr} << int(EOPNOTSUPP)
        << "One replaced page could not keep its access list (ACL); see getfacl for who may read "
           "or change it now.";
    QTest::newRow("setting and removing an ACL refused")
        << QList<int> {SYS_fsetxattr, SYS_fremovexattr} << int(EPERM)
        << "3 replaced pages could not keep their access lists (ACLs); see getfacl for who may "
           "read or change them now.";
}

// A page may say through its own ACL who else reads or changes it: the new page keeps that,
// rather than the folder's default ACL, which any file made there would get. Where it cannot
// be kept, the pages are written all the same and the user hears once.
void TestGalleryBuild::replacedPagesKeepTheirAccessAcl()
{
    QFETCH(QList<int>, refused);
    QFETCH(int, error);
    QFETCH(QString, note);
    const QString mountPoint = m_appDir->filePath("disk");
    QVERIFY(QDir(m_appDir->path()).mkdir("disk"));
    MOUNT_OR_SKIP(mounts::mountTinyTmpfs(mountPoint, 1024)); // a file system that keeps ACLs
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    m_host.appDir = mountPoint;
    m_folder = mountPoint + "/Gallery1";
    QVERIFY(QDir(mountPoint).mkdir("Gallery1"));
    for (const char *name : {"page1.html", "page2.html", "page3.html"}) {
        const QByteArray path = QFile::encodeName(m_folder + "/" + name);
        QVERIFY(rawnames::makeFile(path, QByteArray("earlier ") + name));
        QVERIFY(::chmod(path.constData(), 0644) == 0);
    }
    constexpr quint32 WebServer = 33; // www-data
    constexpr quint32 Nobody = 65534;
    // The page's own: the web server reads it, and one other user may change it.
    ROOT_OR_SKIP(acls::set(m_folder + "/page2.html", acls::Access,
                           {{acls::UserObj, 6},
                            {acls::User, 4, WebServer},
                            {acls::User, 6, Nobody},
                            {acls::GroupObj, 4},
                            {acls::Mask, 6},
                            {acls::Other, 4}}),
                 "an ACL on tmpfs");
    // The folder's, for every new file: the web server may change it.
    QVERIFY(acls::set(m_folder, acls::Default,
                      {{acls::UserObj, 7},
                       {acls::User, 6, WebServer},
                       {acls::GroupObj, 5},
                       {acls::Mask, 7},
                       {acls::Other, 5}}));
    const QByteArray ownAcl = acls::accessOf(m_folder + "/page2.html");
    QCOMPARE(acls::text(ownAcl),
             QString("user::rw-,user:33:r--,user:65534:rw-,group::r--,mask::rw-,other::r--"));
    const mode_t ownMode = statOf(m_folder + "/page2.html").st_mode & 07777;
    m_host.answers = {host::Answer::Yes};

    if (refused.isEmpty()) {
        build(numbered(19), 2, 3);
    } else {
        QVERIFY(buildInChild(
            [&] {
                for (const int call : refused) {
                    if (!inchild::refuseSystemCall(call, error))
                        return false;
                }
                return true;
            },
            numbered(19), 2, 3));
    }

    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
    QString expected = "Gallery created in:\r\n" + m_folder + "/";
    if (!note.isEmpty())
        expected += "\r\n\r\n" + note;
    QCOMPARE(m_host.shown.last().text, expected);
    for (const char *name : {"page1.html", "page2.html", "page3.html", "page4.html"})
        QVERIFY(fileBytes(m_folder + "/" + name).contains("of 4</h1>"));
    if (!refused.isEmpty())
        return;
    QCOMPARE(acls::text(acls::accessOf(m_folder + "/page2.html")), acls::text(ownAcl));
    QCOMPARE(statOf(m_folder + "/page2.html").st_mode & 07777, ownMode);
    // Pages that had none have none, and their mode.
    for (const char *name : {"page1.html", "page3.html"}) {
        QCOMPARE(acls::text(acls::accessOf(m_folder + "/" + name)), QString());
        QCOMPARE(statOf(m_folder + "/" + name).st_mode & 07777, mode_t(0644));
    }
    // A page that is new gets the folder's, as any file made there.
    QCOMPARE(acls::text(acls::accessOf(m_folder + "/page4.html")),
             QString("user::rw-,user:33:rw-,group::r-x,mask::rw-,other::r--"));
}

void TestGalleryBuild::buildsWhereTheDiskSetsNoLimit_data()
{
    QTest::addColumn<QString>("fileSystem");
    QTest::newRow("ramfs") << "ramfs";
    QTest::newRow("tmpfs of size=0") << "tmpfs";
}

// Such a file system reports no blocks and no free space at all: that is no limit, not a full
// disk.
void TestGalleryBuild::buildsWhereTheDiskSetsNoLimit()
{
    QFETCH(QString, fileSystem);
    const QString mountPoint = m_appDir->filePath("disk");
    QVERIFY(QDir(m_appDir->path()).mkdir("disk"));
    // For tmpfs a size of 0 means no limit, which makes it report zeros as ramfs does.
    MOUNT_OR_SKIP(fileSystem == "ramfs" ? mounts::mountRamfs(mountPoint)
                                        : mounts::mountTinyTmpfs(mountPoint, 0));
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    struct statvfs disk = {};
    QVERIFY(::statvfs(QFile::encodeName(mountPoint).constData(), &disk) == 0);
    // Makes sure the disk really reports what the test is about. Read as a plain figure, 0 free
    // bytes would refuse any gallery.
    QCOMPARE(disk.f_blocks, fsblkcnt_t(0));
    m_host.appDir = mountPoint;
    m_folder = mountPoint + "/Gallery1";

    build(numbered(13), 2, 3);
    QCOMPARE(m_host.titles(), QStringList {"Gallery Created"});
    QVERIFY(fileBytes(m_folder + "/page3.html").startsWith("<h1>Page 3 of 3</h1>"));
}

// On a disk that keeps blocks for root, what an ordinary user may still write is the figure
// that counts (statvfs's f_bavail, not f_bfree); root, who could use the reserve, is held to
// it too, so that a gallery root makes would also fit for the user it is made for.
void TestGalleryBuild::spaceCheckCountsOnlyWhatAUserMayWrite()
{
    const QString mountPoint = m_appDir->filePath("disk");
    QVERIFY(QDir(m_appDir->path()).mkdir("disk"));
    MOUNT_OR_SKIP(mounts::mountExt4Image(mountPoint, m_appDir->filePath("disk.img"), 8192, 50));
    auto cleanup = qScopeGuard([&] { mounts::unmount(mountPoint); });
    struct statvfs disk = {};
    QVERIFY(::statvfs(QFile::encodeName(mountPoint).constData(), &disk) == 0);
    const qint64 userFree = qint64(disk.f_bavail) * qint64(disk.f_frsize);
    const qint64 allFree = qint64(disk.f_bfree) * qint64(disk.f_frsize);
    m_host.appDir = mountPoint;
    m_folder = mountPoint + "/Gallery1";

    // 40 pages of 100 KiB: more than a user may write, less than the reserve leaves free.
    m_session.TemplateText = QByteArray(qsizetype(100) * 1024, 'x') + "##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;
    QVERIFY(userFree < qint64(40) * 100 * 1024 && qint64(41) * 101 * 1024 < allFree);
    build(numbered(40), 1, 1);
    QCOMPARE(m_host.titles(), QStringList {"No gallery"});
    QVERIFY2(m_host.shown.last().text.contains(onlyFree(userFree)),
             qPrintable(m_host.shown.last().text));
    QVERIFY(m_host.staged.isEmpty());

    build(numbered(10), 1, 1);
    QCOMPARE(m_host.titles().last(), QString("Gallery Created"));
}

void TestGalleryBuild::shortWriteNeverLeavesACutPage_data()
{
    QTest::addColumn<int>("limit"); // the largest file, in bytes
    // The page starts with 30,000 x, then comes the table. At 20,000 a write stops in the middle
    // of the x and the rest fails; at 30,000 the x fit exactly and the first byte after them
    // fails.
    QTest::newRow("cut inside a piece") << 20000;
    QTest::newRow("cut at the end of a piece") << 30000;
}

// A file size limit makes a write stop short, then fail: the page is never taken as written.
void TestGalleryBuild::shortWriteNeverLeavesACutPage()
{
    QFETCH(int, limit);
    makeEarlierGallery();
    const auto earlier = snapshot(m_folder);
    m_session.TemplateText = QByteArray(30000, 'x') + "##TABLE##";
    m_session.WorkingPage = m_session.TemplateText;

    QVERIFY(buildInChild(
        [limit] {
            const rlimit fileSize = {rlim_t(limit), rlim_t(limit)};
            return std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR
                && ::setrlimit(RLIMIT_FSIZE, &fileSize) == 0;
        },
        numbered(13), 2, 3));

    QCOMPARE(snapshot(m_folder), earlier);
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "No gallery"}));
    QVERIFY2(m_host.shown.last().text.startsWith("The page " + m_folder
                                                 + "/page1.html could not be written:\r\n"
                                                 + reasonOf(EFBIG)),
             qPrintable(m_host.shown.last().text));
}

void TestGalleryBuild::writesStoppedInsideAPieceGoOnWhereTheyStopped_data()
{
    QTest::addColumn<int>("most"); // bytes one writev writes at most
    QTest::newRow("one byte a write") << 1;
    QTest::newRow("seven bytes a write") << 7;
    QTest::newRow("a little less than a page a write") << 4093;
}

// A write that stops part of the way through a piece (a signal, a disk near its quota) is
// written on from the byte where it stopped: the pages are those of a build that is not
// stopped at all, byte for byte.
void TestGalleryBuild::writesStoppedInsideAPieceGoOnWhereTheyStopped()
{
    QFETCH(int, most);
    m_session.TemplateText = QByteArray(5000, 'x') + "\r\n" + m_session.TemplateText;
    makeEarlierGallery();
    build(numbered(13), 2, 3);
    QCOMPARE(m_host.titles().last(), QString("Gallery Created"));
    const auto whole = snapshot(m_folder);

    QVERIFY(QDir(m_folder).removeRecursively());
    makeEarlierGallery();
    g_shortWrites = {size_t(most)};
    auto uncut = qScopeGuard([] { g_shortWrites = {}; });
    build(numbered(13), 2, 3);
    const int cut = g_shortWrites.cutInsideAPiece;
    g_shortWrites = {};

    QVERIFY2(cut >= 3, qPrintable(QString("only %1 writes stopped inside a piece").arg(cut)));
    QCOMPARE(m_host.titles().last(), QString("Gallery Created"));
    QCOMPARE(snapshot(m_folder), whole);
}

void TestGalleryBuild::morePagesThanMayStayOpenAreTheSame_data()
{
    QTest::addColumn<int>("heldElsewhere"); // descriptors the rest of the program holds
    QTest::newRow("pages beyond the budget") << 0;
    // More than the half of the limit that the staging leaves to the rest of the program.
    QTest::newRow("the rest of the program holds many") << 30;
}

// Pages beyond what may stay open between writing and syncing are opened again to be
// synced: the gallery is the same, over an earlier one whose mode and group it keeps.
void TestGalleryBuild::morePagesThanMayStayOpenAreTheSame()
{
    QFETCH(int, heldElsewhere);
    makeEarlierGallery();
    QVERIFY(buildInChild(
        [heldElsewhere] {
            const rlimit files = {48, 48}; // the budget is half of it: 24 pages
            for (int i = 0; i < heldElsewhere; ++i) {
                if (::dup(STDIN_FILENO) < 0)
                    return false;
            }
            return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
        },
        numbered(70), 1, 1));
    QVERIFY2(m_host.shown.last().title == "Gallery Created", qPrintable(m_host.shown.last().text));
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
    const auto limited = snapshot(m_folder);
    QCOMPARE(limited.size(), 71); // 70 pages and notes.txt
    QCOMPARE(m_host.staged.size(), 70); // each page's step taken once, a retry's too

    QVERIFY(QDir(m_folder).removeRecursively());
    makeEarlierGallery();
    build(numbered(70), 1, 1);
    QCOMPARE(snapshot(m_folder), limited);
}

void TestGalleryBuild::stagedPagesOpenAtOnceStayWithinTheBudget_data()
{
    QTest::addColumn<int>("soft"); // the limit on open files the build starts with
    QTest::addColumn<int>("hard");
    QTest::addColumn<int>("budget"); // half the limit it may raise the soft one to
    QTest::newRow("a low hard limit") << 48 << 48 << 24;
    QTest::newRow("a soft limit below the hard one") << 40 << 200 << 100;
}

// Pages are kept open from writing to syncing only up to half of what the process may open,
// counted at every step; the soft limit, raised to the hard one meanwhile, is as it was
// once the build is over.
void TestGalleryBuild::stagedPagesOpenAtOnceStayWithinTheBudget()
{
    QFETCH(int, soft);
    QFETCH(int, hard);
    QFETCH(int, budget);
    makeEarlierGallery();
    // The most staged pages open at a step, the highest soft limit then, and the limit after.
    m_seen = {0, 0, 0, 0};
    m_host.stagingFault = [&](StagingStep, const QString &) {
        m_seen[0] = std::max(m_seen[0], stagedPagesOpen());
        m_seen[1] = std::max(m_seen[1], qint64(openFilesLimit().rlim_cur));
        return 0;
    };
    QVERIFY(buildInChild(
        [soft, hard] {
            const rlimit files = {rlim_t(soft), rlim_t(hard)};
            return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
        },
        numbered(70), 1, 1,
        [&] {
            m_seen[2] = qint64(openFilesLimit().rlim_cur);
            m_seen[3] = qint64(openFilesLimit().rlim_max);
        }));

    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
    QVERIFY2(m_seen[0] <= budget,
             qPrintable(QString("%1 staged pages open at once").arg(m_seen[0])));
    QVERIFY2(m_seen[0] >= 2, "no page was kept open");
    QCOMPARE(m_seen[1], qint64(hard));
    QCOMPARE(m_seen[2], qint64(soft));
    QCOMPARE(m_seen[3], qint64(hard));
    QCOMPARE(m_host.systemErrors, QList<int>());
}

// The rest of the program takes every descriptor left just as a page is staged: that page's
// create fails with EMFILE, the pages kept open are closed, and from then on at most half as
// many are kept, so that the system never refuses one again.
void TestGalleryBuild::halfAsManyStayOpenAfterTooManyOpenFiles()
{
    makeEarlierGallery();
    // Staged pages open when the descriptors ran out, the most open at any step after that
    // (writing, syncing, renaming), and how the last open of the test failed.
    m_seen = {0, 0, 0};
    bool filled = false;
    m_host.stagingFault = [&](StagingStep at, const QString &name) {
        const qint64 open = stagedPagesOpen();
        if (filled) {
            m_seen[1] = std::max(m_seen[1], open);
        } else if (!filled && at == StagingStep::Write && name == "page30.html") {
            m_seen[0] = open;
            while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) { }
            m_seen[2] = errno;
            filled = true;
        }
        return 0;
    };
    QVERIFY(buildInChild(
        [] {
            const rlimit files = {48, 48}; // 24 pages kept open
            return ::setrlimit(RLIMIT_NOFILE, &files) == 0;
        },
        numbered(70), 1, 1));

    QCOMPARE(m_seen[2], qint64(EMFILE));
    QCOMPARE(m_host.systemErrors, QList<int> {EMFILE}); // the create of page 30 alone
    QVERIFY2(m_seen[0] >= 2, "no page was kept open before");
    QVERIFY2(m_seen[1] >= 1 && m_seen[1] <= m_seen[0] / 2,
             qPrintable(QString("%1 pages open before, %2 after").arg(m_seen[0]).arg(m_seen[1])));
    QCOMPARE(m_host.titles(), (QStringList {"Gallery exists", "Gallery Created"}));
    QCOMPARE(entriesOf(m_folder).size(), 71); // 70 pages and notes.txt
    QVERIFY(fileBytes(m_folder + "/page70.html").startsWith("<h1>Page 70 of 70</h1>"));
}

// Runs with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestGalleryBuild)
#include "tst_gallerybuild.moc"

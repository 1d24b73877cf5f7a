// The record that makes a build's renames a commit: what it accepts, and what the recovery
// does with the folder it finds.
#include "app/Form1.h"
#include "app/GenerateMessages.h"
#include "app/Program.h"
#include "desktop/QtHost.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "gallery/StoppedCommits.h"
#include "host/CommitRecord.h"
#include "shared/FileNames.h"
#include "shared/ReadLimits.h"

#include "RootOnly.h"
#include "TestFiles.h"
#include "TestHost.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The record's first line. The refusal rows below put a count, moves and an end line after it by
// hand, so it has to match what host::commitRecordText writes, down to the CR LF.
const QByteArray Header = "KVX Vellomar commit 1\r\n";

// A staged name is a dot, the page's own name, ".tmp-" and eight characters. The tests below spell
// these names out again, so a change here has to be made there too.
std::vector<host::CommitMove> threeMoves()
{
    return {{".page1.html.tmp-aaaa1111", "page1.html"},
            {".page2.html.tmp-bbbb2222", "page2.html"},
            {".page3.html.tmp-cccc3333", "page3.html"}};
}

// The test host that notes, in order, each progress window, its steps and each message box,
// and whether the window was shown at the time.
class LoggingHost : public TestHost
{
public:
    // Notes the call before TestHost handles it, as "begin 2 (shown)" for two steps with the
    // window on screen, or "begin 2" without a visible window.
    void beginProgress(qint64 total) override
    {
        log.append(QString("begin %1%2").arg(total).arg(windowShown()));
        TestHost::beginProgress(total);
    }
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override
    {
        // The stage's number is the index, so the names have to stand in the order of
        // host::ProgressStage, and a further stage needs a name here or the index runs past the
        // end.
        const char *names[] = {"writing", "saving", "replacing"};
        const QString entry = QString("%1 %2 of %3").arg(names[int(stage)]).arg(done).arg(total);
        if (log.isEmpty() || log.last() != entry) // a build's stages repeat their last step
            log.append(entry);
        return TestHost::progress(stage, done, total);
    }
    void endProgress() override
    {
        log.append("end");
        TestHost::endProgress();
    }
    // Notes the title alone, without the text, and leaves the answer to TestHost, so that the log
    // shows where a message fell among the progress steps.
    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override
    {
        log.append(title + windowShown());
        return TestHost::messageBox(text, title, buttons);
    }

    // Stays null in a test without a main window; the entries then lack the " (shown)" ending.
    QWidget *window = nullptr;
    QStringList log;

private:
    // Gives an ending with its own leading space, so that it can be joined straight to an entry.
    // It is worked out at each call, which ties it to the moment of the entry.
    QString windowShown() const { return window && window->isVisible() ? " (shown)" : ""; }
};

// An object that counts the events it is given, to see whether the event loop ran.
class Counter : public QObject
{
public:
    // Overriding event() itself catches an event of whatever type before QObject sorts it;
    // returning true marks it as handled.
    bool event(QEvent *) override
    {
        ++events;
        return true;
    }
    int events = 0;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data fills the rows for the slot
// of the same name. The two stoppedCommit helpers stand under plain private so that they are not
// run as tests. A test that needs a folder makes its own QTemporaryDir, so no files pass from one
// test to the next.
class TestCommitRecord : public QObject
{
    Q_OBJECT

private slots:
    void recordReadsBackWhatWasWritten();
    void recordOfTheLargestGalleryIsReadBack();
    void recordOfALargerGalleryIsNotWritten();
    void recordIsRefused_data();
    void recordIsRefused();
    void recoveryRefusesWhatTheCommitCannotHaveLeft_data();
    void recoveryRefusesWhatTheCommitCannotHaveLeft();
    void recoveryRenamesEveryStagedPageStillThere_data();
    void recoveryRenamesEveryStagedPageStillThere();
    void recoveryOfACommitWhoseRenamesAllWentIsSilent();
    void recoveryThatFailsIsFinishedByTheNext();
    void startUpLooksOnlyIntoTheGalleryFolders();
    void startUpShowsTheWindowThenTheRenamesThenTheMessage();
    void generateShowsTheRenamesOfTheCommitItFinishesFirst();
    void startUpRemovesWhatABuildKilledBeforeItsCommitLeft_data();
    void startUpRemovesWhatABuildKilledBeforeItsCommitLeft();
    void renamesTakeNoEventUntilTheLast();

private:
    // A gallery folder as a commit stopped after renames renames left it.
    QString stoppedCommit(QTemporaryDir &dir, int renames);
    // The same, with the pages at these positions (from 0) renamed and the others not.
    QString stoppedCommit(QTemporaryDir &dir, const QList<int> &renamed);
};

void TestCommitRecord::recordReadsBackWhatWasWritten()
{
    // The second argument decides which target names are accepted; the same check is handed to the
    // recovery in the tests below.
    const shared::Result<std::vector<host::CommitMove>> moves
        = host::readCommitRecordText(host::commitRecordText(threeMoves()), shared::isPageFileName);
    // The error is compared first, so that a failed read shows its reason and not just a
    // difference in the moves.
    QCOMPARE(moves.error(), shared::Error());
    QCOMPARE(moves.value(), threeMoves());
}

namespace {
// The moves of a gallery of pages pages, every staged name as long as a staging makes it.
std::vector<host::CommitMove> galleryMoves(qint64 pages)
{
    std::vector<host::CommitMove> moves;
    for (qint64 page = 1; page <= pages; ++page) {
        const QByteArray target = shared::pageFileName(page);
        // The page number in base 36, filled up with zeros to eight characters, keeps the staged
        // names distinct and of one length: page 40 is "14", so its name ends in ".tmp-00000014".
        moves.push_back(
            {"." + target + ".tmp-" + QByteArray::number(page, 36).rightJustified(8, '0'), target});
    }
    return moves;
}
} // namespace

void TestCommitRecord::recordOfTheLargestGalleryIsReadBack()
{
    // Stopped after its last rename: the record alone is left, and the next start removes it.
    QTemporaryDir dir;
    // The record is written through a descriptor of the folder, not through a path; O_DIRECTORY
    // makes the open fail on anything but a folder.
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(host::writeCommitRecord(fd, galleryMoves(shared::MaxGalleryPages)).ok());
    ::close(fd);
    // An exact comparison, not an upper bound: if the names or the lines of the record grow
    // longer, host::maxCommitRecordBytes has to grow with them, or the largest gallery's record
    // could not be read back.
    QCOMPARE(QFileInfo(dir.filePath(".kvx-vellomar-commit")).size(), host::maxCommitRecordBytes());
    TestHost disk;
    // None of the staged files exists here, which the recovery takes as renames that have already
    // gone through: it reports no error and removes the record.
    const shared::Result<host::CommitRecovery> recovery
        = disk.finishStoppedCommit(dir.path(), shared::isPageFileName, {});
    QVERIFY(recovery.value().found);
    QCOMPARE(recovery.error(), shared::Error());
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void TestCommitRecord::recordOfALargerGalleryIsNotWritten()
{
    QTemporaryDir dir;
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    // One page over the limit is refused when the record is written, before any rename could
    // depend on a record too large to be read back.
    QVERIFY(host::writeCommitRecord(fd, galleryMoves(shared::MaxGalleryPages + 1))
            == shared::Error::system(EFBIG));
    ::close(fd);
    // Neither a record nor a temporary file of it may stay behind; entriesOf lists hidden names as
    // well.
    QCOMPARE(entriesOf(dir.path()), QStringList());
}

void TestCommitRecord::recordIsRefused_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("code");
    const QByteArray whole = host::commitRecordText(threeMoves());
    // Two kinds of refusal: damaged is for a text whose form or count is wrong, the other for
    // well-formed lines that name a file the commit could not have staged or replaced.
    const int damaged = int(shared::Error::Code::CommitRecordDamaged);
    const int others = int(shared::Error::Code::CommitRecordNamesOthers);
    QTest::newRow("empty") << QByteArray() << damaged;
    // The end line takes 5 of the 12 bytes; the other 7 are ".html" and the line end of the last
    // move, so the text stops after "page3".
    QTest::newRow("cut off in a line") << whole.left(whole.size() - 12) << damaged;
    // Taking off just the 5 bytes of "end" and its line end leaves three whole moves, and the
    // record is still refused: the end line is what shows that the writing was finished.
    QTest::newRow("cut off before its end line") << whole.left(whole.size() - 5) << damaged;
    // A whole record follows the foreign lines, so this row shows that the header is expected at
    // the very start and is not searched for.
    QTest::newRow("another program's file") << "[Gallery]\r\nend\r\n" + whole << damaged;
    // Header.size() + 3 skips the header and the three bytes of "3" and its line end, so that
    // another count can stand before the same three moves. This holds while threeMoves() has fewer
    // than ten.
    QTest::newRow("fewer moves than it counts")
        << Header + "4\r\n" + whole.sliced(Header.size() + 3) << damaged;
    QTest::newRow("more moves than it counts")
        << Header + "2\r\n" + whole.sliced(Header.size() + 3) << damaged;
    // Each of the two lines would pass by itself; together the second rename would replace the
    // page the first had just put in place.
    QTest::newRow("a page twice") << Header
            + "2\r\n.page1.html.tmp-aaaa1111 page1.html\r\n.page1.html.tmp-bbbb2222 page1.html\r\n"
              "end\r\n" << damaged;
    QTest::newRow("a page outside the folder")
        << Header + "1\r\n.page1.html.tmp-aaaa1111 ../page1.html\r\nend\r\n"
        << others;
    QTest::newRow("an absolute path")
        << Header + "1\r\n.page1.html.tmp-aaaa1111 /etc/passwd\r\nend\r\n"
        << others;
    QTest::newRow("a staged file from elsewhere")
        << Header + "1\r\n../.page1.html.tmp-aaaa1111 page1.html\r\nend\r\n"
        << others;
    // The staged name fits its target here, so it is the page name check passed in by the caller
    // that refuses the line.
    QTest::newRow("a file that is no page")
        << Header + "1\r\n.index.html.tmp-aaaa1111 index.html\r\nend\r\n"
        << others;
    // Both names are of the right form, but a staged name has to be built from the target on its
    // own line; otherwise page 2 would land under the name of page 1.
    QTest::newRow("another page's staged file")
        << Header + "1\r\n.page2.html.tmp-aaaa1111 page1.html\r\nend\r\n"
        << others;
    QTest::newRow("a file that is not staged") << Header + "1\r\nnotes.txt page1.html\r\nend\r\n"
                                               << others;
}

void TestCommitRecord::recordIsRefused()
{
    QFETCH(QByteArray, text);
    QFETCH(int, code);
    const shared::Result<std::vector<host::CommitMove>> moves
        = host::readCommitRecordText(text, shared::isPageFileName);
    QCOMPARE(int(moves.error().code), code);
    // A refused record hands over no moves, not even those read before the bad line, so a caller
    // cannot act on a part of it.
    QVERIFY(moves.value().empty());
}

// For the renames that went in order from the first page: 2 becomes the positions 0 and 1.
QString TestCommitRecord::stoppedCommit(QTemporaryDir &dir, int renames)
{
    QList<int> renamed;
    for (int i = 0; i < renames; ++i)
        renamed.append(i);
    return stoppedCommit(dir, renamed);
}

// Writes a real record of threeMoves() into Gallery1 and then lays out the pages around it. The
// contents tell the two states apart: a renamed page holds "new page1.html" and has no staged
// file; one not yet renamed has that text in its staged file and "earlier page1.html" under its
// own name. Returns the folder's path without a slash at the end.
QString TestCommitRecord::stoppedCommit(QTemporaryDir &dir, const QList<int> &renamed)
{
    QString folder = dir.filePath("Gallery1");
    QDir().mkpath(folder);
    int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    // QVERIFY returns without a value when it fails, which a function that returns a QString
    // cannot do, so the failure is reported directly.
    if (!host::writeCommitRecord(fd, threeMoves()).ok())
        QTest::qFail("the record was not written", __FILE__, __LINE__);
    ::close(fd);
    int position = 0;
    for (const host::CommitMove &move : threeMoves()) {
        const QString name = QString::fromLatin1(move.target);
        // The position moves on for every page, renamed or not, so it stays in step with
        // threeMoves().
        const bool done = renamed.contains(position++);
        writeBytes(folder + "/" + (done ? name : QString::fromLatin1(move.staged)),
                   "new " + move.target);
        if (!done)
            writeBytes(folder + "/" + name, "earlier " + move.target);
    }
    return folder;
}

void TestCommitRecord::recoveryRefusesWhatTheCommitCannotHaveLeft_data()
{
    QTest::addColumn<QString>("change");
    QTest::newRow("a staged page is a link to nothing") << "link";
    QTest::newRow("a staged page is a link to a file") << "link to a file";
    QTest::newRow("a staged page is a folder") << "folder";
    QTest::newRow("the record is a folder") << "record folder";
    QTest::newRow("a staged page linked in from elsewhere") << "hard link";
    QTest::newRow("the record is another user's") << "others record";
    QTest::newRow("a staged page is another user's") << "others page";
}

void TestCommitRecord::recoveryRefusesWhatTheCommitCannotHaveLeft()
{
    QFETCH(QString, change);
    QTemporaryDir dir;
    // With no rename done, all three staged pages are there and each test case spoils the second
    // or the record. The first page stays good, which the checks at the end rely on.
    const QString folder = stoppedCommit(dir, 0);
    const QString second = folder + "/.page2.html.tmp-bbbb2222";
    if (change == "link" || change == "link to a file") {
        // A file the user keeps outside the gallery, which the rename must not bring in.
        if (change == "link to a file")
            QVERIFY(writeBytes(dir.filePath("elsewhere"), "the user's own file"));
        QVERIFY(QFile::remove(second));
        // QFile::link makes a symbolic link here. In the "link" case nothing was written at its
        // target, so it points to nothing.
        QVERIFY(QFile::link(dir.filePath("elsewhere"), second));
    } else if (change == "folder") {
        QVERIFY(QFile::remove(second));
        QVERIFY(QDir().mkdir(second));
    } else if (change == "hard link") {
        // The staged page stays a regular file with the right name and contents; what changes is
        // that it now has a second name outside the gallery.
        QVERIFY(::link(QFile::encodeName(second).constData(),
                       QFile::encodeName(dir.filePath("elsewhere")).constData())
                == 0);
    } else if (change == "others record") {
        // In a folder others may write, a record they left is not ours to act on.
        ROOT_OR_SKIP(
            ::chown(QFile::encodeName(folder + "/.kvx-vellomar-commit").constData(), 4242, 4242)
                == 0,
            "giving a file to another user");
    } else if (change == "others page") {
        ROOT_OR_SKIP(::chown(QFile::encodeName(second).constData(), 4242, 4242) == 0,
                     "giving a file to another user");
    } else {
        // The case "record folder". A new row whose name has no branch above would end here too
        // and test this case again.
        QVERIFY(QFile::remove(folder + "/.kvx-vellomar-commit"));
        QVERIFY(QDir().mkdir(folder + "/.kvx-vellomar-commit"));
    }
    // Taken after the change, so that the comparison below shows what the recovery did and not
    // what the test did.
    const QStringList before = entriesOf(folder);

    TestHost disk;
    const shared::Result<host::CommitRecovery> recovery
        = disk.finishStoppedCommit(folder, shared::isPageFileName, {});
    QVERIFY(recovery.value().found);
    QVERIFY(recovery.value().refused);
    QVERIFY(!recovery.ok());
    // The first page could have been renamed, as the fault lies with the second page or the
    // record. That none was renamed shows that every move is checked before the first rename.
    QCOMPARE(recovery.value().finished, 0);
    QCOMPARE(disk.renamed, QStringList());
    QCOMPARE(entriesOf(folder), before);
    QCOMPARE(fileBytes(folder + "/page1.html"), QByteArray("earlier page1.html"));
    const shared::messages::Message told
        = app::recoveryMessage({"Gallery1", folder + "/", recovery});
    QCOMPARE(told.title, QString("Gallery not completed"));
    QVERIFY2(told.text.contains("Nothing was renamed."), qPrintable(told.text));
}

void TestCommitRecord::recoveryRenamesEveryStagedPageStillThere_data()
{
    // A power cut keeps any of the renames since the folder's last sync, in any order.
    QTest::addColumn<QList<int>>("renamed");
    // The positions count from 0, so 1 stands for page2.html: its staged file is gone while those
    // of page 1 and page 3 are still there.
    QTest::newRow("the second renamed, the first not") << QList<int> {1};
    QTest::newRow("the last renamed alone") << QList<int> {2};
    QTest::newRow("the first and the last renamed") << QList<int> {0, 2};
    QTest::newRow("the last two renamed") << QList<int> {1, 2};
}

void TestCommitRecord::recoveryRenamesEveryStagedPageStillThere()
{
    QFETCH(QList<int>, renamed);
    QTemporaryDir dir;
    const QString folder = stoppedCommit(dir, renamed);
    TestHost disk;
    const shared::Result<host::CommitRecovery> recovery
        = disk.finishStoppedCommit(folder, shared::isPageFileName, {});
    QVERIFY(recovery.value().found);
    QCOMPARE(recovery.error(), shared::Error());
    // Three moves less those already done: with the positions 0 and 2 renamed, one is left and
    // finished has to be 1. The renames that had gone through are not counted again.
    const qsizetype left = 3 - renamed.size();
    QCOMPARE(recovery.value().finished, left);
    QCOMPARE(recovery.value().left, 0);
    QCOMPARE(disk.renamed.size(), left);
    QCOMPARE(entriesOf(folder), (QStringList {"page1.html", "page2.html", "page3.html"}));
    for (const char *page : {"page1.html", "page2.html", "page3.html"})
        QCOMPARE(fileBytes(folder + "/" + page), "new " + QByteArray(page));
    QCOMPARE(app::recoveryMessage({"Gallery1", folder + "/", recovery}).title,
             QString("Gallery Completed"));
}

void TestCommitRecord::recoveryOfACommitWhoseRenamesAllWentIsSilent()
{
    // Only the record's removal was lost (a power cut right after the folder's sync).
    QTemporaryDir dir;
    const QString folder = stoppedCommit(dir, 3);
    TestHost disk;
    const shared::Result<host::CommitRecovery> recovery
        = disk.finishStoppedCommit(folder, shared::isPageFileName, {});
    QVERIFY(recovery.value().found);
    QVERIFY(recovery.ok());
    // Success with nothing finished is what makes recoveryMessage give an empty text, so the user
    // is not told of a commit that had in fact gone through.
    QCOMPARE(recovery.value().finished, 0);
    QCOMPARE(entriesOf(folder), (QStringList {"page1.html", "page2.html", "page3.html"}));
    QCOMPARE(app::recoveryMessage({"Gallery1", folder + "/", recovery}).text, QString());
}

void TestCommitRecord::recoveryThatFailsIsFinishedByTheNext()
{
    QTemporaryDir dir;
    const QString folder = stoppedCommit(dir, 1);
    TestHost disk;
    // The value returned is the error number for that step, and 0 lets it pass. The test is on the
    // page's final name, so page 2 goes through and page 3 fails.
    disk.stagingFault
        = [](StagingStep, const QString &name) { return name == "page3.html" ? EIO : 0; };
    shared::Result<host::CommitRecovery> recovery
        = disk.finishStoppedCommit(folder, shared::isPageFileName, {});
    // Page 1 was renamed before the stop and is in neither number: this run finished page 2 and
    // left page 3.
    QCOMPARE(recovery.value().finished, 1);
    QCOMPARE(recovery.value().left, 1);
    QCOMPARE(recovery.value().failedName, QString("page3.html"));
    QCOMPARE(app::recoveryMessage({"Gallery1", folder + "/", recovery}).text,
             "Gallery1 was being replaced when KVX Vellomar was stopped, and the page " + folder
                 + "/page3.html could not be put in place:\r\n" + reasonOf(EIO)
                 + "\r\n\r\n1 new pages are kept ready in the folder; they are put in place when "
                   "KVX Vellomar starts again, or when you press Generate for this gallery again.");
    // The record has to stay as long as a staged page does, since the next recovery learns from it
    // that the page belongs to a commit. The earlier page 3 also stays, so the gallery has no gap
    // meanwhile.
    QCOMPARE(entriesOf(folder),
             (QStringList {".kvx-vellomar-commit", ".page3.html.tmp-cccc3333", "page1.html",
                           "page2.html", "page3.html"}));
    QCOMPARE(fileBytes(folder + "/page2.html"), QByteArray("new page2.html"));

    disk.stagingFault = {};
    recovery = disk.finishStoppedCommit(folder, shared::isPageFileName, {});
    QVERIFY(recovery.ok());
    // Counts this run's renames alone: page 3, not the page 2 of the run before.
    QCOMPARE(recovery.value().finished, 1);
    QCOMPARE(entriesOf(folder), (QStringList {"page1.html", "page2.html", "page3.html"}));
    QCOMPARE(fileBytes(folder + "/page3.html"), QByteArray("new page3.html"));
}

void TestCommitRecord::startUpLooksOnlyIntoTheGalleryFolders()
{
    QTemporaryDir dir;
    stoppedCommit(dir, 1);
    QVERIFY(QDir().mkpath(dir.filePath("Other/sub")));
    QVERIFY(writeBytes(dir.filePath("kvx-vellomar"), "the program"));
    // This text lacks the header, so the record is refused and the folder gets a message of its
    // own.
    QVERIFY(writeBytes(dir.filePath("Other/.kvx-vellomar-commit"), "not ours"));
    TestHost disk;
    disk.appDir = dir.path();

    // Only the application folder is listed for the galleries; Other's record is refused.
    const QList<shared::messages::Message> told
        = app::recoveryMessages(gallery::finishStoppedGalleries(disk.programFolder(), disk));
    // Other/sub is there to show that the search goes no deeper than the folders directly inside
    // the application folder.
    QCOMPARE(disk.listed, QStringList {dir.path()});
    QCOMPARE(told.size(), 2);
    QCOMPARE(told.at(0).title, QString("Gallery Completed"));
    // One of the three pages was renamed before the stop, which leaves the 2 of the text.
    QCOMPARE(told.at(0).text,
             QString("Gallery1 was being replaced when KVX Vellomar was stopped; "
                     "its other 2 pages have now been put in place."));
    QCOMPARE(told.at(1).title, QString("Gallery not completed"));
    QVERIFY(told.at(1).text.contains(dir.filePath("Other/.kvx-vellomar-commit")));
    QCOMPARE(entriesOf(dir.filePath("Gallery1")),
             (QStringList {"page1.html", "page2.html", "page3.html"}));
    for (const char *page : {"page1.html", "page2.html", "page3.html"})
        QCOMPARE(fileBytes(dir.filePath("Gallery1/") + page), "new " + QByteArray(page));

    // Told once: the next start finds nothing more in Gallery1.
    QCOMPARE(
        app::recoveryMessages(gallery::finishStoppedGalleries(disk.programFolder(), disk)).size(),
        1);
}

void TestCommitRecord::startUpShowsTheWindowThenTheRenamesThenTheMessage()
{
    QTemporaryDir dir;
    stoppedCommit(dir, 1);
    LoggingHost disk;
    disk.appDir = dir.path();
    RecordingStore store;
    shared::GallerySession session;
    app::Form1 window(disk, store, session, disk.programFolder());
    // The window is built with the host, so the host has to exist first and can be told of the
    // window only now. Without this line the log would lack its " (shown)" endings.
    disk.window = &window;

    app::showAndFinishStoppedGalleries(window, disk.programFolder(), disk);
    // The renames in the progress window of a commit's renames, which cannot be cancelled.
    QCOMPARE(disk.log,
             (QStringList {"begin 2 (shown)", "replacing 0 of 2", "replacing 2 of 2", "end",
                           "Gallery Completed (shown)"}));
    QCOMPARE(entriesOf(dir.filePath("Gallery1")),
             (QStringList {"page1.html", "page2.html", "page3.html"}));
}

void TestCommitRecord::generateShowsTheRenamesOfTheCommitItFinishesFirst()
{
    QTemporaryDir dir;
    // Pages 1 and 2 are in place, so the stopped commit has one rename left, the "begin 1" at the
    // head of the expected log.
    const QString folder = stoppedCommit(dir, 2);
    LoggingHost disk;
    disk.appDir = dir.path();
    disk.answers = {host::Answer::Yes};
    shared::GallerySession session;
    session.TemplateText = "##HEADER##";
    session.WorkingPage = session.TemplateText;
    // One picture on one page gives the new build a single step for each stage.
    session.TotalPictures = "1";
    session.TotalPages = "1";
    const gallery::GalleryRequest request {"Gallery1", "/av/", "32", "40", 1, 1};
    QCOMPARE(GetReady(request.galleryName, disk.programFolder(), disk).result,
             GetReadyResult::Ready);
    // Starts the log afresh, so that it holds the build's entries and nothing GetReady may have
    // added.
    disk.log.clear();
    // The last argument lets buildGallery tell of the finished recovery while it runs; that is why
    // "Gallery Completed" stands before the new build's "begin 1". The build's own message follows
    // when buildGallery has returned.
    disk.tell(app::buildMessage(
        gallery::buildGallery(gallery::galleryFolder(disk.programFolder(), request.galleryName),
                              session, {"a.gif"}, request, disk, app::tellingRecovery(disk))));

    // The stopped commit's last page first, then the build of its own one page.
    QCOMPARE(
        disk.log,
        (QStringList {"begin 1", "replacing 0 of 1", "replacing 1 of 1", "end", "Gallery Completed",
                      "begin 1", "writing 1 of 1", "saving 0 of 1", "saving 1 of 1",
                      "replacing 0 of 1", "replacing 1 of 1", "end", "Gallery Created"}));
    // The new build has one page, yet pages 2 and 3 of the earlier gallery remain beside it.
    QCOMPARE(entriesOf(folder), (QStringList {"page1.html", "page2.html", "page3.html"}));
    QCOMPARE(fileBytes(folder + "/page3.html"), QByteArray("new page3.html"));
}

void TestCommitRecord::startUpRemovesWhatABuildKilledBeforeItsCommitLeft_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("removed");
    // Killed while staging, or a power cut before the record reached the disk.
    QTest::newRow("no record") << "none" << true;
    // Hidden files of a live build, in another window.
    QTest::newRow("another build holds the folder") << "held" << false;
    // The files a refused record names stay for the user to look at.
    QTest::newRow("a record that is refused") << "refused" << false;
}

void TestCommitRecord::startUpRemovesWhatABuildKilledBeforeItsCommitLeft()
{
    QFETCH(QString, folder);
    QFETCH(bool, removed);
    QTemporaryDir dir;
    const QString gallery = dir.filePath("Gallery1");
    QVERIFY(QDir().mkdir(gallery));
    // The names that count as leftovers: a page's staged name or the record's temporary name, each
    // with eight characters after ".tmp-".
    const QStringList leftovers {".page1.html.tmp-a1b2c3d4", ".page40.html.tmp-zzzzzzzz",
                                 ".kvx-vellomar-commit.tmp-0000abcd"};
    // Near misses that have to survive: a hidden file of something that is no page, an ending of
    // five characters instead of eight, and a finished page.
    QStringList kept {".notes.txt.tmp-a1b2c3d4", ".page1.html.tmp-short", "page1.html"};
    if (folder == "refused")
        kept.append(".kvx-vellomar-commit");
    // The contents matter for the record alone: "half" has no header, so the record is refused.
    for (const QString &name : leftovers + kept)
        QVERIFY(writeBytes(gallery + "/" + name, "half"));
    const int held = ::open(QFile::encodeName(gallery).constData(), O_RDONLY | O_DIRECTORY);
    QVERIFY(held >= 0);
    // A flock lock belongs to the opened descriptor and not to the process, so it also stands
    // against the recovery's own opening of the folder, though both run in this program.
    if (folder == "held")
        QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    TestHost disk;
    disk.appDir = dir.path();
    const QList<shared::messages::Message> told
        = app::recoveryMessages(gallery::finishStoppedGalleries(disk.programFolder(), disk));
    ::close(held);
    // A folder held by another build is passed over without a message, and so is the removal of
    // leftovers; the refused record alone is told.
    QCOMPARE(told.size(), folder == "refused" ? 1 : 0);
    QStringList expected = kept + (removed ? QStringList() : leftovers);
    // The list was put together as kept names first, while entriesOf gives them sorted.
    expected.sort();
    QCOMPARE(entriesOf(gallery), expected);
}

void TestCommitRecord::renamesTakeNoEventUntilTheLast()
{
    // A lost display is noticed in the event loop (Qt ends the program there): between the
    // first and the last rename the progress window is painted but takes no event.
    QWidget window;
    window.show();
    desktop::QtHost real(desktop::steadyMilliseconds, 0);
    real.setWindow(&window);
    real.beginProgress(10);
    QVERIFY(real.progress(host::ProgressStage::Replacing, 0, 10));
    Counter counter;
    // A posted event waits in the queue, which owns it from here on, until events are processed;
    // the counter thus tells whether a progress call did so.
    QCoreApplication::postEvent(&counter, new QEvent(QEvent::User));
    for (qint64 done = 1; done < 10; ++done)
        real.progress(host::ProgressStage::Replacing, done, 10);
    QCOMPARE(counter.events, 0);
    auto *bar = window.findChild<QProgressBar *>();
    QVERIFY(bar && bar->isVisible());
    // The bar has followed the steps 1 to 9 although the posted event is still waiting.
    QCOMPARE(bar->value(), 9);
    // The step at which done reaches the total is where events are taken again, and the waiting
    // one arrives.
    real.progress(host::ProgressStage::Replacing, 10, 10);
    QCOMPARE(counter.events, 1);
    real.endProgress();
}

// Makes the QApplication that the windows in these tests need and runs the slots. The .moc file
// has to be included after it because the Q_OBJECT class is declared in a source file, not in a
// header.
QTEST_MAIN(TestCommitRecord)
#include "tst_commitrecord.moc"

// A gallery build killed at any moment must leave every page whole: the earlier page or
// the new one, never a torn, empty or half-written page, and no stray visible file.

#include "host/Disk.h"

#include "../support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QMap>
#include <QPair>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>

namespace {

constexpr int Rows = 2;
constexpr int Columns = 2;
constexpr int PerPage = Rows * Columns;

const QByteArray EarlierTemplate
    = "<html><head><title>Summer ##HEADER##</title></head>\r\n<body>\r\n"
      "<p>##PAGES##</p>\r\n<a href=\"##PREV##\">Back</a> <a href=\"##NEXT##\">On</a>\r\n"
      "##TABLE##\r\n</body></html>";

// Longer than the earlier one, so that a page cut at the earlier length is not whole.
QByteArray newTemplate()
{
    QByteArray text = "<!DOCTYPE html>\r\n<html><head><title>Winter ##HEADER##</title>\r\n"
                      "<link rel=\"stylesheet\" href=\"style.css\"></head>\r\n<body>\r\n"
                      "<nav>##PAGES##</nav>\r\n<nav><a href=\"##PREV##\">Previous</a> | "
                      "<a href=\"##NEXT##\">Next</a></nav>\r\n##TABLE##\r\n";
    for (int i = 0; i < 40; ++i)
        text += "<!-- padding line " + QByteArray::number(i) + " of the winter footer -->\r\n";
    text += "<footer>##HEADER##</footer>\r\n</body></html>";
    return text;
}

// The user's own file in the gallery folder; no build may touch it.
const QByteArray StyleSheet = "body { background: #102030; }\r\n";

// Kills at the end of each row that aim at the last pages.
constexpr int TailKills = 5;

// The record that makes a build's renames a commit, finished by the next start.
constexpr char RecordName[] = ".kvx-vellomar-commit";

const QRegularExpression PageName(QStringLiteral("^page([1-9][0-9]*)\\.html$"));
const QRegularExpression
    TemporaryName(QStringLiteral("^\\.page([1-9][0-9]*)\\.html\\.tmp-[a-z0-9]{8}$"));
// The record while it is written, before it is renamed onto its name.
const QRegularExpression
    RecordTemporaryName(QStringLiteral("^\\.kvx-vellomar-commit\\.tmp-[a-z0-9]{8}$"));

using Pages = QMap<int, QByteArray>; // page number -> bytes

struct Run
{
    bool started = false;
    bool killed = false; // our SIGKILL ended it
    int exitCode = -1; // when it ended on its own
    qint64 elapsedUs = 0; // from start to end
};

QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Every entry in folder, hidden ones too, with its bytes.
QMap<QString, QByteArray> contentsOf(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString &name : entriesOf(folder))
        contents.insert(name, readBytes(folder + QLatin1Char('/') + name));
    return contents;
}

QString pageFileName(int page)
{
    return QStringLiteral("page%1.html").arg(page);
}

int pageCountFor(int pictures)
{
    return std::max(1, (pictures + PerPage - 1) / PerPage);
}

// Starts the child and, when killAfterUs is not negative, kills it that long after the start;
// with killAtRename the child kills itself just before that rename of a staged page, with
// killAtSync just before it makes that staged page durable.
Run runChild(const QString &appDir, const QString &templatePath, int pictures,
             qint64 killAfterUs = -1, int killAtRename = -1, int killAtSync = -1)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.setProgram(QStringLiteral(CRASH_BUILD_CHILD));
    QStringList arguments {appDir, templatePath, QString::number(pictures), QString::number(Rows),
                           QString::number(Columns)};
    if (killAtRename > 0)
        arguments.append(QString::number(killAtRename));
    else if (killAtSync > 0)
        arguments.append(QStringLiteral("sync:%1").arg(killAtSync));
    child.setArguments(arguments);

    Run run;
    QElapsedTimer timer;
    timer.start();
    child.start();
    // No bound of our own on the waits: a busy machine can stretch a run far beyond its
    // usual length, and the test's ctest timeout ends a run that truly hangs.
    if (!child.waitForStarted(-1))
        return run;
    run.started = true;
    if (killAfterUs >= 0) {
        const qint64 left = killAfterUs - timer.nsecsElapsed() / 1000;
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::microseconds(left));
        // A child that ended already stays an unreaped zombie until we wait, so this
        // can never hit another process.
        child.kill();
    }
    if (!child.waitForFinished(-1)) {
        child.kill();
        child.waitForFinished(-1);
        run.started = false;
        return run;
    }
    run.elapsedUs = timer.nsecsElapsed() / 1000;
    run.killed = child.exitStatus() == QProcess::CrashExit;
    run.exitCode = run.killed ? -1 : child.exitCode();
    return run;
}

bool finishedWell(const Run &run)
{
    return run.started && !run.killed && run.exitCode == 0;
}

// How a page on the disk compares with the two whole versions.
QString describeTorn(const QByteArray &bytes, const QByteArray &earlier, const QByteArray &newer)
{
    QString how = QStringLiteral("%1 bytes (earlier %2, new %3)")
                      .arg(bytes.size())
                      .arg(earlier.size())
                      .arg(newer.size());
    if (bytes.isEmpty())
        how += QStringLiteral(", empty");
    else if (newer.startsWith(bytes))
        how += QStringLiteral(", a cut-off new page");
    else if (!earlier.isEmpty() && earlier.startsWith(bytes))
        how += QStringLiteral(", a cut-off earlier page");
    else
        how += QStringLiteral(", a mix or something else");
    return how;
}

} // namespace

class TestCrashSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedBuildLeavesWholePages_data();
    void killedBuildLeavesWholePages();
    void killDuringTheRenamesLeavesWholePages_data();
    void killDuringTheRenamesLeavesWholePages();
    void killedBuildLeavesNoLockBehind();
    void refusedRecordRenamesNothing_data();
    void refusedRecordRenamesNothing();
    void signalDuringTheRenamesActsAfterTheCommit_data();
    void signalDuringTheRenamesActsAfterTheCommit();
    void galleryKilledInItsRenamesIsFinished_data();
    void galleryKilledInItsRenamesIsFinished();

private:
    // The working application folder for this data row: the earlier gallery and a file of
    // the user's.
    void makeWorkingFolder();
    // A gallery built alone from start to end, built once and kept.
    Pages wholeGallery(const QString &templatePath, int pictures);
    void restoreEarlierGallery();
    // The whole galleries of these pictures, and the working folder with the earlier one.
    void startOverEarlierGallery(int pictures);
    // Checks the working gallery after a run; newPages is how many pages, from page 1 on,
    // are new already, leftovers how many hidden temporary files lie about.
    void checkWorkingGallery(const QString &context, int &newPages, int &leftovers);

    std::unique_ptr<QTemporaryDir> m_root;
    QString m_earlierTemplate;
    QString m_newTemplate;
    QMap<QPair<QString, int>, Pages> m_wholeGalleries;

    // What the program does when it starts next: the messages it shows, one a line.
    QStringList startAgain();

    QString m_appDir;
    QString m_gallery;
    bool m_recordLeft = false; // the last check saw a commit's record
    Pages m_earlier;
    Pages m_newer;
};

void TestCrashSafety::initTestCase()
{
    QVERIFY(QFileInfo(QStringLiteral(CRASH_BUILD_CHILD)).isExecutable());
    // Beside the test rather than in /tmp, which may be a RAM disk where fsync costs nothing.
    m_root = std::make_unique<QTemporaryDir>(QCoreApplication::applicationDirPath()
                                             + QStringLiteral("/crash-XXXXXX"));
    QVERIFY(m_root->isValid());
    m_earlierTemplate = m_root->filePath(QStringLiteral("earlier.html"));
    m_newTemplate = m_root->filePath(QStringLiteral("new.html"));
    QVERIFY(writeBytes(m_earlierTemplate, EarlierTemplate));
    QVERIFY(writeBytes(m_newTemplate, newTemplate()));
}

Pages TestCrashSafety::wholeGallery(const QString &templatePath, int pictures)
{
    const QPair<QString, int> key {templatePath, pictures};
    if (m_wholeGalleries.contains(key))
        return m_wholeGalleries.value(key);

    const QString appDir = m_root->filePath(QStringLiteral("whole%1").arg(m_wholeGalleries.size()));
    if (!QDir().mkdir(appDir) || !finishedWell(runChild(appDir, templatePath, pictures))) {
        QTest::qFail("a complete build failed", __FILE__, __LINE__);
        return {};
    }
    Pages pages;
    const QString folder = appDir + QStringLiteral("/Gallery1");
    for (const QString &name : entriesOf(folder)) {
        const QRegularExpressionMatch match = PageName.match(name);
        if (!match.hasMatch()) {
            QTest::qFail(qPrintable(QStringLiteral("a complete build left %1").arg(name)), __FILE__,
                         __LINE__);
            return {};
        }
        pages.insert(match.captured(1).toInt(), readBytes(folder + QLatin1Char('/') + name));
    }
    const int count = pageCountFor(pictures);
    if (pages.size() != count || !pages.contains(1) || !pages.contains(count)) {
        QTest::qFail("a complete build has the wrong pages", __FILE__, __LINE__);
        return {};
    }
    m_wholeGalleries.insert(key, pages);
    return pages;
}

void TestCrashSafety::killedBuildLeavesWholePages_data()
{
    QTest::addColumn<int>("earlierPictures");
    QTest::addColumn<int>("newPictures");
    QTest::addColumn<int>("kills");

    // The earlier gallery of the second row ends on a partly filled page.
    QTest::newRow("same page count") << 300 * PerPage << 300 * PerPage << 22;
    QTest::newRow("new gallery is larger") << 180 * PerPage - 1 << 300 * PerPage << 16;
}

void TestCrashSafety::killedBuildLeavesWholePages()
{
    QFETCH(int, earlierPictures);
    QFETCH(int, newPictures);
    QFETCH(int, kills);
    const int newPageCount = pageCountFor(newPictures);

    m_earlier = wholeGallery(m_earlierTemplate, earlierPictures);
    m_newer = wholeGallery(m_newTemplate, newPictures);
    if (QTest::currentTestFailed())
        return;
    for (auto it = m_earlier.cbegin(); it != m_earlier.cend(); ++it)
        QVERIFY2(it.value() != m_newer.value(it.key()), qPrintable(pageFileName(it.key())));

    makeWorkingFolder();
    if (QTest::currentTestFailed())
        return;

    // Two undisturbed runs; the shorter one is the span the kills are spread over, so that
    // a slow first run on a busy machine does not push the kills past the end.
    int newPages = 0;
    int leftovers = 0;
    qint64 spanUs = 0;
    for (int i = 0; i < 2; ++i) {
        restoreEarlierGallery();
        if (QTest::currentTestFailed())
            return;
        const Run run = runChild(m_appDir, m_newTemplate, newPictures);
        QVERIFY(finishedWell(run));
        checkWorkingGallery(QStringLiteral("undisturbed run"), newPages, leftovers);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(newPages, newPageCount);
        spanUs = i == 0 ? run.elapsedUs : std::min(spanUs, run.elapsedUs);
    }
    qInfo("a full build of %d pages over %d earlier ones: %lld ms", newPageCount,
          int(m_earlier.size()), spanUs / 1000);

    int beforeFirstPage = 0;
    int midBuild = 0;
    int nearTheEnd = 0;
    int afterLastPage = 0;
    int finishedFirst = 0;
    QList<qint64> endGuesses; // run lengths guessed from the pace of mid-build kills
    qint64 tailDelayUs = -1;
    QStringList progress;
    const int spread = kills - TailKills;
    for (int i = 0; i < kills; ++i) {
        restoreEarlierGallery();
        if (QTest::currentTestFailed())
            return;
        // Most kills spread from straight after the start to past the measured end. The last
        // few home in on the end itself, starting from the pace seen so far, as runs vary.
        qint64 delayUs = spanUs * 11 * i / (10 * qint64(spread - 1));
        if (i >= spread) {
            if (tailDelayUs < 0) {
                // The latest guesses, since a busy machine changes the pace as it goes.
                qint64 endUs = spanUs;
                if (!endGuesses.isEmpty()) {
                    const qsizetype from = std::max<qsizetype>(0, endGuesses.size() - 3);
                    const QList<qint64> recent = endGuesses.mid(from);
                    endUs = *std::min_element(recent.cbegin(), recent.cend());
                }
                tailDelayUs = endUs * 95 / 100;
            }
            delayUs = tailDelayUs;
        }
        const Run run = runChild(m_appDir, m_newTemplate, newPictures, delayUs);
        const QString context = QStringLiteral("kill %1 after %2 us").arg(i).arg(delayUs);
        QVERIFY2(run.started && (run.killed || run.exitCode == 0),
                 qPrintable(context + ": the build failed on its own"));

        checkWorkingGallery(context, newPages, leftovers);
        if (QTest::currentTestFailed())
            return;
        progress.append(QString::number(newPages));
        if (!run.killed) {
            QVERIFY2(newPages == newPageCount, qPrintable(context));
            ++finishedFirst;
        } else if (newPages == 0) {
            ++beforeFirstPage;
        } else if (newPages < newPageCount) {
            ++midBuild;
            if (newPages * 10 >= newPageCount * 9)
                ++nearTheEnd;
            if (newPages * 10 >= newPageCount)
                endGuesses.append(delayUs * newPageCount / newPages);
        } else {
            ++afterLastPage;
        }
        if (i >= spread) {
            if (newPages >= newPageCount)
                tailDelayUs = tailDelayUs * 9 / 10; // too late: earlier
            else if (newPages == 0)
                tailDelayUs = tailDelayUs * 5 / 4; // still staging or saving: later
            else if (newPages * 10 < newPageCount * 9)
                tailDelayUs
                    = tailDelayUs * newPageCount * 19 / (20 * qint64(newPages)); // to about 95 %
            else
                tailDelayUs = tailDelayUs * 102 / 100; // in the last tenth: a little later
            // The renames come all at the end, so their pace says little about the whole run.
            tailDelayUs = std::min(tailDelayUs, spanUs * 3);
        }
    }
    qInfo("new pages at each kill: %s", qPrintable(progress.join(QLatin1Char(' '))));
    qInfo("%d kills: %d before the first page, %d mid-build (%d in the last tenth), %d after "
          "the last page, %d finished first; %d hidden temporary files left behind",
          kills, beforeFirstPage, midBuild, nearTheEnd, afterLastPage, finishedFirst, leftovers);
    // Pages are staged first and renamed only at the end: most kills land before the
    // renames, and no page is new. The renames themselves are hit one by one below.

    // A later complete run over whatever the kills left makes every page new and leaves no
    // staged file.
    QVERIFY(finishedWell(runChild(m_appDir, m_newTemplate, newPictures)));
    checkWorkingGallery(QStringLiteral("complete run after the kills"), newPages, leftovers);
    QCOMPARE(newPages, newPageCount);
    QCOMPARE(leftovers, 0);
}

void TestCrashSafety::makeWorkingFolder()
{
    m_appDir = m_root->filePath(QStringLiteral("app-%1-%2")
                                    .arg(QString::fromLatin1(QTest::currentTestFunction()),
                                         QString::fromLatin1(QTest::currentDataTag()))
                                    .replace(QLatin1Char(' '), QLatin1Char('_')));
    m_gallery = m_appDir + QStringLiteral("/Gallery1");
    QVERIFY(QDir().mkpath(m_gallery));
    QVERIFY(writeBytes(m_gallery + QStringLiteral("/style.css"), StyleSheet));
}

void TestCrashSafety::killDuringTheRenamesLeavesWholePages_data()
{
    QTest::addColumn<int>("earlierPictures");
    QTest::addColumn<int>("newPictures");
    QTest::newRow("same page count") << 300 * PerPage << 300 * PerPage;
    QTest::newRow("new gallery is larger") << 180 * PerPage - 1 << 300 * PerPage;
}

void TestCrashSafety::killDuringTheRenamesLeavesWholePages()
{
    QFETCH(int, earlierPictures);
    QFETCH(int, newPictures);
    const int newPageCount = pageCountFor(newPictures);
    m_earlier = wholeGallery(m_earlierTemplate, earlierPictures);
    m_newer = wholeGallery(m_newTemplate, newPictures);
    if (QTest::currentTestFailed())
        return;
    makeWorkingFolder();
    if (QTest::currentTestFailed())
        return;

    int newPages = 0;
    int leftovers = 0;
    for (const int rename :
         {1, 2, newPageCount / 2, int(m_earlier.size()), newPageCount - 1, newPageCount}) {
        restoreEarlierGallery();
        if (QTest::currentTestFailed())
            return;
        const Run run = runChild(m_appDir, m_newTemplate, newPictures, -1, rename);
        const QString context = QStringLiteral("killed before rename %1").arg(rename);
        QVERIFY2(run.started && run.killed, qPrintable(context + ": the child was not killed"));
        checkWorkingGallery(context, newPages, leftovers);
        if (QTest::currentTestFailed())
            return;
        // Exactly the pages renamed before the kill are new; every other one is still staged,
        // and the commit's record says so.
        QCOMPARE(newPages, rename - 1);
        QCOMPARE(leftovers, newPageCount - (rename - 1));
        QVERIFY2(m_recordLeft, qPrintable(context + ": no record"));

        // The next start puts the rest in place and says so once; the start after it
        // finds nothing to do.
        const QStringList told = startAgain();
        QCOMPARE(told,
                 QStringList {QStringLiteral("Gallery Completed: Gallery1 was being replaced when "
                                             "KVX Vellomar was stopped; its other %1 pages have "
                                             "now been put in place.")
                                  .arg(newPageCount - (rename - 1))
                                  .replace(QStringLiteral("other 1 pages have"),
                                           QStringLiteral("other page has"))});
        checkWorkingGallery(context + QStringLiteral(", started again"), newPages, leftovers);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(newPages, newPageCount);
        QCOMPARE(leftovers, 0);
        QVERIFY(!m_recordLeft);
        for (auto it = m_newer.cbegin(); it != m_newer.cend(); ++it) {
            QCOMPARE(readBytes(m_gallery + QLatin1Char('/') + pageFileName(it.key())), it.value());
        }
        QCOMPARE(startAgain(), QStringList());
    }

    // Killed while the pages are being made durable: every page is still the earlier one.
    for (const int sync : {1, newPageCount / 2, newPageCount}) {
        restoreEarlierGallery();
        if (QTest::currentTestFailed())
            return;
        const Run run = runChild(m_appDir, m_newTemplate, newPictures, -1, -1, sync);
        const QString context = QStringLiteral("killed before sync %1").arg(sync);
        QVERIFY2(run.started && run.killed, qPrintable(context + ": the child was not killed"));
        checkWorkingGallery(context, newPages, leftovers);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(newPages, 0);
        QCOMPARE(leftovers, newPageCount);
        QVERIFY2(!m_recordLeft, qPrintable(context + ": a record before the pages were durable"));
        // Not committed: the next start says nothing, and removes what the build left.
        QCOMPARE(startAgain(), QStringList());
        checkWorkingGallery(context + QStringLiteral(", started again"), newPages, leftovers);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(newPages, 0);
        QCOMPARE(leftovers, 0);
    }

    // A complete build after the kills.
    QVERIFY(finishedWell(runChild(m_appDir, m_newTemplate, newPictures)));
    checkWorkingGallery(QStringLiteral("complete run after the kills"), newPages, leftovers);
    QCOMPARE(newPages, newPageCount);
    QCOMPARE(leftovers, 0);
}

void TestCrashSafety::killedBuildLeavesNoLockBehind()
{
    startOverEarlierGallery(20 * PerPage);
    if (QTest::currentTestFailed())
        return;

    // A build held half way through its staging, in a process of its own.
    QProcess child;
    child.setProgram(QStringLiteral(CRASH_BUILD_CHILD));
    child.setArguments({m_appDir, m_newTemplate, QString::number(20 * PerPage),
                        QString::number(Rows), QString::number(Columns),
                        QStringLiteral("hold:10")});
    child.start();
    QVERIFY(child.waitForStarted(-1));
    while (!child.canReadLine() && child.waitForReadyRead(-1)) { }
    QCOMPARE(child.readLine(), QByteArray("holding\n"));

    // While it lives, no other staging of the folder may go ahead, nor remove its pages.
    host::PageCalls calls;
    host::Disk disk(calls);
    const auto any = [](QStringView) { return true; };
    QVERIFY(disk.stagePages(m_gallery, any, {})->lock().code == shared::Error::Code::FolderBusy);
    int newPages = 0;
    int leftovers = 0;
    checkWorkingGallery(QStringLiteral("held"), newPages, leftovers);
    QCOMPARE(leftovers, 9);

    // Killed, it holds nothing: the next build goes ahead at once and removes what it left.
    child.kill();
    QVERIFY(child.waitForFinished(-1));
    QVERIFY(disk.stagePages(m_gallery, any, {})->lock().ok());
    QVERIFY(finishedWell(runChild(m_appDir, m_newTemplate, 20 * PerPage)));
    checkWorkingGallery(QStringLiteral("after the kill"), newPages, leftovers);
    QCOMPARE(newPages, 20);
    QCOMPARE(leftovers, 0);
}

void TestCrashSafety::refusedRecordRenamesNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut off") << "cut"
                             << "it is cut off or damaged";
    QTest::newRow("a page outside the folder (../x)")
        << "../x"
        << "it names files that are not the gallery's pages";
    QTest::newRow("a page outside the folder (/etc/x)")
        << "/etc/x"
        << "it names files that are not the gallery's pages";
    QTest::newRow("a file that is no page") << "style.css"
                                            << "it names files that are not the gallery's pages";
    QTest::newRow("a link to a whole record") << "link"
                                              << "it is a link, not a file of its own";
}

void TestCrashSafety::refusedRecordRenamesNothing()
{
    QFETCH(QString, change);
    QFETCH(QString, reason);
    constexpr int Pictures = 20 * PerPage;
    startOverEarlierGallery(Pictures);
    if (QTest::currentTestFailed())
        return;

    // A commit stopped after 5 of its 20 renames, then its record changed from outside.
    const Run run = runChild(m_appDir, m_newTemplate, Pictures, -1, 6);
    QVERIFY(run.started && run.killed);
    const QString record = m_gallery + QLatin1Char('/') + QLatin1String(RecordName);
    const QByteArray whole = readBytes(record);
    QVERIFY(whole.endsWith("end\r\n"));
    if (change == QLatin1String("cut")) {
        QVERIFY(writeBytes(record, whole.left(whole.size() / 2)));
    } else if (change == QLatin1String("link")) {
        const QString elsewhere = m_root->filePath(QStringLiteral("whole-record"));
        QVERIFY(writeBytes(elsewhere, whole));
        QVERIFY(QFile::remove(record));
        QVERIFY(QFile::link(elsewhere, record));
    } else {
        // The last page's line sends its staged file elsewhere.
        QByteArray changed = whole;
        const qsizetype at = changed.lastIndexOf(" page20.html\r\n");
        QVERIFY(at > 0);
        changed.replace(at + 1, 11, change.toUtf8());
        QVERIFY(writeBytes(record, changed));
    }
    const QMap<QString, QByteArray> before = contentsOf(m_gallery);

    // Told at every start, with nothing renamed and the record left as it is.
    const QString told
        = QStringLiteral("Gallery not completed: Gallery1 was being replaced when KVX Vellomar "
                         "was stopped, but the record of that replacement, %1, cannot be used: "
                         "%2.    Nothing was renamed. Look at that file, then move it away or "
                         "remove it to generate this gallery again.")
              .arg(record, reason);
    for (int start = 0; start < 2; ++start) {
        QCOMPARE(startAgain(), QStringList {told});
        QCOMPARE(contentsOf(m_gallery), before);
        QCOMPARE(QFileInfo(record).isSymLink(), change == QLatin1String("link"));
    }
    // Nor does a build go over it.
    QCOMPARE(runChild(m_appDir, m_newTemplate, Pictures).exitCode, 2);
    QCOMPARE(entriesOf(m_gallery).size(), before.size());
    QVERIFY(QFileInfo::exists(m_root->filePath(QStringLiteral("whole-record")))
            || change != QLatin1String("link"));

    // Once the user has moved it away, the next build discards what was staged.
    QVERIFY(QFile::remove(record));
    QVERIFY(finishedWell(runChild(m_appDir, m_newTemplate, Pictures)));
    int newPages = 0;
    int leftovers = 0;
    checkWorkingGallery(QStringLiteral("after the record was removed"), newPages, leftovers);
    QCOMPARE(newPages, 20);
    QCOMPARE(leftovers, 0);
    QVERIFY(!m_recordLeft);
}

void TestCrashSafety::signalDuringTheRenamesActsAfterTheCommit_data()
{
    QTest::addColumn<int>("rename");
    QTest::newRow("at the first rename") << 1;
    QTest::newRow("in the middle") << 150;
    QTest::newRow("at the last rename") << 300;
}

void TestCrashSafety::signalDuringTheRenamesActsAfterTheCommit()
{
    QFETCH(int, rename);
    constexpr int Pictures = 300 * PerPage;
    startOverEarlierGallery(Pictures);
    if (QTest::currentTestFailed())
        return;

    // A shutdown's SIGTERM, sent to the process just before that rename: it ends the program,
    // but only once every page is in place and the folder is on the disk.
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QStringLiteral(CRASH_BUILD_CHILD),
                {m_appDir, m_newTemplate, QString::number(Pictures), QString::number(Rows),
                 QString::number(Columns), QStringLiteral("term:%1").arg(rename)});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit); // ended by the signal, not by itself

    int newPages = 0;
    int leftovers = 0;
    checkWorkingGallery(QStringLiteral("SIGTERM at rename %1").arg(rename), newPages, leftovers);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(newPages, 300);
    QCOMPARE(leftovers, 0);
    QVERIFY(!m_recordLeft);
    QCOMPARE(startAgain(), QStringList());
}

void TestCrashSafety::galleryKilledInItsRenamesIsFinished_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("killedAt"); // the build's rename it is killed before
    QTest::addColumn<int>("termAt"); // the recovery's rename a SIGTERM comes before; 0: none
    // Two pages need a record too: one rename done is no gallery.
    QTest::newRow("two pages, between their renames") << 2 << 2 << 0;
    // The largest record written, and read back.
    QTest::newRow("the most pages a gallery has") << 32767 << 16384 << 0;
    // A shutdown's SIGTERM ends the start, but only once every page is in place.
    QTest::newRow("SIGTERM in the recovery's renames") << 20 << 3 << 5;
}

void TestCrashSafety::galleryKilledInItsRenamesIsFinished()
{
    QFETCH(int, pages);
    QFETCH(int, killedAt);
    QFETCH(int, termAt);
    makeWorkingFolder();
    if (QTest::currentTestFailed())
        return;
    // Small pages: a link bar of every page on each of 32,767 would fill the disk.
    const QString templatePath = m_root->filePath(QStringLiteral("small.html"));
    QVERIFY(writeBytes(templatePath, "<h1>##HEADER##</h1>\r\n##TABLE##"));
    for (int page = 1; page <= pages; ++page)
        QVERIFY(writeBytes(m_gallery + QLatin1Char('/') + pageFileName(page), "earlier\r\n"));

    const Run run = runChild(m_appDir, templatePath, pages * PerPage, -1, killedAt);
    QVERIFY2(run.started && run.killed, "the child was not killed");
    QVERIFY(QFileInfo::exists(m_gallery + QLatin1Char('/') + QLatin1String(RecordName)));
    const int left = pages - killedAt + 1;
    QCOMPARE(entriesOf(m_gallery).size(), 1 + pages + 1 + left);

    if (termAt > 0) {
        QProcess start;
        start.setProcessChannelMode(QProcess::ForwardedChannels);
        start.start(QStringLiteral(CRASH_BUILD_CHILD),
                    {m_appDir, QStringLiteral("start"), QStringLiteral("term:%1").arg(termAt)});
        QVERIFY(start.waitForFinished(-1));
        QCOMPARE(start.exitStatus(), QProcess::CrashExit); // ended by the signal
    } else {
        QCOMPARE(startAgain(),
                 QStringList {QStringLiteral("Gallery Completed: Gallery1 was being replaced when "
                                             "KVX Vellomar was stopped; its other %1 pages have "
                                             "now been put in place.")
                                  .arg(left)
                                  .replace(QStringLiteral("other 1 pages have"),
                                           QStringLiteral("other page has"))});
    }
    QStringList expected {QStringLiteral("style.css")};
    for (int page = 1; page <= pages; ++page) {
        expected.append(pageFileName(page));
        // The page's first picture, as the child names them.
        const QByteArray first = QStringLiteral("pic%1.gif")
                                     .arg((page - 1) * PerPage, 5, 10, QLatin1Char('0'))
                                     .toLatin1();
        const QByteArray bytes = readBytes(m_gallery + QLatin1Char('/') + pageFileName(page));
        QVERIFY2(bytes.startsWith("<h1>") && bytes.contains(first),
                 qPrintable(pageFileName(page) + QStringLiteral(" is not the new page")));
    }
    expected.sort();
    QCOMPARE(entriesOf(m_gallery), expected);
    QCOMPARE(startAgain(), QStringList());
}

QStringList TestCrashSafety::startAgain()
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(CRASH_BUILD_CHILD), {m_appDir, QStringLiteral("start")});
    if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit
        || child.exitCode() != 0) {
        QTest::qFail("the start did not end well", __FILE__, __LINE__);
        return {};
    }
    return QString::fromUtf8(child.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

void TestCrashSafety::restoreEarlierGallery()
{
    // A commit the kill stopped is finished first, as the user's next start would.
    if (QFileInfo::exists(m_gallery + QLatin1Char('/') + QLatin1String(RecordName)))
        startAgain();
    // Only the pages that changed, to keep the disk quiet between runs. Hidden files left
    // by earlier kills stay, as they would for a user.
    for (const QString &name : entriesOf(m_gallery)) {
        const QRegularExpressionMatch match = PageName.match(name);
        if (match.hasMatch() && !m_earlier.contains(match.captured(1).toInt()))
            QVERIFY(QFile::remove(m_gallery + QLatin1Char('/') + name));
    }
    for (auto it = m_earlier.cbegin(); it != m_earlier.cend(); ++it) {
        const QString path = m_gallery + QLatin1Char('/') + pageFileName(it.key());
        if (!QFileInfo::exists(path) || readBytes(path) != it.value())
            QVERIFY(writeBytes(path, it.value()));
    }
}

void TestCrashSafety::startOverEarlierGallery(int pictures)
{
    m_earlier = wholeGallery(m_earlierTemplate, pictures);
    m_newer = wholeGallery(m_newTemplate, pictures);
    if (QTest::currentTestFailed())
        return;
    makeWorkingFolder();
    if (QTest::currentTestFailed())
        return;
    restoreEarlierGallery();
}

void TestCrashSafety::checkWorkingGallery(const QString &context, int &newPages, int &leftovers)
{
    newPages = 0;
    leftovers = 0;
    m_recordLeft = false;
    QCOMPARE(entriesOf(m_appDir), QStringList {QStringLiteral("Gallery1")});

    QMap<int, bool> isNew; // page number -> new (true) or earlier (false)
    for (const QString &name : entriesOf(m_gallery)) {
        const QString path = m_gallery + QLatin1Char('/') + name;
        const QString where = context + QStringLiteral(": ") + name;
        if (name == QLatin1String("style.css")) {
            QVERIFY2(readBytes(path) == StyleSheet, qPrintable(where + " was changed"));
            continue;
        }
        if (name == QLatin1String(RecordName)) {
            // Written whole before the first rename, or not at all.
            QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(),
                     qPrintable(where + " is not a plain file"));
            QVERIFY2(readBytes(path).endsWith("end\r\n"), qPrintable(where + " is cut off"));
            m_recordLeft = true;
            continue;
        }
        if (RecordTemporaryName.match(name).hasMatch()) {
            // Killed while the record was written: no rename has begun, the next build
            // removes it.
            QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(),
                     qPrintable(where + " is not a plain file"));
            ++leftovers;
            continue;
        }
        const QRegularExpressionMatch temporary = TemporaryName.match(name);
        if (temporary.hasMatch()) {
            // Never anything but the start of the new page it was going to become.
            const int page = temporary.captured(1).toInt();
            QVERIFY2(m_newer.contains(page), qPrintable(where + " is for no new page"));
            QVERIFY2(m_newer.value(page).startsWith(readBytes(path)),
                     qPrintable(where + " holds something other than the new page"));
            ++leftovers;
            continue;
        }
        const QRegularExpressionMatch page = PageName.match(name);
        QVERIFY2(page.hasMatch(), qPrintable(where + " is a stray visible file"));
        const int number = page.captured(1).toInt();
        QVERIFY2(m_newer.contains(number) || m_earlier.contains(number),
                 qPrintable(where + " belongs to neither gallery"));
        QVERIFY2(QFileInfo(path).isFile() && !QFileInfo(path).isSymLink(),
                 qPrintable(where + " is not a plain file"));
        const QByteArray bytes = readBytes(path);
        if (bytes == m_newer.value(number)) {
            isNew.insert(number, true);
        } else if (m_earlier.contains(number) && bytes == m_earlier.value(number)) {
            isNew.insert(number, false);
        } else {
            QFAIL(
                qPrintable(where + " is torn: "
                           + describeTorn(bytes, m_earlier.value(number), m_newer.value(number))));
        }
    }

    // No earlier page ever goes missing, and pages are replaced in order from page 1.
    for (auto it = m_earlier.cbegin(); it != m_earlier.cend(); ++it) {
        QVERIFY2(isNew.contains(it.key()),
                 qPrintable(context + ": " + pageFileName(it.key()) + " is missing"));
    }
    while (isNew.value(newPages + 1, false))
        ++newPages;
    for (auto it = isNew.cbegin(); it != isNew.cend(); ++it) {
        QVERIFY2(it.key() <= newPages || !it.value(),
                 qPrintable(context + ": " + pageFileName(it.key())
                            + " is new though an earlier page is not"));
    }
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "tst_crashsafety.moc"

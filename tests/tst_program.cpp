#include "InodeMarks.h"
#include "RootOnly.h"
#include "TestHost.h"
#include "shared/ReadLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// Copies the executable at from into the folder given by its bytes.
bool copyExecutable(const QString &from, const QByteArray &to)
{
    QFile source(from);
    return source.open(QIODevice::ReadOnly) && rawnames::makeFile(to, source.readAll())
        && ::chmod(to.constData(), 0755) == 0;
}

// A shell word that printf %b turns back into the exact bytes: QProcess passes its program
// and arguments as text, which cannot carry bytes that are not UTF-8.
QString octalEscaped(const QByteArray &bytes)
{
    QString word;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x80 || c == '\\')
            word += QStringLiteral("\\0%1").arg(byte, 3, 8, QLatin1Char('0'));
        else
            word += QLatin1Char(c);
    }
    return word;
}

// Starts the program found at the given bytes, with arguments.
void startAt(QProcess &process, const QByteArray &program, const QByteArrayList &arguments = {})
{
    QStringList words {QStringLiteral("-c"),
                       QStringLiteral("p=$(printf '%b' \"$1\"); shift; exec \"$p\" \"$@\""),
                       QStringLiteral("sh"), octalEscaped(program)};
    for (const QByteArray &argument : arguments)
        words.append(QString::fromLatin1(argument)); // ASCII only
    process.start(QStringLiteral("/bin/sh"), words);
}

} // namespace

// The real program, started as a user starts it.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void firstRunStoresTheDefaults_data();
    void firstRunStoresTheDefaults();
    void galleryGoesIntoAFolderThatIsNotUtf8();
    void startFinishesAGalleryStoppedWhileItWasReplaced();
    void everyWayOutEndsWithStatusZero_data();
    void everyWayOutEndsWithStatusZero();
};

void TestProgram::firstRunStoresTheDefaults_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::newRow("where it was built") << QByteArray();
    QTest::newRow("copied into a folder that is not UTF-8") << QByteArray("app\xe9");
}

void TestProgram::firstRunStoresTheDefaults()
{
    QFETCH(QByteArray, folder);
    QTemporaryDir home;
    QByteArray program = VELLOMAR_PROGRAM;
    if (!folder.isEmpty()) {
        const QByteArray copy = QFile::encodeName(home.path()) + '/' + folder;
        QVERIFY(rawnames::makeFolder(copy));
        program = copy + "/kvx-vellomar";
        QVERIFY(copyExecutable(VELLOMAR_PROGRAM, program));
    }
    auto removeCopy = qScopeGuard([&] { rawnames::removeTree(QFile::encodeName(home.path())); });

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.remove("XDG_RUNTIME_DIR"); // started outside a desktop session
    environment.insert("TMPDIR", home.path()); // where Qt then makes one, removed with the home
    QProcess process;
    process.setProcessEnvironment(environment);
    startAt(process, program);
    QVERIFY(process.waitForStarted(-1));

    // The start-up writes the file once, by a rename, so it is whole when it appears. Looked
    // for until then or until the program ends, however long a busy machine takes to start it.
    const QString settings = home.filePath("config/kvx-vellomar/Gallery.ini");
    const auto readSettings = [&] {
        QFile file(settings);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QByteArray stored;
    while (!(stored = readSettings()).contains("Path=/Images/Avatars/")
           && process.state() == QProcess::Running)
        process.waitForFinished(20); // returns at once when the program ends
    if (!stored.contains("Path=/Images/Avatars/"))
        QFAIL(process.readAllStandardError().constData());
    QVERIFY(stored.contains("[Graphic]\r\nWidth=\r\nHeight=\r\n"));
    QCOMPARE(process.state(), QProcess::Running);
    process.kill();
    process.waitForFinished(-1);
    const QByteArray log = process.readAllStandardError();
    QVERIFY2(!log.contains("XDG_RUNTIME_DIR"), log.constData());
}

void TestProgram::galleryGoesIntoAFolderThatIsNotUtf8()
{
    QTemporaryDir dir;
    const QByteArray base = QFile::encodeName(dir.path());
    auto removeAll = qScopeGuard([&] { rawnames::removeTree(base); });
    const QByteArray appFolder = base + "/app\xe9";
    QVERIFY(rawnames::makeFolder(appFolder));
    QVERIFY(copyExecutable(GENERATE_CHILD, appFolder + "/generate_child"));
    QVERIFY(rawnames::makeFolder(base + "/pics"));
    QVERIFY(rawnames::makeFile(base + "/pics/\xff.gif"));
    QVERIFY(rawnames::makeFile(base + "/t.html", "##TABLE##"));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(environment);
    startAt(child, appFolder + "/generate_child", {base + "/t.html", base + "/pics/"});
    QVERIFY(child.waitForFinished(-1));
    QCOMPARE(child.exitCode(), 0);

    QCOMPARE(child.readAllStandardOutput(),
             "Gallery Created|Gallery created in:\r\n" + appFolder + "/Gallery1/\n");
    const QByteArray page = rawnames::fileBytes(appFolder + "/Gallery1/page1.html");
    QVERIFY2(page.contains("src=\"/Images/Avatars/%FF.gif\""), page.constData());
}

void TestProgram::startFinishesAGalleryStoppedWhileItWasReplaced()
{
    QTemporaryDir dir;
    const QString appFolder = dir.filePath("app");
    const QString gallery = appFolder + "/Gallery1";
    QVERIFY(QDir().mkpath(gallery));
    QVERIFY(copyExecutable(VELLOMAR_PROGRAM, QFile::encodeName(appFolder) + "/kvx-vellomar"));
    QVERIFY(rawnames::makeFile(QFile::encodeName(dir.filePath("t.html")), "##HEADER##"));
    for (int page = 1; page <= 6; ++page) {
        QVERIFY(rawnames::makeFile(QFile::encodeName(gallery + QString("/page%1.html").arg(page)),
                                   "earlier"));
    }
    // A build of 6 pages killed just before its fourth rename.
    QProcess build;
    build.start(CRASH_BUILD_CHILD, {appFolder, dir.filePath("t.html"), "6", "1", "1", "4"});
    QVERIFY(build.waitForFinished(-1));
    QCOMPARE(build.exitStatus(), QProcess::CrashExit);
    QCOMPARE(fileBytes(gallery + "/page4.html"), QByteArray("earlier"));
    QVERIFY(QFileInfo::exists(gallery + "/.kvx-vellomar-commit"));

    // The program started again puts the rest in place, and then shows it in a message box.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(environment);
    startAt(program, QFile::encodeName(appFolder) + "/kvx-vellomar");
    QVERIFY(program.waitForStarted(-1));
    auto hidden = [&] { return QDir(gallery).entryList({".*"}, QDir::Files | QDir::Hidden); };
    while (!hidden().isEmpty() && program.state() == QProcess::Running)
        program.waitForFinished(20);
    QCOMPARE(hidden(), QStringList());
    for (int page = 1; page <= 6; ++page) {
        QCOMPARE(fileBytes(gallery + QString("/page%1.html").arg(page)),
                 QString("Page %1 of 6\r\n").arg(page).toLatin1());
    }
    QCOMPARE(program.state(), QProcess::Running); // waiting for the message to be read
    program.kill();
    program.waitForFinished(-1);
}

void TestProgram::everyWayOutEndsWithStatusZero_data()
{
    QTest::addColumn<bool>("stoppedCommit");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("boxes"); // the titles shown, in order
    QTest::addColumn<bool>("keptPage"); // an earlier preview's page that cannot be removed
    const QString open = QStringLiteral("open=TEMPLATE");
    QTest::newRow("Ctrl+Q at once") << false << QStringList {"ctrl+q"} << QStringList() << false;
    QTest::newRow("Ctrl+Q after a template opened in the file dialog")
        << false << QStringList {open, "ctrl+q"} << QStringList {"dialog"} << false;
    QTest::newRow("the window closed after a template opened in the file dialog")
        << false << QStringList {open, "close"} << QStringList {"dialog"} << false;
    QTest::newRow("Ctrl+Q after Generate over an earlier gallery")
        << false << QStringList {open, "generate", "generate", "ctrl+q"}
        << QStringList {"dialog", "box Gallery Created", "box Gallery exists",
                        "box Gallery Created"}
        << false;
    QTest::newRow("the window closed after a preview")
        << false << QStringList {open, "preview", "close"} << QStringList {"dialog"} << false;
    QTest::newRow("the window closed after a preview that left an earlier page")
        << false << QStringList {open, "preview", "close"} << QStringList {"dialog"} << true;
    QTest::newRow("Ctrl+Q after a refused template")
        << false << QStringList {"open=LARGE", "ctrl+q"} << QStringList {"dialog", "box Template"}
        << false;
    QTest::newRow("the window closed after a recovery at start-up")
        << true << QStringList {open, "close"} << QStringList {"box Gallery Completed", "dialog"}
        << false;
    QTest::newRow("Ctrl+Q after a recovery at start-up")
        << true << QStringList {"ctrl+q"} << QStringList {"box Gallery Completed"} << false;
}

// The whole program (app::Program, as main() runs it) walked through by keys and clicks, its
// template chosen in the real file dialog, then ended as a person ends it: the status is 0,
// with nothing the sanitizers report. A dialog destroyed twice on the way out ended it with
// SIGSEGV.
void TestProgram::everyWayOutEndsWithStatusZero()
{
    QFETCH(bool, stoppedCommit);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, boxes);
    QFETCH(bool, keptPage);
    QTemporaryDir dir;
    const QString appFolder = dir.filePath("app");
    QVERIFY(QDir().mkpath(appFolder));
    QVERIFY(copyExecutable(WAY_OUT_CHILD, QFile::encodeName(appFolder) + "/kvx-vellomar"));
    const QString pictures = dir.filePath("pics");
    QVERIFY(QDir().mkpath(pictures));
    for (int n = 1; n <= 5; ++n)
        QVERIFY(
            rawnames::makeFile(QFile::encodeName(pictures + QString("/a%1.gif").arg(n)), "GIF89a"));
    QVERIFY(rawnames::makeFile(QFile::encodeName(dir.filePath("t.html")),
                               "<h1>##HEADER##</h1>##TABLE##"));
    // Larger than a template may be by a byte; sparse, so it costs nothing.
    QFile large(dir.filePath("large.html"));
    QVERIFY(large.open(QIODevice::WriteOnly)
            && large.resize(shared::maxReadBytes(shared::FileUse::Template) + 1));
    large.close();
    QVERIFY(QDir().mkpath(dir.filePath("config/kvx-vellomar")));
    QVERIFY(rawnames::makeFile(QFile::encodeName(dir.filePath("config/kvx-vellomar/Gallery.ini")),
                               "[Dir]\r\nPath=" + QFile::encodeName(pictures)
                                   + "/\r\n\r\n[Graphic]\r\nHeight=40\r\nWidth=32\r\n"));
    // The desktop's opener, for the preview: it only notes what it was handed.
    QVERIFY(QDir().mkpath(dir.filePath("bin")));
    QVERIFY(rawnames::makeFile(QFile::encodeName(dir.filePath("bin/xdg-open")),
                               "#!/bin/sh\nprintf '%s\\n' \"$1\" >>\"$0.log\"\n"));
    QVERIFY(::chmod(QFile::encodeName(dir.filePath("bin/xdg-open")).constData(), 0755) == 0);
    if (stoppedCommit) {
        QVERIFY(QDir().mkpath(appFolder + "/Gallery1"));
        for (int page = 1; page <= 3; ++page) {
            QVERIFY(rawnames::makeFile(
                QFile::encodeName(appFolder + QString("/Gallery1/page%1.html").arg(page)),
                "earlier"));
        }
        QProcess build; // killed just before its second rename
        build.start(CRASH_BUILD_CHILD, {appFolder, dir.filePath("t.html"), "3", "1", "1", "2"});
        QVERIFY(build.waitForFinished(-1));
        QCOMPARE(build.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(appFolder + "/Gallery1/.kvx-vellomar-commit"));
    }
    // A longer preview's last page, marked so that not even root can remove it.
    const QString keptPath = dir.filePath("cache/kvx-vellomar/preview/Gallery1/page9.html");
    auto unmark = qScopeGuard([&] { markInode(keptPath, FS_IMMUTABLE_FL, false); });
    if (keptPage) {
        QVERIFY(QDir().mkpath(QFileInfo(keptPath).path()));
        QVERIFY(rawnames::makeFile(QFile::encodeName(keptPath), "earlier"));
        ROOT_OR_SKIP(markInode(keptPath, FS_IMMUTABLE_FL, true), "marking a file immutable");
    }
    steps.replaceInStrings("TEMPLATE", dir.filePath("t.html"));
    steps.replaceInStrings("LARGE", dir.filePath("large.html"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", dir.path());
    environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
    environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
    environment.insert("PATH", dir.filePath("bin") + ':' + environment.value("PATH"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(appFolder + "/kvx-vellomar", steps);
    // The bound only tells a hang apart from a busy machine.
    if (!program.waitForFinished(120000)) {
        program.kill();
        program.waitForFinished(-1);
        QFAIL(("no way out: " + program.readAllStandardError()).constData());
    }
    const QByteArray log = program.readAllStandardError();
    QVERIFY2(program.exitStatus() == QProcess::NormalExit, log.constData());
    QVERIFY2(program.exitCode() == 0, log.constData());
    for (const char *report : {"ERROR: AddressSanitizer", "runtime error:", "LeakSanitizer"})
        QVERIFY2(!log.contains(report), log.constData());
    QStringList shown
        = QString::fromUtf8(program.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    // Whether the offscreen desktop opens a browser is not this test's to say.
    if (keptPage)
        QVERIFY(shown.contains("box Preview in Browser")); // the page that stayed is told
    shown.removeAll("box Preview in Browser");
    QCOMPARE(shown, boxes);
    // The journey went where it was meant to.
    if (steps.contains("generate"))
        QVERIFY(QFileInfo::exists(appFolder + "/Gallery1/page1.html"));
    if (steps.contains("preview"))
        QVERIFY(QFileInfo::exists(dir.filePath("cache/kvx-vellomar/preview/Gallery1/page1.html")));
    if (keptPage)
        QVERIFY(QFileInfo::exists(keptPath));
    if (stoppedCommit)
        QVERIFY(fileBytes(appFolder + "/Gallery1/page3.html").startsWith("<h1>Page 3 of 3</h1>"));
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

#include "TestHost.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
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

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

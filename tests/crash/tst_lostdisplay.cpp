// Ending the X server while a gallery's pages are put in place (a logout, a dropped ssh -X)
// must not leave the gallery half replaced: the program notices the lost display only once
// the last page is in place.

#include "../support/TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestLostDisplay : public QObject
{
    Q_OBJECT

private slots:
    void displayEndedDuringTheRenames_data();
    void displayEndedDuringTheRenames();
};

namespace {

constexpr int Pages = 400;

// A display number that no server seems to use, at random from 100-999: never :0 or the low
// numbers a desktop takes, and seldom one that another test picked at the same moment.
int freeDisplay()
{
    for (int tries = 0; tries < 100; ++tries) {
        const int number = 100 + int(QRandomGenerator::global()->bounded(900));
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
            return number;
    }
    return -1;
}

} // namespace

void TestLostDisplay::displayEndedDuringTheRenames_data()
{
    QTest::addColumn<int>("rename");
    QTest::newRow("at the first rename") << 1;
    QTest::newRow("in the middle") << Pages / 2;
    QTest::newRow("at the last rename") << Pages;
}

void TestLostDisplay::displayEndedDuringTheRenames()
{
    QFETCH(int, rename);
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        if (qEnvironmentVariableIntValue("VELLOMAR_REQUIRE_DESKTOP") == 1)
            QFAIL("Xvfb is missing (package xvfb)");
        QSKIP("Xvfb is missing (package xvfb)");
    }
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/lost-XXXXXX"));
    QVERIFY(root.isValid());
    const QString appDir = root.filePath(QStringLiteral("app"));
    const QString gallery = appDir + QStringLiteral("/Gallery1");
    QVERIFY(QDir().mkpath(gallery));
    for (int page = 1; page <= Pages; ++page)
        QVERIFY(writeBytes(gallery + QStringLiteral("/page%1.html").arg(page), "earlier"));
    const QString templatePath = root.filePath(QStringLiteral("t.html"));
    QVERIFY(writeBytes(templatePath, "<h1>##HEADER##</h1>##TABLE##"));

    // Ours once it writes its number (-displayfd): a socket of that name may be another test's
    // server that took the number meanwhile, and ours then ends at once. Another number then.
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    int display = -1;
    for (int tries = 0; tries < 10 && display < 0; ++tries) {
        const int number = freeDisplay();
        QVERIFY(number > 0);
        server.start(xvfb,
                     {QStringLiteral(":%1").arg(number), QStringLiteral("-displayfd"),
                      QStringLiteral("1"), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                      QStringLiteral("-screen"), QStringLiteral("0"),
                      QStringLiteral("800x600x24")});
        QVERIFY(server.waitForStarted(-1));
        while (!server.canReadLine() && server.state() == QProcess::Running)
            server.waitForReadyRead(100);
        if (server.canReadLine() && server.readLine().trimmed().toInt() == number)
            display = number;
        else
            server.waitForFinished(-1);
    }
    QVERIFY2(display > 0, "Xvfb did not start");

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral(LOST_DISPLAY_CHILD),
                {appDir, templatePath, QString::number(Pages), QString::number(server.processId()),
                 QString::number(rename)});
    QVERIFY(child.waitForFinished(-1));
    server.waitForFinished(-1);
    // Killed, the server could not remove its socket and lock: ours to remove, since no other
    // server takes a number whose socket is still there.
    QFile::remove(QStringLiteral("/tmp/.X11-unix/X%1").arg(display));
    QFile::remove(QStringLiteral("/tmp/.X%1-lock").arg(display));
    const QByteArray log = child.readAllStandardError();

    // The lost display ended the program, but only after the commit: every page is new,
    // nothing hidden is left.
    QVERIFY2(log.contains("The X11 connection broke"), log.constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 1);
    const QStringList entries = QDir(gallery).entryList(QDir::AllEntries | QDir::Hidden
                                                        | QDir::System | QDir::NoDotAndDotDot);
    QCOMPARE(entries.size(), Pages);
    for (int page = 1; page <= Pages; ++page) {
        QFile file(gallery + QStringLiteral("/page%1.html").arg(page));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll().startsWith(
                     QStringLiteral("<h1>Page %1 of %2</h1>").arg(page).arg(Pages).toLatin1()),
                 qPrintable(QStringLiteral("page%1.html is not new").arg(page)));
    }
}

QTEST_GUILESS_MAIN(TestLostDisplay)
#include "tst_lostdisplay.moc"

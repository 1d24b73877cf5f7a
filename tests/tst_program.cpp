#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The real program, started as a user starts it: its first run stores the defaults.
class TestProgram : public QObject
{
    Q_OBJECT

private slots:
    void firstRunStoresTheDefaults();
};

void TestProgram::firstRunStoresTheDefaults()
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("HOME", home.path());
    environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(VELLOMAR_PROGRAM, QStringList());
    QVERIFY(program.waitForStarted());

    const QString settings = home.filePath("config/kvx-vellomar/Gallery.ini");
    QByteArray stored;
    QTRY_VERIFY_WITH_TIMEOUT((stored = [&] {
                                 QFile file(settings);
                                 return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
                             }())
                                 .contains("Path=/Images/Avatars/"),
                             20000);
    QVERIFY(stored.contains("[Graphic]\r\nHeight=\r\nWidth=\r\n"));
    QCOMPARE(program.state(), QProcess::Running);
    program.kill();
    program.waitForFinished();
}

QTEST_GUILESS_MAIN(TestProgram)
#include "tst_program.moc"

#include "setup/SettingsStore.h"

#include "TestHost.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valuesComeBackExactly_data();
    void valuesComeBackExactly();
    void neverWrittenAndEmptyReadTheSame();
    void everyWriteReachesTheFileAtOnce();
    void keepsSixEntriesAsIniText();
    void failedWriteIsToldOnceAndKeepsTheFile_data();
    void failedWriteIsToldOnceAndKeepsTheFile();
    void fileLivesInTheUsersConfigFolder_data();
    void fileLivesInTheUsersConfigFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    TestHost m_host;
    QString m_file;
};

void TestSettings::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_host = TestHost();
    m_file = m_dir->filePath("config/kvx-vellomar/Gallery.ini");
}

void TestSettings::valuesComeBackExactly_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("empty") << "";
    QTest::newRow("leading at sign") << "@Variant(abc)";
    QTest::newRow("commas") << "a,b,,c";
    QTest::newRow("quotes") << "\"quoted\" and 'single'";
    QTest::newRow("backslashes") << "C:\\Pictures\\\\x41\\";
    QTest::newRow("spaces at both ends") << "  spaced  ";
    QTest::newRow("hash and semicolon") << "#not a comment ;nor this";
    QTest::newRow("section and equals") << "[Dir]\nPath=/x/";
    QTest::newRow("line breaks and tab") << "a\r\nb\nc\td";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/home/j\xc3\xbcrgen/\xe7\x94\xbb\xe5\x83\x8f/");
    QTest::newRow("long path") << "/" + QString("deep/").repeated(400);
}

void TestSettings::valuesComeBackExactly()
{
    QFETCH(QString, value);
    {
        IniSettingsStore store(m_file, m_host);
        store.WriteSetting("Remote", "Path", value);
        store.WriteSetting("Dir", "Path", value);
        QCOMPARE(store.ReadSetting("Remote", "Path"), value);
    }
    const IniSettingsStore later(m_file, m_host); // the next run
    QCOMPARE(later.ReadSetting("Remote", "Path"), value);
    QCOMPARE(later.ReadSetting("Dir", "Path"), value);
    QVERIFY(m_host.shown.isEmpty());
}

void TestSettings::neverWrittenAndEmptyReadTheSame()
{
    IniSettingsStore store(m_file, m_host);
    QCOMPARE(store.ReadSetting("Graphic", "Width"), QString());
    store.WriteSetting("Graphic", "Width", "");
    QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Graphic", "Width"), QString());
    QVERIFY(QFile::exists(m_file));
}

void TestSettings::everyWriteReachesTheFileAtOnce()
{
    IniSettingsStore store(m_file, m_host);
    for (const QString value : {"1", "12", "120", ""}) {
        store.WriteSetting("Graphic", "Width", value);
        // Another reader sees it while the writer is still alive.
        QCOMPARE(IniSettingsStore(m_file, m_host).ReadSetting("Graphic", "Width"), value);
    }
}

void TestSettings::keepsSixEntriesAsIniText()
{
    IniSettingsStore store(m_file, m_host);
    store.WriteSetting("Dir", "Path", "/pics/");
    store.WriteSetting("Rows", "Rows", "4");
    store.WriteSetting("Columns", "Columns", "0");
    store.WriteSetting("Graphic", "Width", "102");
    store.WriteSetting("Graphic", "Height", "116");
    store.WriteSetting("Remote", "Path", "/Images/Avatars/");
    QCOMPARE(fileBytes(m_file),
             QByteArray("[Columns]\r\nColumns=0\r\n\r\n[Dir]\r\nPath=/pics/\r\n\r\n"
                        "[Graphic]\r\nHeight=116\r\nWidth=102\r\n\r\n[Remote]\r\n"
                        "Path=/Images/Avatars/\r\n\r\n[Rows]\r\nRows=4\r\n"));
    QCOMPARE(store.filePath(), m_file);
}

void TestSettings::failedWriteIsToldOnceAndKeepsTheFile_data()
{
    QTest::addColumn<bool>("fullDisk");
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only folder") << false << "Read-only file system";
    QTest::newRow("full disk") << true << "No space left on device";
}

void TestSettings::failedWriteIsToldOnceAndKeepsTheFile()
{
    QFETCH(bool, fullDisk);
    QFETCH(QString, reason);

    const QString folder = m_dir->filePath("config");
    QVERIFY(QDir().mkpath(folder));
    if (fullDisk && !mounts::mountTinyTmpfs(folder, 32))
        QSKIP("mounting a tmpfs is not allowed on this machine");
    auto unmountTmpfs = qScopeGuard([&] {
        if (fullDisk)
            mounts::unmount(folder);
    });

    IniSettingsStore store(m_file, m_host);
    store.WriteSetting("Dir", "Path", "/pictures/");
    const QByteArray before = fileBytes(m_file);
    QVERIFY(before.contains("/pictures/"));

    if (fullDisk) {
        // Leave one page free, so that the new file fits in part.
        QFile filler(folder + "/filler");
        QVERIFY(filler.open(QIODevice::WriteOnly));
        QCOMPARE(filler.write(QByteArray(20480, 'f')), qint64(20480));
        QVERIFY(filler.flush());
    } else if (!mounts::bindReadOnly(folder)) {
        QSKIP("a read-only bind mount is not allowed on this machine");
    }
    auto unmountReadOnly = qScopeGuard([&] {
        if (!fullDisk)
            mounts::unmount(folder);
    });

    store.WriteSetting("Remote", "Path", QString(12000, 'r'));
    store.WriteSetting("Graphic", "Width", "120");

    QCOMPARE(fileBytes(m_file), before);
    QCOMPARE(m_host.shown.size(), 1);
    QCOMPARE(m_host.shown.first().title, QString("Settings not saved"));
    QVERIFY2(m_host.shown.first().text.contains(m_file), qPrintable(m_host.shown.first().text));
    QVERIFY2(m_host.shown.first().text.contains(reason), qPrintable(m_host.shown.first().text));
}

void TestSettings::fileLivesInTheUsersConfigFolder_data()
{
    QTest::addColumn<QByteArray>("xdgConfigHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("XDG_CONFIG_HOME set") << QByteArray("/cfg") << "/cfg/kvx-vellomar/Gallery.ini";
    QTest::newRow("not set") << QByteArray() << QDir::homePath() + "/.config/kvx-vellomar/Gallery.ini";
    QTest::newRow("relative is ignored") << QByteArray("rel")
                                         << QDir::homePath() + "/.config/kvx-vellomar/Gallery.ini";
}

void TestSettings::fileLivesInTheUsersConfigFolder()
{
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    auto restore = qScopeGuard([&] { qputenv("XDG_CONFIG_HOME", saved); });
    if (xdgConfigHome.isEmpty())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
    QCOMPARE(IniSettingsStore::defaultFilePath(), expected);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"

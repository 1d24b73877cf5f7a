// The settings save's own system calls, recorded with strace: the new file's data is on the
// disk before it is renamed over the settings file, so that a crash leaves the earlier
// settings or the new ones, never an empty or cut-off file. A folder sync, if any, comes
// after the rename.

#include "Strace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

enum class Before { NoFolder, NoFile, EarlierFile, Link, SameValue };

} // namespace

Q_DECLARE_METATYPE(Before)

class TestSettingsDurability : public QObject
{
    Q_OBJECT

private slots:
    void settingsAreDurableBeforeTheirRename_data();
    void settingsAreDurableBeforeTheirRename();
};

void TestSettingsDurability::settingsAreDurableBeforeTheirRename_data()
{
    QTest::addColumn<Before>("before");
    QTest::newRow("first save, folders made") << Before::NoFolder;
    QTest::newRow("first save into its folder") << Before::NoFile;
    QTest::newRow("over an earlier file") << Before::EarlierFile;
    QTest::newRow("through a link") << Before::Link;
    QTest::newRow("value the file holds") << Before::SameValue;
}

void TestSettingsDurability::settingsAreDurableBeforeTheirRename()
{
    QFETCH(Before, before);
    // Beside the test rather than in /tmp, which may be a RAM disk.
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/order-XXXXXX"));
    QVERIFY(root.isValid());
    const QString folder = root.filePath(QStringLiteral("config/kvx-vellomar"));
    const QString settings = folder + QStringLiteral("/Gallery.ini");
    QString target = settings; // the file that is replaced
    const QByteArray earlier("; mine\r\n[Graphic]\r\nWidth=120\r\n");
    if (before != Before::NoFolder)
        QVERIFY(QDir().mkpath(folder));
    if (before == Before::Link) {
        target = root.filePath(QStringLiteral("real.ini"));
        QVERIFY(QFile::link(target, settings));
    }
    if (before == Before::EarlierFile || before == Before::Link || before == Before::SameValue) {
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(earlier) == earlier.size());
    }
    const QString width
        = before == Before::SameValue ? QStringLiteral("120") : QStringLiteral("64");

    const QString log = root.filePath(QStringLiteral("calls.log"));
    QVERIFY2(strace::run(log,
                         QStringLiteral("fsync,fdatasync,sync_file_range,syncfs,sync,"
                                        "io_submit,rename,renameat,renameat2"),
                         {},
                         {QStringLiteral(SETTINGS_SAVE_CHILD), settings, QStringLiteral("Graphic"),
                          QStringLiteral("Width"), width}),
             "the save under strace did not end quietly");

    const std::optional<QList<strace::Call>> calls = strace::readLog(log);
    QVERIFY(calls);
    // rename("from", "to") or renameat2(AT_FDCWD</cwd>, "from", AT_FDCWD</cwd>, "to", …).
    const QRegularExpression renamed(QStringLiteral("\"([^\"]*)\", (?:[^\",]*, )?\"([^\"]*)\""));
    QHash<QString, int> synced; // path -> the last call that made it durable
    QList<std::pair<QString, QString>> renames;
    int renameAt = -1;
    for (const strace::Call &call : *calls) {
        const int index = call.index;
        const QString &name = call.name;
        const QString &arguments = call.arguments;
        const QString &text = call.text;
        const QString fault = strace::fault(call);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY2(name != QLatin1String("io_submit"), qPrintable("not expected: " + text));
        if (name == QLatin1String("fdatasync") || name == QLatin1String("fsync")) {
            synced.insert(strace::descriptorPath(arguments), index);
        } else if (name.startsWith(QLatin1String("rename"))) {
            const QRegularExpressionMatch paths = renamed.match(arguments);
            QVERIFY2(paths.hasMatch(), qPrintable("unexpected rename: " + text));
            renames.append({paths.captured(1), paths.captured(2)});
            renameAt = index;
        }
    }

    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    if (before == Before::SameValue) {
        // Nothing to save: no new file, no sync, nothing renamed.
        QCOMPARE(renames.size(), 0);
        QVERIFY(synced.isEmpty());
        QCOMPARE(saved.readAll(), earlier);
        return;
    }
    QVERIFY(saved.readAll().contains("Width=64"));
    QCOMPARE(renames.size(), 1);
    const auto &[from, to] = renames.constFirst();
    QCOMPARE(to, target);
    QCOMPARE(QFileInfo(from).path(), QFileInfo(target).path());
    QVERIFY2(synced.contains(from), qPrintable(from + " was renamed but never synced"));
    QVERIFY2(synced.value(from) < renameAt, qPrintable(from + " was synced only after its rename"));
    const QString targetFolder = QFileInfo(target).path();
    if (synced.contains(targetFolder))
        QVERIFY2(synced.value(targetFolder) > renameAt,
                 "the folder was synced before the rename, not after it");
}

QTEST_GUILESS_MAIN(TestSettingsDurability)
#include "tst_settingsdurability.moc"

// A kill cannot show a missing sync: the page cache outlives the process. So the real
// build's own system calls are recorded (strace) and their order checked: every staged page
// durable before the commit's record is, the folder synced after them and before the record
// takes its name (the staged names on the disk before the record's), the record and its name
// durable before the first rename, the folder synced after the last, and only then the record
// removed.

#include "Strace.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A template file of text in folder; its path, or nothing when it could not be written.
QString writeTemplate(const QTemporaryDir &folder, QByteArrayView text)
{
    QString path = folder.filePath(QStringLiteral("t.html"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), text.size()) != text.size())
        return {};
    return path;
}

// Runs the real build under strace (see strace::run). True when the build ended with
// "Gallery Created".
// openFiles: the child's limit on open files, 0 for the usual one.
bool buildUnderStrace(const QString &appDir, const QString &templatePath, const QString &log,
                      const QString &trace, const QString &inject, int openFiles = 0)
{
    QStringList command {QStringLiteral(CRASH_BUILD_CHILD),
                         appDir,
                         templatePath,
                         QStringLiteral("120"),
                         QStringLiteral("2"),
                         QStringLiteral("2")};
    if (openFiles > 0)
        command
            = QStringList {QStringLiteral("prlimit"),
                           QStringLiteral("--nofile=%1:%1").arg(openFiles), QStringLiteral("--")}
            + command;
    return strace::run(log, trace, inject, command);
}

} // namespace

class TestDurability : public QObject
{
    Q_OBJECT

private slots:
    void everyPageIsDurableBeforeTheFirstRename_data();
    void everyPageIsDurableBeforeTheFirstRename();
    void recoverySyncsTheFolderBeforeItRemovesTheRecord();
    void leftoversStayWhereTheFolderCannotBeHeld_data();
    void leftoversStayWhereTheFolderCannotBeHeld();
};

void TestDurability::everyPageIsDurableBeforeTheFirstRename_data()
{
    QTest::addColumn<bool>("earlierGallery");
    QTest::addColumn<QString>("inject");
    QTest::addColumn<int>("openFiles");
    QTest::newRow("new gallery") << false << "" << 0;
    QTest::newRow("over an earlier gallery") << true << "" << 0;
    // Where the system has no asynchronous I/O, the pages are synced one by one instead.
    QTest::newRow("without asynchronous sync") << true << "io_setup:error=ENOSYS" << 0;
    // Only some pages stay open from writing to syncing; the others are opened again.
    QTest::newRow("few open files") << true << "" << 40;
    QTest::newRow("few open files, without asynchronous sync")
        << true << "io_setup:error=ENOSYS" << 40;
}

void TestDurability::everyPageIsDurableBeforeTheFirstRename()
{
    QFETCH(bool, earlierGallery);
    QFETCH(QString, inject);
    QFETCH(int, openFiles);

    // Beside the test rather than in /tmp, which may be a RAM disk.
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/order-XXXXXX"));
    QVERIFY(root.isValid());
    const QString appDir = root.filePath(QStringLiteral("app"));
    const QString gallery = appDir + QStringLiteral("/Gallery1");
    QVERIFY(QDir().mkpath(earlierGallery ? gallery : appDir));
    if (earlierGallery) {
        for (int page = 1; page <= 5; ++page) {
            QFile old(gallery + QStringLiteral("/page%1.html").arg(page));
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("earlier") == 7);
        }
    }
    const QString templatePath = writeTemplate(root, "<h1>##HEADER##</h1>##PAGES##\r\n##TABLE##");
    QVERIFY(!templatePath.isEmpty());

    const QString log = root.filePath(QStringLiteral("calls.log"));
    QVERIFY2(buildUnderStrace(appDir, templatePath, log,
                              QStringLiteral("fsync,fdatasync,sync_file_range,syncfs,sync,"
                                             "io_setup,io_submit,io_getevents,rename,renameat,"
                                             "renameat2,unlink,unlinkat"),
                              inject, openFiles),
             "the build under strace did not end with \"Gallery Created\"");

    const std::optional<QList<strace::Call>> calls = strace::readLog(log);
    QVERIFY(calls);
    const QRegularExpression renamed(QStringLiteral("^\"(.*)\", \"(.*)\"$"));
    // Asynchronous syncs: started by io_submit, each known by its aio_data, and done only
    // once io_getevents has reported it.
    const QRegularExpression started(QStringLiteral(
        "aio_data=(\\w+), aio_lio_opcode=IOCB_CMD_F(?:DATA|D)?SYNC, aio_fildes=\\d+<([^>]*)>"));
    const QRegularExpression ended(QStringLiteral("\\{data=(\\w+), obj=\\w+, res=(-?\\d+)"));
    QHash<QString, QString> underWay; // aio_data -> path
    QHash<QString, int> dataSynced; // path -> the call that made its data durable
    QList<std::pair<QString, QString>> renames; // from, to
    int firstRename = -1;
    int lastRename = -1;
    int folderSynced = -1;
    // The commit's record: written under a hidden name, synced, renamed onto its own name,
    // the folder synced; removed at the end.
    const QString record = QStringLiteral(".kvx-vellomar-commit");
    const QRegularExpression renamedAt(
        QStringLiteral("^\\d+<(.*)>, \"([^\"]*)\", \\d+<(.*)>, \"([^\"]*)\"(?:, \\w+)?$"));
    const QRegularExpression unlinked(QStringLiteral("\"([^\"]*)\""));
    QString recordWrittenAs;
    int recordRenamed = -1;
    int folderSyncedBeforeRecord = -1; // the last before the record takes its name
    int folderSyncedAfterRecord = -1;
    int recordRemoved = -1;
    for (const strace::Call &call : *calls) {
        if (call.injected)
            continue;
        const int index = call.index;
        const QString &name = call.name;
        const QString &arguments = call.arguments;
        const QString &text = call.text;
        const QString fault = strace::fault(call);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (name == QLatin1String("io_submit")) {
            QVERIFY2(inject.isEmpty(), qPrintable("asynchronous sync after all: " + text));
            for (const QRegularExpressionMatch &sync : started.globalMatch(arguments))
                underWay.insert(sync.captured(1), sync.captured(2));
        } else if (name == QLatin1String("io_getevents")) {
            for (const QRegularExpressionMatch &event : ended.globalMatch(arguments)) {
                QVERIFY2(event.captured(2) == QLatin1String("0"), qPrintable("failed: " + text));
                const QString path = underWay.take(event.captured(1));
                QVERIFY2(!path.isEmpty(), qPrintable("an event for no sync: " + text));
                if (path == gallery)
                    folderSynced = index;
                else
                    dataSynced.insert(path, index);
            }
        } else if (name == QLatin1String("fdatasync") || name == QLatin1String("fsync")) {
            const QString path = strace::descriptorPath(arguments);
            if (path == gallery) {
                folderSynced = index;
                if (recordRenamed < 0)
                    folderSyncedBeforeRecord = index;
                if (recordRenamed >= 0 && firstRename < 0)
                    folderSyncedAfterRecord = index;
            } else {
                dataSynced.insert(path, index);
            }
        } else if (name.startsWith(QLatin1String("unlink"))) {
            const QRegularExpressionMatch removed = unlinked.match(arguments);
            if (removed.captured(1) == record || removed.captured(1).endsWith(u'/' + record))
                recordRemoved = index;
        } else if (name.startsWith(QLatin1String("rename"))
                   && renamedAt.match(arguments).captured(4) == record) {
            const QRegularExpressionMatch paths = renamedAt.match(arguments);
            QCOMPARE(paths.captured(1), gallery);
            QCOMPARE(paths.captured(3), gallery);
            QVERIFY2(recordRenamed < 0, "the record was written twice");
            recordWrittenAs = gallery + u'/' + paths.captured(2);
            recordRenamed = index;
        } else if (name.startsWith(QLatin1String("rename"))) {
            // By path, or by name in the gallery folder's descriptor.
            const QRegularExpressionMatch paths = renamed.match(arguments);
            const QRegularExpressionMatch names = renamedAt.match(arguments);
            QVERIFY2(paths.hasMatch() || names.hasMatch(),
                     qPrintable("unexpected rename: " + text));
            if (paths.hasMatch()) {
                renames.append({paths.captured(1), paths.captured(2)});
            } else {
                QCOMPARE(names.captured(1), gallery);
                QCOMPARE(names.captured(3), gallery);
                renames.append(
                    {gallery + u'/' + names.captured(2), gallery + u'/' + names.captured(4)});
            }
            if (firstRename < 0)
                firstRename = index;
            lastRename = index;
        }
    }

    QCOMPARE(renames.size(), 30);
    for (const auto &[from, to] : renames) {
        QVERIFY2(QFileInfo(to).fileName().startsWith(QLatin1String("page")), qPrintable(to));
        QVERIFY2(dataSynced.contains(from), qPrintable(from + " was renamed but never synced"));
        QVERIFY2(dataSynced.value(from) < firstRename,
                 qPrintable(from + " was synced only after the first rename"));
    }
    QVERIFY2(folderSynced > lastRename, "the folder was not synced after the last rename");

    QVERIFY2(recordRenamed >= 0, "no commit record was written");
    QVERIFY2(dataSynced.contains(recordWrittenAs), "the record was never synced");
    for (const auto &[from, to] : renames) {
        QVERIFY2(dataSynced.value(from) < dataSynced.value(recordWrittenAs),
                 qPrintable(from + " was synced only after the record"));
    }
    for (const auto &[from, to] : renames) {
        QVERIFY2(dataSynced.value(from) < folderSyncedBeforeRecord,
                 qPrintable(from + "'s name was not synced before the record's"));
    }
    QVERIFY2(folderSyncedBeforeRecord < recordRenamed,
             "the folder was not synced before the record took its name");
    QVERIFY2(dataSynced.value(recordWrittenAs) < recordRenamed,
             "the record was put under its name before it was synced");
    QVERIFY2(folderSyncedAfterRecord > recordRenamed && folderSyncedAfterRecord < firstRename,
             "the record's name was not synced before the first rename");
    QVERIFY2(recordRemoved > folderSynced, "the record was removed before the folder was synced");
    QVERIFY(!QFileInfo::exists(gallery + u'/' + record));
}

// The next start's recovery of a build killed in its renames: every rename it does on the
// disk before the record goes, or a power cut could leave old pages with no record to
// finish them.
void TestDurability::recoverySyncsTheFolderBeforeItRemovesTheRecord()
{
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/recovery-XXXXXX"));
    QVERIFY(root.isValid());
    const QString appDir = root.filePath(QStringLiteral("app"));
    const QString gallery = appDir + QStringLiteral("/Gallery1");
    QVERIFY(QDir().mkpath(gallery));
    const QString templatePath = writeTemplate(root, "<h1>##HEADER##</h1>##TABLE##");
    QVERIFY(!templatePath.isEmpty());
    // 30 pages, killed just before its 11th rename.
    QProcess build;
    build.start(QStringLiteral(CRASH_BUILD_CHILD),
                {appDir, templatePath, QStringLiteral("120"), QStringLiteral("2"),
                 QStringLiteral("2"), QStringLiteral("11")});
    QVERIFY(build.waitForFinished(-1));
    QCOMPARE(build.exitStatus(), QProcess::CrashExit);

    const QString log = root.filePath(QStringLiteral("calls.log"));
    QVERIFY2(strace::run(
                 log, QStringLiteral("fsync,fdatasync,rename,renameat,renameat2,unlink,unlinkat"),
                 {}, {QStringLiteral(CRASH_BUILD_CHILD), appDir, QStringLiteral("start")}),
             "the start under strace did not end well");
    const std::optional<QList<strace::Call>> calls = strace::readLog(log);
    QVERIFY(calls);
    const QRegularExpression renamedAt(
        QStringLiteral("^\\d+<(.*)>, \"([^\"]*)\", \\d+<(.*)>, \"([^\"]*)\"(?:, \\w+)?$"));
    const QRegularExpression unlinked(QStringLiteral("\"([^\"]*)\""));
    int renames = 0;
    int lastRename = -1;
    int folderSynced = -1;
    int recordRemoved = -1;
    for (const strace::Call &call : *calls) {
        const QString fault = strace::fault(call);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        if (call.name.startsWith(QLatin1String("rename"))) {
            const QRegularExpressionMatch names = renamedAt.match(call.arguments);
            QVERIFY2(names.hasMatch(), qPrintable("unexpected rename: " + call.text));
            QCOMPARE(names.captured(1), gallery);
            QCOMPARE(names.captured(3), gallery);
            ++renames;
            lastRename = call.index;
        } else if (call.name == QLatin1String("fsync") || call.name == QLatin1String("fdatasync")) {
            if (strace::descriptorPath(call.arguments) == gallery)
                folderSynced = call.index;
        } else if (call.name.startsWith(QLatin1String("unlink"))) {
            const QString removed = unlinked.match(call.arguments).captured(1);
            QVERIFY2(removed == QLatin1String(".kvx-vellomar-commit"),
                     qPrintable("unexpected removal: " + call.text));
            QVERIFY2(recordRemoved < 0, "the record was removed twice");
            recordRemoved = call.index;
        }
    }
    QCOMPARE(renames, 20);
    QVERIFY2(folderSynced > lastRename, "the folder was not synced after the last rename");
    QVERIFY2(recordRemoved > folderSynced, "the record was removed before the folder was synced");
    QCOMPARE(QDir(gallery).entryList(QDir::Files | QDir::Hidden).size(), 30);
}

void TestDurability::leftoversStayWhereTheFolderCannotBeHeld_data()
{
    QTest::addColumn<QString>("inject");
    QTest::addColumn<bool>("removed");
    QTest::newRow("folder held") << "" << true;
    // As on an NFS mount without local locks: the hidden files may be a live build's.
    QTest::newRow("locks refused") << "flock:error=ENOLCK" << false;
}

// Only the holder of the folder may take a killed build's hidden files for dead ones.
void TestDurability::leftoversStayWhereTheFolderCannotBeHeld()
{
    QFETCH(QString, inject);
    QFETCH(bool, removed);
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/held-XXXXXX"));
    QVERIFY(root.isValid());
    const QString appDir = root.filePath(QStringLiteral("app"));
    const QString gallery = appDir + QStringLiteral("/Gallery1");
    QVERIFY(QDir().mkpath(gallery));
    const QStringList leftovers {QStringLiteral(".page1.html.tmp-a1b2c3d4"),
                                 QStringLiteral(".page40.html.tmp-zzzzzzzz")};
    for (const QString &name : leftovers) {
        QFile file(gallery + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("half") == 4);
    }
    const QString templatePath = writeTemplate(root, "<h1>##HEADER##</h1>##TABLE##");
    QVERIFY(!templatePath.isEmpty());

    const QString log = root.filePath(QStringLiteral("calls.log"));
    QVERIFY2(buildUnderStrace(appDir, templatePath, log,
                              QStringLiteral("flock,rename,renameat,renameat2"), inject),
             "the build under strace did not end with \"Gallery Created\"");

    QFile calls(log);
    QVERIFY(calls.open(QIODevice::ReadOnly));
    const QByteArray traced = calls.readAll();
    QVERIFY2(traced.contains(removed ? "= 0" : "(INJECTED)"),
             "the folder was not asked for its lock as expected");
    // Without the lock a stopped commit could not be told from a live one: none is recorded.
    QCOMPARE(traced.contains("\"" + QByteArray(".kvx-vellomar-commit") + "\""), removed);
    QStringList pages;
    for (int page = 1; page <= 30; ++page)
        pages.append(QStringLiteral("page%1.html").arg(page));
    QStringList expected = pages + (removed ? QStringList() : leftovers);
    expected.sort();
    QStringList left = QDir(gallery).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    QCOMPARE(left, expected);
}

QTEST_GUILESS_MAIN(TestDurability)
#include "tst_durability.moc"

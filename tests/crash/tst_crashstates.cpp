// What a power loss leaves. The real program's calls are recorded (strace) for a Generate
// over an earlier gallery, a start that finishes a stopped commit and a settings save; then
// every state that the weak model of PowerLoss.h allows after a crash at any of them is built
// in a scratch folder, the program's own start (and a Generate, or a save) is run on it, and
// each must end with the gallery wholly old or wholly new, the settings file old or new, and
// nothing hidden left behind.

#include "FakeDesktop.h"
#include "FaultyDisk.h"
#include "PowerLoss.h"
#include "Strace.h"
#include "app/GenerateMessages.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/StoppedCommits.h"
#include "host/Disk.h"
#include "host/Host.h"
#include "setup/PageCount.h"
#include "setup/SettingsStore.h"
#include "shared/GallerySession.h"
#include "shared/PictureList.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <utility>

using powerloss::Files;

namespace {

// Undecided folder operations up to this many are tried in every combination; beyond, all,
// none, each but one, each alone and RandomSubsets drawn at random.
constexpr int EveryCombinationUpTo = 8;
constexpr int RandomSubsets = 12;
// The violating states printed in full, each with what the start told, cut to ToldUpTo.
constexpr int Shown = 5;
constexpr int ToldUpTo = 160;

const QString Gallery = QStringLiteral("app/Gallery1/");
const QString Record = QStringLiteral(".kvx-vellomar-commit");
const QString SettingsFile = QStringLiteral("config/kvx-vellomar/Gallery.ini");

// Why the calls cannot be recorded here, or nothing when they can.
QString whyNoStrace()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        return QStringLiteral("strace is missing (scripts/setup.sh test installs it)");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::MergedChannels);
    probe.start(strace,
                {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                 QStringLiteral("/dev/null"), QStringLiteral("true")});
    if (!probe.waitForFinished(-1) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        return QStringLiteral("ptrace is not allowed here, strace said: ")
            + QString::fromLocal8Bit(probe.readAll()).trimmed();
    return {};
}

// Runs command under strace -f, recording every call that acts on files, with the bytes of
// every write, into log. True when the command ended with exit code 0.
bool recordCalls(const QString &log, const QStringList &command)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setProcessEnvironment(strace::environmentUnderTrace());
    process.start(
        QStandardPaths::findExecutable(QStringLiteral("strace")),
        QStringList {QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-qq"),
                     QStringLiteral("-s"), QStringLiteral("4096"), QStringLiteral("-o"), log,
                     QStringLiteral("-e"), QStringLiteral("write=all"), QStringLiteral("-e"),
                     QStringLiteral("trace=openat,open,creat,close,dup,dup2,dup3,fcntl,write,"
                                    "writev,pwrite64,pwritev,pwritev2,ftruncate,truncate,fsync,"
                                    "fdatasync,io_submit,io_getevents,rename,renameat,renameat2,"
                                    "unlink,unlinkat,mkdir,mkdirat,rmdir,link,linkat,symlink,"
                                    "symlinkat,sync,syncfs")}
            + command);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

// The files of one folder below the state's root, by name.
Files filesIn(const Files &files, const QString &folder)
{
    Files in;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().startsWith(folder) && !it.key().mid(folder.size()).contains(u'/'))
            in.insert(it.key().mid(folder.size()), it.value());
    }
    return in;
}

Files visible(const Files &files)
{
    Files shown;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (!it.key().startsWith(u'.'))
            shown.insert(it.key(), it.value());
    }
    return shown;
}

QStringList hidden(const Files &files)
{
    QStringList names;
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        if (it.key().startsWith(u'.'))
            names.append(it.key());
    }
    return names;
}

// The files of folder in the state at root after step, and why they are not as every step
// must leave them: a state that cannot be read, or hidden files left behind.
struct FilesAfter
{
    Files files;
    QString failure; // empty when none
};
FilesAfter filesAfter(const QString &root, const QString &folder, const QString &step)
{
    const std::optional<std::pair<Files, QStringList>> scanned = powerloss::scan(root);
    if (!scanned)
        return {{}, QStringLiteral("the state cannot be read after ") + step};
    FilesAfter after {filesIn(scanned->first, folder), {}};
    if (!hidden(after.files).isEmpty())
        after.failure = QStringLiteral("after ") + step
            + QStringLiteral(", hidden files are left: ")
            + hidden(after.files).join(QStringLiteral(", "));
    return after;
}

QByteArray fingerprint(const Files &files)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        hash.addData(it.key().toUtf8());
        hash.addData(QByteArrayView("\0", 1));
        hash.addData(QCryptographicHash::hash(it.value(), QCryptographicHash::Sha1));
    }
    return hash.result();
}

// Which pages are old, new or neither: "pages new 1-3, 5; old 4, 6; missing 7-40".
QString pagesSaid(const Files &now, const Files &old, const Files &fresh)
{
    QStringList names = now.keys() + old.keys() + fresh.keys();
    names.removeDuplicates();
    QMap<QString, QList<int>> pagesBy; // what a page is -> the numbers of those pages
    for (const QString &name : std::as_const(names)) {
        const QByteArray bytes = now.value(name);
        const bool same = old.contains(name) && old[name] == fresh.value(name);
        const QString what = !now.contains(name)           ? QStringLiteral("missing")
            : same && bytes == old[name]                   ? QStringLiteral("unchanged")
            : fresh.contains(name) && bytes == fresh[name] ? QStringLiteral("new")
            : old.contains(name) && bytes == old[name]     ? QStringLiteral("old")
            : bytes.isEmpty()                              ? QStringLiteral("empty")
                                                           : QStringLiteral("other");
        pagesBy[what].append(name.mid(4).chopped(5).toInt()); // "page12.html"
    }
    QStringList said;
    for (auto it = pagesBy.begin(); it != pagesBy.end(); ++it) {
        std::sort(it->begin(), it->end());
        QStringList runs;
        for (qsizetype i = 0; i < it->size();) {
            qsizetype end = i;
            while (end + 1 < it->size() && it->at(end + 1) == it->at(end) + 1)
                ++end;
            runs.append(end == i ? QString::number(it->at(i))
                                 : QStringLiteral("%1-%2").arg(it->at(i)).arg(it->at(end)));
            i = end + 1;
        }
        said.append(it.key() + u' ' + runs.join(QStringLiteral(", ")));
    }
    return QStringLiteral("pages ") + said.join(QStringLiteral("; "));
}

// The real disk with a user who says Yes to every question; the program's folder is appDir.
class YesHost : public YesDesktop, public FaultyDisk
{
public:
    explicit YesHost(QString folder) { appDir = std::move(folder); }
    operator host::Host() { return {*this, *this}; }
};

// A Generate, as crash_build_child runs it, of one picture a page into appDir's Gallery1.
// The closing message's title.
QString generate(const QString &appDir, const QByteArray &templateText, int pages,
                 const QString &webPath)
{
    shared::GallerySession session;
    session.TemplateText = templateText;
    session.WorkingPage = templateText;
    session.TotalPictures = QString::number(pages);
    session.TotalPages = QString::number(setup::pagesRequired(pages, 1, 1));
    shared::PictureList pictures;
    for (int i = 0; i < pages; ++i)
        pictures.append(QStringLiteral("pic%1.gif").arg(i, 5, 10, QLatin1Char('0')));
    const gallery::GalleryRequest request {
        QStringLiteral("Gallery1"), webPath, QStringLiteral("32"), QStringLiteral("40"), 1, 1};
    YesHost host(appDir);
    const GetReadyResult ready = GetReady(request.galleryName, host.programFolder(), host).result;
    if (ready != GetReadyResult::Ready && ready != GetReadyResult::Created)
        return QStringLiteral("(the gallery folder is not ready)");
    host.tell(app::buildMessage(
        gallery::buildGallery(gallery::galleryFolder(host.programFolder(), request.galleryName),
                              session, pictures, request, host, app::tellingRecovery(host))));
    return host.lastTitle;
}

// A desktop that keeps what it was told.
class ListeningDesktop : public YesDesktop
{
public:
    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override
    {
        told.append(title + QStringLiteral(": ") + text);
        return YesDesktop::messageBox(text, title, buttons);
    }
    QStringList told;
};

// The states explored, and the first that went wrong.
struct Explored
{
    int crashPoints = 0;
    int states = 0;
    int violating = 0;
    QStringList shown;
};

// Which of n undecided operations to drop, as bit masks over them.
QList<QList<bool>> subsetsToTry(int n, QRandomGenerator &random)
{
    QList<QList<bool>> tried;
    if (n <= EveryCombinationUpTo) {
        for (quint32 mask = 0; mask < (1U << n); ++mask) {
            QList<bool> dropped(n);
            for (int i = 0; i < n; ++i)
                dropped[i] = (mask >> i) & 1U;
            tried.append(dropped);
        }
        return tried;
    }
    tried.append(QList<bool>(n, false)); // all kept
    tried.append(QList<bool>(n, true)); // none kept
    for (int i = 0; i < n; ++i) {
        QList<bool> allButOne(n, false);
        allButOne[i] = true;
        tried.append(allButOne);
        QList<bool> onlyOne(n, true);
        onlyOne[i] = false;
        tried.append(onlyOne);
    }
    for (int r = 0; r < RandomSubsets; ++r) {
        QList<bool> dropped(n);
        for (int i = 0; i < n; ++i)
            dropped[i] = random.bounded(2) == 1;
        tried.append(dropped);
    }
    return tried;
}

// Builds every state a crash may leave in a folder of scratch and hands its root to check,
// which says what is wrong there, or nothing. A crash between two of the recorded operations
// leaves what a crash just after the first of them leaves: the calls between change nothing
// that the disk keeps.
Explored explore(const powerloss::Recording &recording, const QString &scratch, quint32 seed,
                 const std::function<QString(const QString &root)> &check)
{
    Explored explored;
    QRandomGenerator random(seed);
    QSet<QByteArray> seen;
    const std::vector<powerloss::Operation> &operations = recording.operations();
    for (int done = 0; done <= int(operations.size()); ++done) {
        ++explored.crashPoints;
        const QList<int> undecided = recording.undecided(done);
        for (const QList<bool> &drop : subsetsToTry(int(undecided.size()), random)) {
            QSet<int> dropped;
            for (int i = 0; i < undecided.size(); ++i) {
                if (drop[i])
                    dropped.insert(undecided[i]);
            }
            const Files files = recording.stateAfter(done, dropped);
            const QByteArray key = fingerprint(files);
            if (seen.contains(key))
                continue;
            seen.insert(key);
            ++explored.states;
            const QString root = scratch + QStringLiteral("/state");
            QDir(root).removeRecursively();
            QString wrong;
            if (!QDir().mkpath(root) || !powerloss::build(root, recording.folders(), files))
                wrong = QStringLiteral("the state could not be built in ") + root;
            else
                wrong = check(root);
            if (wrong.isEmpty())
                continue;
            ++explored.violating;
            if (explored.shown.size() >= Shown)
                continue;
            QString state = done == 0
                ? QStringLiteral("crash before any operation")
                : QStringLiteral("crash after ") + operations[size_t(done - 1)].describe();
            QStringList lost;
            for (const int i : undecided) {
                if (dropped.contains(i))
                    lost.append(operations[size_t(i)].describe());
            }
            state += QStringLiteral("\n    dropped: ")
                + (lost.isEmpty() ? QStringLiteral("nothing") : lost.join(QStringLiteral("; ")))
                + QStringLiteral("\n    ") + wrong;
            explored.shown.append(state);
        }
    }
    return explored;
}

// A seed from VELLOMAR_CRASH_SEED, to replay a run, or a new one.
quint32 seedOfThisRun()
{
    bool given = false;
    const quint32 seed = qEnvironmentVariable("VELLOMAR_CRASH_SEED").toUInt(&given);
    return given ? seed : QRandomGenerator::system()->generate();
}

// A scratch folder in memory where there is one: the states are many, and a sync there
// costs nothing.
QString scratchBase()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    if (shm.isDir() && shm.isWritable())
        return shm.filePath() + QStringLiteral("/crashstates-XXXXXX");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/crashstates-XXXXXX");
}

} // namespace

class TestCrashStates : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void galleryIsWhollyOldOrNew_data();
    void galleryIsWhollyOldOrNew();
    void settingsAreOldOrNew_data();
    void settingsAreOldOrNew();

private:
    void report(const char *flow, const Explored &explored);
    quint32 m_seed = 0;
};

void TestCrashStates::initTestCase()
{
    if (const QString why = whyNoStrace(); !why.isEmpty())
        QSKIP(qPrintable(why));
    m_seed = seedOfThisRun();
    qInfo("random subsets from seed %u (VELLOMAR_CRASH_SEED=%u replays them)", m_seed, m_seed);
}

void TestCrashStates::report(const char *flow, const Explored &explored)
{
    qInfo("%s: %d crash points, %d states explored, %d violating", flow, explored.crashPoints,
          explored.states, explored.violating);
    if (explored.violating == 0)
        return;
    QString text = QStringLiteral("%1 of %2 states end wrong (seed %3); the first:\n")
                       .arg(explored.violating)
                       .arg(explored.states)
                       .arg(m_seed);
    for (const QString &state : explored.shown)
        text += QStringLiteral("  - ") + state + u'\n';
    qWarning().noquote() << text;
}

void TestCrashStates::galleryIsWhollyOldOrNew_data()
{
    QTest::addColumn<int>("earlierPages");
    QTest::addColumn<int>("pages");
    // 0: the Generate is recorded; k: a Generate is killed before its k-th rename, and the
    // start that finishes it is recorded.
    QTest::addColumn<int>("stoppedAt");
    QTest::newRow("Generate of 6 pages over 6") << 6 << 6 << 0;
    QTest::newRow("Generate of 2 pages over 6") << 6 << 2 << 0;
    QTest::newRow("Generate of 40 pages over 6") << 6 << 40 << 0;
    QTest::newRow("start after 6 pages stopped at the 3rd rename") << 6 << 6 << 3;
    QTest::newRow("start after 40 pages stopped at the 10th rename") << 6 << 40 << 10;
}

void TestCrashStates::galleryIsWhollyOldOrNew()
{
    QFETCH(int, earlierPages);
    QFETCH(int, pages);
    QFETCH(int, stoppedAt);

    // Recorded beside the test rather than in /tmp, which may be a RAM disk, where the build
    // syncs another way.
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/states-XXXXXX"));
    QVERIFY(root.isValid());
    const QString recorded = QFileInfo(root.filePath(QStringLiteral("rec"))).absoluteFilePath();
    const QString appDir = recorded + QStringLiteral("/app");
    QVERIFY(QDir().mkpath(recorded + u'/' + Gallery));
    Files old;
    for (int page = 1; page <= earlierPages; ++page) {
        const QString name = QStringLiteral("page%1.html").arg(page);
        const QByteArray bytes = "earlier page " + QByteArray::number(page) + "\r\n";
        QFile file(recorded + u'/' + Gallery + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        old.insert(name, bytes);
    }
    const QByteArray templateText("<h1>##HEADER##</h1>##PAGES##\r\n##TABLE##");
    const QString templatePath = root.filePath(QStringLiteral("t.html"));
    {
        QFile file(templatePath);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(templateText) == templateText.size());
    }
    const QStringList build {QStringLiteral(CRASH_BUILD_CHILD),
                             appDir,
                             templatePath,
                             QString::number(pages),
                             QStringLiteral("1"),
                             QStringLiteral("1")};
    QStringList command = build;
    if (stoppedAt > 0) {
        QProcess stopped;
        stopped.setProcessChannelMode(QProcess::ForwardedChannels);
        stopped.start(build.first(), build.mid(1) << QString::number(stoppedAt));
        QVERIFY(stopped.waitForFinished(-1));
        QCOMPARE(stopped.exitStatus(), QProcess::CrashExit);
        QVERIFY(QFileInfo::exists(recorded + u'/' + Gallery + Record));
        command = {QStringLiteral(CRASH_BUILD_CHILD), appDir, QStringLiteral("start")};
    }

    const std::optional<std::pair<Files, QStringList>> before = powerloss::scan(recorded);
    QVERIFY(before);
    const QString log = root.filePath(QStringLiteral("calls.log"));
    QVERIFY2(recordCalls(log, command), "the recorded run did not end well");
    const std::optional<std::pair<Files, QStringList>> after = powerloss::scan(recorded);
    QVERIFY(after);
    const Files fresh = filesIn(after->first, Gallery);
    QVERIFY2(hidden(fresh).isEmpty(), qPrintable(hidden(fresh).join(u' ')));
    QCOMPARE(fresh.size(), std::max(pages, earlierPages));
    for (int page = 1; page <= pages; ++page)
        QVERIFY(fresh.value(QStringLiteral("page%1.html").arg(page)).contains("Page "));

    QString error;
    const std::optional<powerloss::Recording> recording = powerloss::Recording::read(
        log, QFileInfo(recorded).canonicalFilePath(), before->first, before->second, error);
    QVERIFY2(recording, qPrintable(error));
    // Every page's rename and sync was seen, and the folder's syncs: a log read wrong would
    // leave few states to try.
    int renamed = 0;
    int synced = 0;
    int folderSyncs = 0;
    for (const powerloss::Operation &operation : recording->operations()) {
        using Kind = powerloss::Operation::Kind;
        renamed += operation.kind == Kind::Rename && operation.newName.startsWith(u'p');
        synced += operation.kind == Kind::DataSync && operation.name.startsWith(u'.');
        folderSyncs += operation.kind == Kind::FolderSync;
    }
    QCOMPARE(renamed, stoppedAt > 0 ? pages - stoppedAt + 1 : pages);
    if (stoppedAt == 0)
        QVERIFY(synced > pages); // the pages and the record
    QVERIFY(folderSyncs >= 1);

    QTemporaryDir scratch(scratchBase());
    QVERIFY(scratch.isValid());
    // What a Generate run on each state must end with.
    const QString referenceApp = scratch.filePath(QStringLiteral("reference"));
    QVERIFY(QDir().mkpath(referenceApp));
    QCOMPARE(generate(referenceApp, templateText, pages, QStringLiteral("again")),
             QStringLiteral("Gallery Created"));
    const std::optional<std::pair<Files, QStringList>> reference = powerloss::scan(referenceApp);
    QVERIFY(reference);
    const Files again = filesIn(reference->first, QStringLiteral("Gallery1/"));
    QCOMPARE(again.size(), pages);

    QSet<QByteArray> startedInto; // galleries as a start left them, each generated over once
    auto check = [&](const QString &state) -> QString {
        const QString stateApp = state + QStringLiteral("/app");
        const QString gallery = state + u'/' + Gallery;
        YesHost host(stateApp);
        QStringList told;
        for (const shared::messages::Message &message :
             app::recoveryMessages(gallery::finishStoppedGalleries(host.programFolder(), host)))
            told.append(message.title + QStringLiteral(": ")
                        + message.text.simplified().left(ToldUpTo));
        const QString toldText = told.isEmpty()
            ? QString()
            : QStringLiteral(" (the start told: ") + told.join(QStringLiteral(" / ")) + u')';
        const std::optional<std::pair<Files, QStringList>> started = powerloss::scan(state);
        if (!started)
            return QStringLiteral("the state cannot be read after the start");
        const Files now = filesIn(started->first, Gallery);
        if (visible(now) != old && visible(now) != visible(fresh))
            return QStringLiteral(
                       "after the start the gallery is neither wholly old nor wholly new: ")
                + pagesSaid(visible(now), old, visible(fresh)) + toldText;
        if (now.contains(Record))
            return QStringLiteral("after the start the commit record is left") + toldText;
        if (!hidden(now).isEmpty())
            return QStringLiteral("after the start, hidden files are left: ")
                + hidden(now).join(QStringLiteral(", ")) + toldText;

        const QByteArray key = fingerprint(now);
        if (startedInto.contains(key))
            return {};
        startedInto.insert(key);
        const QString title = generate(stateApp, templateText, pages, QStringLiteral("again"));
        if (title != QLatin1String("Gallery Created"))
            return QStringLiteral("the Generate after the start ended with \"%1\"").arg(title);
        const FilesAfter generated = filesAfter(state, Gallery, QStringLiteral("the Generate"));
        if (!generated.failure.isEmpty())
            return generated.failure;
        const Files &then = generated.files;
        for (auto it = again.cbegin(); it != again.cend(); ++it) {
            if (then.value(it.key()) != it.value())
                return QStringLiteral("after the Generate, %1 is not its new page").arg(it.key());
        }
        return {};
    };
    const Explored explored = explore(*recording, scratch.path(), m_seed, check);
    report(QTest::currentDataTag(), explored);
    QVERIFY(explored.states > int(recording->operations().size()));
    QCOMPARE(explored.violating, 0);
}

void TestCrashStates::settingsAreOldOrNew_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("settings save over an earlier file") << true;
    QTest::newRow("first settings save into its folder") << false;
}

void TestCrashStates::settingsAreOldOrNew()
{
    QFETCH(bool, earlierFile);
    QTemporaryDir root(QCoreApplication::applicationDirPath() + QStringLiteral("/states-XXXXXX"));
    QVERIFY(root.isValid());
    const QString recorded = QFileInfo(root.filePath(QStringLiteral("rec"))).absoluteFilePath();
    const QString settings = recorded + u'/' + SettingsFile;
    QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
    std::optional<QByteArray> old;
    if (earlierFile) {
        old = "; mine\r\n[Graphic]\r\nWidth=120\r\n";
        QFile file(settings);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(*old) == old->size());
    }
    const std::optional<std::pair<Files, QStringList>> before = powerloss::scan(recorded);
    QVERIFY(before);
    const QString log = root.filePath(QStringLiteral("calls.log"));
    QVERIFY2(recordCalls(log,
                         {QStringLiteral(SETTINGS_SAVE_CHILD), settings, QStringLiteral("Graphic"),
                          QStringLiteral("Width"), QStringLiteral("64")}),
             "the recorded save did not end quietly");
    const std::optional<std::pair<Files, QStringList>> after = powerloss::scan(recorded);
    QVERIFY(after);
    const QByteArray fresh = after->first.value(SettingsFile);
    QVERIFY(fresh.contains("Width=64"));
    QCOMPARE(after->first.size(), 1);

    QString error;
    const std::optional<powerloss::Recording> recording = powerloss::Recording::read(
        log, QFileInfo(recorded).canonicalFilePath(), before->first, before->second, error);
    QVERIFY2(recording, qPrintable(error));
    QVERIFY(!recording->operations().empty());

    QTemporaryDir scratch(scratchBase());
    QVERIFY(scratch.isValid());
    const QString folder = QFileInfo(SettingsFile).path() + u'/';
    auto check = [&](const QString &state) -> QString {
        const QString path = state + u'/' + SettingsFile;
        ListeningDesktop desktop;
        host::PageCalls calls;
        host::Disk disk(calls);
        setup::IniSettingsStore store(path, {desktop, disk});
        QFile file(path);
        const std::optional<QByteArray> now
            = file.open(QIODevice::ReadOnly) ? std::optional(file.readAll()) : std::nullopt;
        if (now != old && now != fresh)
            return QStringLiteral("the settings file is neither the earlier nor the new one: ")
                + (!now                 ? QStringLiteral("missing")
                       : now->isEmpty() ? QStringLiteral("empty")
                                        : QString::fromLatin1(now->toPercentEncoding()));
        const QString width = now == fresh ? QStringLiteral("64")
            : now                          ? QStringLiteral("120")
                                           : QString();
        if (store.ReadSetting(QStringLiteral("Graphic"), QStringLiteral("Width")) != width)
            return QStringLiteral("the start read another Width");
        store.WriteSetting(QStringLiteral("Graphic"), QStringLiteral("Height"),
                           QStringLiteral("77"));
        if (!desktop.told.isEmpty())
            return QStringLiteral("the user was told: ") + desktop.told.join(QStringLiteral(" / "));
        return filesAfter(state, folder, QStringLiteral("the next save")).failure;
    };
    const Explored explored = explore(*recording, scratch.path(), m_seed, check);
    report(QTest::currentDataTag(), explored);
    QVERIFY(explored.states > 1);
    QCOMPARE(explored.violating, 0);
}

QTEST_GUILESS_MAIN(TestCrashStates)
#include "tst_crashstates.moc"

// Start-up of the window with a picture folder of 30,000 GIF files among 60,000 files,
// beside start-up with an empty folder and a bare read of the big folder, in the same run,
// until the window is shown and exposed. Measured twice: in this process (constructing the
// window, which restores the settings and lists the folder), and as the whole program
// started afresh (this program again, told to start the program itself with a settings
// file that names the folder). The ratio counter is what the big folder adds to start-up
// over one bare read of it: (pictures - empty) / bare.
//
// Offscreen unless QT_QPA_PLATFORM says otherwise; bench/startup-on-x.sh runs it on an X
// server with a window manager, where the window is really mapped.
#include "app/Form1.h"
#include "app/Program.h"

#include "BareRead.h"
#include "ProgramWindow.h"
#include "TestHost.h"
#include "setup/PictureFolder.h"
#include "setup/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Folders
{
    QTemporaryDir root;
    QString empty;
    QString pictures;
};

const Folders &folders()
{
    static Folders made;
    static bool filled = false;
    if (!filled) {
        made.empty = made.root.filePath(QStringLiteral("empty"));
        made.pictures = made.root.filePath(QStringLiteral("pictures"));
        ::mkdir(QFile::encodeName(made.empty).constData(), 0755);
        ::mkdir(QFile::encodeName(made.pictures).constData(), 0755);
        const QByteArray base = QFile::encodeName(made.pictures) + '/';
        for (int i = 0; i < 30000; ++i) {
            for (const char *suffix : {".gif", ".txt"}) {
                const QByteArray name = base + "picture" + QByteArray::number(i) + suffix;
                ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
            }
        }
        filled = true;
    }
    return made;
}

// Nanoseconds from constructing the window to its being exposed. The window is destroyed
// afterwards, outside the measured time.
qint64 startUp(const QString &folder)
{
    TestHost host;
    RecordingStore store;
    store.values[{QStringLiteral("Dir"), QStringLiteral("Path")}] = folder;
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<app::Form1>(host, store);
    window->show();
    while (!window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 elapsed = timer.nsecsElapsed();
    if (!host.shown.isEmpty())
        qFatal("start-up showed a message");
    window.reset();
    QCoreApplication::processEvents();
    return elapsed;
}

qint64 monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

constexpr char ChildOption[] = "--start-program";

// The child's side: the program as main() starts it, then the moment its window was exposed
// on stdout.
int runChild(int argc, char **argv)
{
    app::Program program(argc, argv);
    const app::Form1 *window = programWindow();
    if (!window)
        qFatal("the program made no window");
    while (!window->windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::printf("%lld\n", static_cast<long long>(monotonicNanoseconds()));
    std::fflush(stdout);
    std::_Exit(0); // tearing down is not start-up
}

// A settings folder whose settings file names folder, as the program left it last time.
QString configFolderFor(const QString &folder)
{
    static QTemporaryDir configs;
    QString config = configs.filePath(QFileInfo(folder).fileName());
    if (!QFileInfo::exists(config)) {
        TestHost disk;
        setup::IniSettingsStore store(config + QStringLiteral("/kvx-vellomar/")
                                          + setup::IniSettingsStore::ApplicationName
                                          + QStringLiteral(".ini"),
                                      disk);
        store.write(setup::settingkeys::PictureFolder, setup::withTrailingSeparator(folder));
        if (!disk.shown.isEmpty())
            qFatal("the settings file could not be written");
    }
    return config;
}

// Nanoseconds from starting the program to its window being exposed.
qint64 startProgram(const QString &folder)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QLatin1String(ChildOption)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolderFor(folder));
    child.setProcessEnvironment(environment);
    const qint64 started = monotonicNanoseconds();
    child.start();
    if (!child.waitForFinished(30000) || child.exitCode() != 0)
        qFatal("the started program failed");
    return child.readAllStandardOutput().trimmed().toLongLong() - started;
}

qint64 bareRead(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    QElapsedTimer timer;
    timer.start();
    if (bareDirectoryRead(path) < 0)
        qFatal("the folder could not be read");
    return timer.nsecsElapsed();
}

// Each iteration starts the window once with each folder, one right after the other, then
// reads the big folder bare.
void startUpSideBySide(benchmark::State &state, qint64 (*start)(const QString &folder))
{
    const Folders &made = folders();
    qint64 emptyTotal = 0;
    qint64 picturesTotal = 0;
    qint64 bareTotal = 0;
    for (auto _ : state) {
        emptyTotal += start(made.empty);
        picturesTotal += start(made.pictures);
        bareTotal += bareRead(made.pictures);
    }
    const auto runs = double(state.iterations());
    state.counters["empty_ms"] = double(emptyTotal) / runs / 1e6;
    state.counters["pictures_ms"] = double(picturesTotal) / runs / 1e6;
    state.counters["bare_ms"] = double(bareTotal) / runs / 1e6;
    state.counters["ratio"] = double(picturesTotal - emptyTotal) / double(bareTotal);
}

void BM_StartUpSideBySide(benchmark::State &state)
{
    startUpSideBySide(state, startUp);
}

// The same with the whole program started afresh for each window.
void BM_ProgramStartUpSideBySide(benchmark::State &state)
{
    startUpSideBySide(state, startProgram);
}

double smallest(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_StartUpSideBySide)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(10)
    ->ComputeStatistics("min", smallest)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_ProgramStartUpSideBySide)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Repetitions(10)
    ->ComputeStatistics("min", smallest)
    ->ReportAggregatesOnly(true);

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], ChildOption) == 0) {
        int childArgc = 1;
        return runChild(childArgc, argv);
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    folders();
    startUp(folders().empty); // the first window loads styles and fonts once
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What a listed picture folder of 200,000 names ("picture123456.gif", about 16 bytes each)
// costs in memory, over the same window with an empty folder, in the same run. Measured
// twice: in this process, as the heap in use (mallinfo2: uordblks + hblkhd) while the window
// is shown, and as the whole program started afresh, as its resident size (VmRSS) and heap
// once its window is exposed. Counters: MB over the empty folder and bytes a name.
//
// Offscreen unless QT_QPA_PLATFORM says otherwise.
#include "app/Form1.h"
#include "app/Program.h"

#include "ProgramWindow.h"
#include "TestHost.h"
#include "setup/PictureFolder.h"
#include "setup/SettingsStore.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int Names = 200000;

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
        for (int i = 0; i < Names; ++i) {
            const QByteArray name = base + "picture" + QByteArray::number(i) + ".gif";
            ::close(::open(name.constData(), O_CREAT | O_WRONLY, 0644));
        }
        filled = true;
    }
    return made;
}

qint64 heapInUse()
{
    const struct mallinfo2 info = ::mallinfo2();
    return qint64(info.uordblks) + qint64(info.hblkhd);
}

qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong() * 1024;
    }
    return -1;
}

void waitExposed(const QWidget &window)
{
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::processEvents(QEventLoop::AllEvents); // the first paint done
}

// The heap the window with folder takes while it is shown, over the heap before it.
qint64 windowHeap(const QString &folder)
{
    TestHost host;
    RecordingStore store;
    store.values[{QStringLiteral("Dir"), QStringLiteral("Path")}] = folder;
    const qint64 before = heapInUse();
    auto window = std::make_unique<app::Form1>(host, store);
    window->show();
    waitExposed(*window);
    const qint64 used = heapInUse() - before;
    if (!host.shown.isEmpty())
        qFatal("start-up showed a message");
    window.reset();
    QCoreApplication::processEvents();
    return used;
}

constexpr char ChildOption[] = "--start-program";

// The child's side: the program as main() starts it, then its resident size and heap once
// its window is exposed, on stdout.
int runChild(int argc, char **argv)
{
    app::Program program(argc, argv);
    const app::Form1 *window = programWindow();
    if (!window)
        qFatal("the program made no window");
    waitExposed(*window);
    std::printf("%lld %lld\n", static_cast<long long>(residentBytes()),
                static_cast<long long>(heapInUse()));
    std::fflush(stdout);
    std::_Exit(0);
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

struct ProgramMemory
{
    qint64 resident = 0;
    qint64 heap = 0;
};

ProgramMemory startProgram(const QString &folder)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QLatin1String(ChildOption)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolderFor(folder));
    child.setProcessEnvironment(environment);
    child.start();
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        qFatal("the started program failed");
    const QList<QByteArray> figures = child.readAllStandardOutput().trimmed().split(' ');
    if (figures.size() != 2)
        qFatal("the started program told no figures");
    return {figures.at(0).toLongLong(), figures.at(1).toLongLong()};
}

void report(benchmark::State &state, const char *what, qint64 over)
{
    const auto runs = double(state.iterations());
    state.counters[std::string(what) + "_MB_over_empty"] = double(over) / runs / 1e6;
    state.counters[std::string(what) + "_bytes_a_name"] = double(over) / runs / Names;
}

// Each iteration shows the window once with each folder, one right after the other.
void BM_WindowHeap(benchmark::State &state)
{
    const Folders &made = folders();
    qint64 over = 0;
    for (auto _ : state) {
        const qint64 empty = windowHeap(made.empty);
        over += windowHeap(made.pictures) - empty;
    }
    report(state, "heap", over);
}

// The same with the whole program started afresh for each window.
void BM_ProgramMemory(benchmark::State &state)
{
    const Folders &made = folders();
    qint64 residentOver = 0;
    qint64 heapOver = 0;
    for (auto _ : state) {
        const ProgramMemory empty = startProgram(made.empty);
        const ProgramMemory pictures = startProgram(made.pictures);
        residentOver += pictures.resident - empty.resident;
        heapOver += pictures.heap - empty.heap;
    }
    report(state, "rss", residentOver);
    report(state, "heap", heapOver);
}

double smallest(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

} // namespace

BENCHMARK(BM_WindowHeap)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ComputeStatistics("min", smallest)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_ProgramMemory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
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
    windowHeap(folders().empty); // the first window loads styles and fonts once
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

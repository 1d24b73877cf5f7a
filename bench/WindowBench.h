#pragma once

// What the benchmarks of the window share: an empty picture folder beside a big one, the whole
// program started afresh in a child with a settings file that names a folder, and main().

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
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace windowbench {

struct Folders
{
    QTemporaryDir root;
    QString empty;
    QString pictures;
};

// The two folders, made once; fill(base) puts the big folder's files in, base ends in '/'.
inline const Folders &folders(const std::function<void(const QByteArray &base)> &fill)
{
    static Folders made;
    static bool filled = false;
    if (!filled) {
        made.empty = made.root.filePath(QStringLiteral("empty"));
        made.pictures = made.root.filePath(QStringLiteral("pictures"));
        ::mkdir(QFile::encodeName(made.empty).constData(), 0755);
        ::mkdir(QFile::encodeName(made.pictures).constData(), 0755);
        fill(QFile::encodeName(made.pictures) + '/');
        filled = true;
    }
    return made;
}

// An empty file of that name.
inline void touch(const QByteArray &path)
{
    ::close(::open(path.constData(), O_CREAT | O_WRONLY, 0644));
}

inline qint64 monotonicNanoseconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

inline void waitExposed(const QWidget &window)
{
    while (!window.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

constexpr char ChildOption[] = "--start-program";

// The child's side: the program as main() starts it, until its window is exposed; then
// report() prints what the parent reads, and the child ends without tearing down.
[[noreturn]] inline void runProgramChild(int argc, char **argv, const std::function<void()> &report)
{
    app::Program program(argc, argv);
    const app::Form1 *window = programWindow();
    if (!window)
        qFatal("the program made no window");
    waitExposed(*window);
    report();
    std::fflush(stdout);
    std::_Exit(0);
}

// A settings folder whose settings file names folder, as the program left it last time.
inline QString configFolderFor(const QString &folder)
{
    static QTemporaryDir configs;
    QString config = configs.filePath(QFileInfo(folder).fileName());
    if (!QFileInfo::exists(config)) {
        TestHost disk;
        setup::IniSettingsStore store(config + QStringLiteral("/kvx-vellomar/")
                                          + setup::IniSettingsStore::ApplicationName
                                          + QStringLiteral(".ini"),
                                      disk);
        store.write(shared::settingkeys::PictureFolder, setup::withTrailingSeparator(folder));
        if (!disk.shown.isEmpty())
            qFatal("the settings file could not be written");
    }
    return config;
}

struct ChildRun
{
    qint64 started = 0; // monotonicNanoseconds() just before the start
    QByteArray output; // what the child printed, trimmed
};

// This program started again as the program itself, with folder as its picture folder.
inline ChildRun startProgram(const QString &folder, int timeoutMs)
{
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QLatin1String(ChildOption)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolderFor(folder));
    child.setProcessEnvironment(environment);
    ChildRun run;
    run.started = monotonicNanoseconds();
    child.start();
    if (!child.waitForFinished(timeoutMs) || child.exitCode() != 0)
        qFatal("the started program failed");
    run.output = child.readAllStandardOutput().trimmed();
    return run;
}

inline double smallest(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

// For BENCHMARK(...)->Apply(): Repetitions of Iterations each, told as min, median and mean.
template <int Iterations, int Repetitions>
void repeated(benchmark::internal::Benchmark *benchmark)
{
    benchmark->Unit(benchmark::kMillisecond)
        ->Iterations(Iterations)
        ->Repetitions(Repetitions)
        ->ComputeStatistics("min", smallest)
        ->ReportAggregatesOnly(true);
}

// The child's side when asked for, else the benchmarks offscreen (unless QT_QPA_PLATFORM
// says otherwise), after warmUp: the first window loads styles and fonts once.
inline int main(int argc, char **argv, const std::function<void(int, char **)> &child,
                const std::function<void()> &warmUp)
{
    if (argc == 2 && qstrcmp(argv[1], ChildOption) == 0) {
        int childArgc = 1;
        child(childArgc, argv);
        return 0;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    warmUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace windowbench

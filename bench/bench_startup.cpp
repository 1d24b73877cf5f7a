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
#include "BareRead.h"
#include "WindowBench.h"

#include <QElapsedTimer>

#include <cstdio>
#include <memory>

namespace {

using namespace windowbench;

// 30,000 pictures among 60,000 files.
const Folders &made()
{
    return folders([](const QByteArray &base) {
        for (int i = 0; i < 30000; ++i) {
            for (const char *suffix : {".gif", ".txt"})
                touch(base + "picture" + QByteArray::number(i) + suffix);
        }
    });
}

// Nanoseconds from constructing the window to its being exposed. The window is destroyed
// afterwards, outside the measured time.
qint64 startUp(const QString &folder)
{
    TestHost host;
    RecordingStore store;
    shared::GallerySession session;
    store.values[{QStringLiteral("Dir"), QStringLiteral("Path")}] = folder;
    QElapsedTimer timer;
    timer.start();
    auto window = std::make_unique<app::Form1>(host, store, session, host.programFolder());
    window->show();
    waitExposed(*window);
    const qint64 elapsed = timer.nsecsElapsed();
    if (!host.shown.isEmpty())
        qFatal("start-up showed a message");
    window.reset();
    QCoreApplication::processEvents();
    return elapsed;
}

// Nanoseconds from starting the program to its window being exposed.
qint64 startAfresh(const QString &folder)
{
    const ChildRun run = startProgram(folder, 30000);
    return run.output.toLongLong() - run.started;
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
    const Folders &folders = made();
    qint64 emptyTotal = 0;
    qint64 picturesTotal = 0;
    qint64 bareTotal = 0;
    for (auto _ : state) {
        emptyTotal += start(folders.empty);
        picturesTotal += start(folders.pictures);
        bareTotal += bareRead(folders.pictures);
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
    startUpSideBySide(state, startAfresh);
}

} // namespace

BENCHMARK(BM_StartUpSideBySide)->Apply(repeated<3, 10>);

BENCHMARK(BM_ProgramStartUpSideBySide)->Apply(repeated<3, 10>);

int main(int argc, char **argv)
{
    return windowbench::main(
        argc, argv,
        [](int childArgc, char **childArgv) {
            windowbench::runProgramChild(childArgc, childArgv, [] {
                std::printf("%lld\n", static_cast<long long>(windowbench::monotonicNanoseconds()));
            });
        },
        [] { startUp(made().empty); });
}

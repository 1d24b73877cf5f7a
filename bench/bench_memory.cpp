// What a listed picture folder of 200,000 names ("picture123456.gif", about 16 bytes each)
// costs in memory, over the same window with an empty folder, in the same run. Measured
// twice: in this process, as the heap in use (mallinfo2: uordblks + hblkhd) while the window
// is shown, and as the whole program started afresh, as its resident size (VmRSS) and heap
// once its window is exposed. Counters: MB over the empty folder and bytes a name.
//
// Offscreen unless QT_QPA_PLATFORM says otherwise.
#include "WindowBench.h"

#include <cstdio>
#include <malloc.h>
#include <memory>

namespace {

using namespace windowbench;

constexpr int Names = 200000;

const Folders &made()
{
    return folders([](const QByteArray &base) {
        for (int i = 0; i < Names; ++i)
            touch(base + "picture" + QByteArray::number(i) + ".gif");
    });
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

// Exposed, and its first paint done.
void waitPainted(const QWidget &window)
{
    waitExposed(window);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// The heap the window with folder takes while it is shown, over the heap before it.
qint64 windowHeap(const QString &folder)
{
    TestHost host;
    RecordingStore store;
    shared::GallerySession session;
    store.values[{QStringLiteral("Dir"), QStringLiteral("Path")}] = folder;
    const qint64 before = heapInUse();
    auto window = std::make_unique<app::Form1>(host, store, session, host.programFolder());
    window->show();
    waitPainted(*window);
    const qint64 used = heapInUse() - before;
    if (!host.shown.isEmpty())
        qFatal("start-up showed a message");
    window.reset();
    QCoreApplication::processEvents();
    return used;
}

struct ProgramMemory
{
    qint64 resident = 0;
    qint64 heap = 0;
};

ProgramMemory startAfresh(const QString &folder)
{
    const QList<QByteArray> figures = startProgram(folder, 60000).output.split(' ');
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
    const Folders &folders = made();
    qint64 over = 0;
    for (auto _ : state) {
        const qint64 empty = windowHeap(folders.empty);
        over += windowHeap(folders.pictures) - empty;
    }
    report(state, "heap", over);
}

// The same with the whole program started afresh for each window.
void BM_ProgramMemory(benchmark::State &state)
{
    const Folders &folders = made();
    qint64 residentOver = 0;
    qint64 heapOver = 0;
    for (auto _ : state) {
        const ProgramMemory empty = startAfresh(folders.empty);
        const ProgramMemory pictures = startAfresh(folders.pictures);
        residentOver += pictures.resident - empty.resident;
        heapOver += pictures.heap - empty.heap;
    }
    report(state, "rss", residentOver);
    report(state, "heap", heapOver);
}

} // namespace

BENCHMARK(BM_WindowHeap)->Apply(repeated<1, 5>);

BENCHMARK(BM_ProgramMemory)->Apply(repeated<1, 5>);

int main(int argc, char **argv)
{
    return windowbench::main(
        argc, argv,
        [](int childArgc, char **childArgv) {
            windowbench::runProgramChild(childArgc, childArgv, [] {
                QCoreApplication::processEvents(QEventLoop::AllEvents); // the first paint done
                std::printf("%lld %lld\n", static_cast<long long>(residentBytes()),
                            static_cast<long long>(heapInUse()));
            });
        },
        [] { windowHeap(made().empty); });
}

// Listing and counting a folder of 30,000 GIF files mixed with 30,000 other files and
// filling the file list, beside a bare read of the same folder; and the sort alone.
#include "app/FileListBox.h"

#include "BareRead.h"
#include "FaultyDisk.h"
#include "PictureListing.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Created and filled on the first call, then shared by the benchmarks below; being static, it
// stays on disk until the process exits, when QTemporaryDir removes it.
const QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    static bool filled = false;
    if (!filled) {
        const QByteArray base = QFile::encodeName(dir.path()) + '/';
        // Each round makes a pair, picture0.gif and picture0.txt first, so 30,000 rounds leave
        // 60,000 entries.
        for (int i = 0; i < 30000; ++i) {
            for (const char *suffix : {".gif", ".txt"}) {
                const QByteArray name = base + "picture" + QByteArray::number(i) + suffix;
                // The files stay empty: nothing is written before the close, so only their names
                // matter to a listing.
                const int fd = ::open(name.constData(), O_CREAT | O_WRONLY, 0644);
                ::close(fd);
            }
        }
        filled = true;
    }
    return dir;
}

// The real disk, read as the tests read it: each listing noted.
FaultyDisk &disk()
{
    static FaultyDisk disk;
    return disk;
}

void BM_BareDirectoryRead(benchmark::State &state)
{
    // Asking for the folder here, ahead of the loop, keeps filling it out of the measured time.
    const QByteArray path = QFile::encodeName(folder().path());
    for (auto _ : state)
        benchmark::DoNotOptimize(bareDirectoryRead(path));
}
BENCHMARK(BM_BareDirectoryRead)->Unit(benchmark::kMillisecond);

void BM_ListPictures(benchmark::State &state)
{
    for (auto _ : state) {
        const PictureListing listing = listPictures(disk(), folder().path());
        if (listing.names.size() != 30000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ListPictures)->Unit(benchmark::kMillisecond);

// Both in each iteration, one right after the other; the ratio counter is listing and
// sorting over the bare read.
void BM_ListPicturesBesideBareRead(benchmark::State &state)
{
    const QByteArray path = QFile::encodeName(folder().path());
    qint64 bare = 0;
    qint64 listed = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        benchmark::DoNotOptimize(bareDirectoryRead(path));
        bare += timer.nsecsElapsed();
        timer.start();
        const PictureListing listing = listPictures(disk(), folder().path());
        listed += timer.nsecsElapsed();
        if (listing.names.size() != 30000)
            state.SkipWithError("wrong count");
    }
    state.counters["bare_ms"] = double(bare) / double(state.iterations()) / 1e6;
    state.counters["listed_ms"] = double(listed) / double(state.iterations()) / 1e6;
    state.counters["ratio"] = double(listed) / double(bare);
}
BENCHMARK(BM_ListPicturesBesideBareRead)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10)
    ->Repetitions(10)
    ->ComputeStatistics("min",
                        [](const std::vector<double> &values) {
                            return *std::min_element(values.begin(), values.end());
                        })
    ->ReportAggregatesOnly(true);

// The pictures picked out of a listing already read and put in natural order: what the
// window adds to the read itself.
void BM_PicturesOfListing(benchmark::State &state)
{
    const host::FolderListing listing = disk().listFolder(folder().path()).value();
    for (auto _ : state) {
        if (setup::picturesIn(listing).size() != 30000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_PicturesOfListing)->Unit(benchmark::kMillisecond);

void BM_ListAndFillFileList(benchmark::State &state)
{
    app::FileListBox list;
    list.resize(155, 188);
    for (auto _ : state) {
        list.setPictures(listPictures(disk(), folder().path()).names);
        QApplication::processEvents(); // let the view lay the names out
        if (list.model()->rowCount() != 30000)
            state.SkipWithError("wrong count");
    }
}
BENCHMARK(BM_ListAndFillFileList)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Must come before QApplication, whose constructor picks the platform plugin; it also
    // overrides a value set by the caller.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

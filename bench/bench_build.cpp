// A whole build of 20,000 picture names at 5 x 5 (800 pages), beside two plain C loops that
// write the same bytes in the same run: one fdatasync and rename per page (what a build did
// before it staged its pages), and the crash-safe limit (write all, one syncfs, rename all,
// fsync the folder). On the disk under the build folder and on a tmpfs mounted for the run.
// Then page generation alone, 10,000 names at 1 x 1 (10,000 pages), beside writing the same
// bytes to a tmpfs, and the whole build of those pages onto that tmpfs. Each round runs every
// variant once, in turn; the output is deleted outside the timed part. The counters give the min
// and median ratios over the rounds. Last, the heap in use while pages are written, for several
// page counts.
//
// With --busy-disk, also the 800-page build and the limit on the disk under the build folder
// with and without 3 GB of another program's unwritten data on the same file system, written
// right before the timed part and deleted after it (slow: about a minute). --busy-disk=GB
// writes that many GB instead, e.g. less than the kernel's background write-back threshold.
#include "GalleryBench.h"

#include "gallery/GetReady.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace gallerybench;

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The real disk, and the heap's peak while pages are written when asked.
class BenchHost : public DiskBenchHost
{
public:
    shared::Error beforeStagingStep(host::StagingStep step, const QString &) override
    {
        if (sampleHeap && step == host::StagingStep::Write)
            peakHeap = std::max(peakHeap, heapInUse());
        return {};
    }

    bool sampleHeap = false; // costs time: only where the heap is measured
    size_t peakHeap = 0;
};

// Pages built but not written: the generation alone. Keeps each page's length.
class NullStaging : public host::PageStaging
{
public:
    explicit NullStaging(std::vector<qint64> &sizes)
        : m_sizes(sizes)
    { }
    shared::Error stage(const QString &, const QList<QByteArrayView> &pieces) override
    {
        qint64 size = 0;
        for (const QByteArrayView piece : pieces)
            size += piece.size();
        m_sizes.push_back(size);
        return {};
    }
    host::CommitStatus commit(const host::CommitSteps &) override { return {}; }
    void discard() override { }

private:
    std::vector<qint64> &m_sizes;
};

class NullHost : public BenchHost
{
public:
    std::unique_ptr<host::PageStaging> stagePages(const QString &,
                                                  const std::function<bool(QStringView)> &) override
    {
        return std::make_unique<NullStaging>(sizes);
    }
    host::FreeSpace freeSpace(const QString &) override { return {qint64(1) << 50, 1, -1, {}}; }
    std::vector<qint64> sizes;
};

// What Generate does: the folder step, then the build.
void build(BenchHost &host, const shared::PictureList &pictures, int rows, int columns)
{
    const shared::GallerySession session = sessionFor(pictures, rows, columns);
    const gallery::GalleryRequest request = requestFor(rows, columns);
    const GetReadyResult folder = GetReady(request.galleryName, host);
    if (folder != GetReadyResult::Ready && folder != GetReadyResult::Created)
        return;
    const shared::messages::Message closing
        = gallery::buildGallery(session, pictures, request, host);
    host.lastTitle = closing.title;
}

// The pages of a build, kept in memory for the plain loops.
std::vector<QByteArray> pagesOf(const shared::PictureList &pictures, int rows, int columns)
{
    QTemporaryDir scratch;
    BenchHost host;
    host.appDir = scratch.path();
    build(host, pictures, rows, columns);
    std::vector<QByteArray> pages;
    const QString folder = scratch.path() + QStringLiteral("/Gallery1/");
    for (qint64 i = 1;; ++i) {
        QFile file(folder + QStringLiteral("page%1.html").arg(i));
        if (!file.open(QIODevice::ReadOnly))
            break;
        pages.push_back(file.readAll());
    }
    return pages;
}

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

std::string pathOf(const QString &folder, size_t page, bool hidden)
{
    return (folder
            + (hidden ? QStringLiteral("/.page%1.html.tmp") : QStringLiteral("/page%1.html"))
                  .arg(page + 1))
        .toStdString();
}

// One fdatasync and one rename per page.
bool perPageSyncLoop(const QString &folder, const std::vector<QByteArray> &pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        const std::string temporary = pathOf(folder, i, true);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !writeAll(fd, pages[i].constData(), size_t(pages[i].size()))
            || !writeAll(fd, "\r\n", 2) || ::fdatasync(fd) != 0 || ::close(fd) != 0
            || ::rename(temporary.c_str(), pathOf(folder, i, false).c_str()) != 0) {
            return false;
        }
    }
    return true;
}

// Write all, one syncfs, rename all, fsync the folder.
bool crashSafeLimitLoop(const QString &folder, const std::vector<QByteArray> &pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        const int fd = ::open(pathOf(folder, i, true).c_str(),
                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 || !writeAll(fd, pages[i].constData(), size_t(pages[i].size()))
            || !writeAll(fd, "\r\n", 2) || ::close(fd) != 0) {
            return false;
        }
    }
    const int dir = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0 || ::syncfs(dir) != 0)
        return false;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (::rename(pathOf(folder, i, true).c_str(), pathOf(folder, i, false).c_str()) != 0)
            return false;
    }
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

// A tmpfs for the run, or none when this machine does not allow mounting.
class Tmpfs
{
public:
    explicit Tmpfs(const QString &size)
    {
        if (!m_dir.isValid())
            return;
        QProcess mount;
        mount.start(QStringLiteral("mount"),
                    {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                     QStringLiteral("size=") + size, QStringLiteral("tmpfs"), m_dir.path()});
        m_mounted = mount.waitForFinished(10000) && mount.exitStatus() == QProcess::NormalExit
            && mount.exitCode() == 0;
    }
    ~Tmpfs()
    {
        if (!m_mounted)
            return;
        QProcess umount;
        umount.start(QStringLiteral("umount"), {m_dir.path()});
        umount.waitForFinished(10000);
    }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    [[nodiscard]] bool mounted() const { return m_mounted; }
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// Where: 0 the disk under the build folder, 1 a tmpfs.
void BM_BuildBesidePlainLoops(benchmark::State &state)
{
    const bool onTmpfs = state.range(0) == 1;
    std::unique_ptr<Tmpfs> tmpfs;
    QString root = QCoreApplication::applicationDirPath();
    if (onTmpfs) {
        tmpfs = std::make_unique<Tmpfs>(QStringLiteral("1g"));
        if (!tmpfs->mounted()) {
            state.SkipWithError("mounting a tmpfs is not allowed here: tmpfs part skipped");
            return;
        }
        root = tmpfs->path();
    }
    struct statfs info
    {
    };
    ::statfs(root.toLocal8Bit().constData(), &info);
    std::fprintf(stderr, "bench_build: %s, file system type 0x%lx\n", qPrintable(root),
                 static_cast<unsigned long>(info.f_type));

    const shared::PictureList pictures = pictureNames(20000);
    const std::vector<QByteArray> pages = pagesOf(pictures, 5, 5);
    std::vector<double> builds, perPage, limit, generation;
    bool ok = pages.size() == 800;
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            NullHost host;
            host.appDir = root;
            generation.push_back(secondsOf(
                [&] {
                    build(host, pictures, 5, 5);
                    return host.sizes.size() == pages.size();
                },
                ok));
            QDir(root + QStringLiteral("/Gallery1")).removeRecursively();
        }
        for (int round = 0; round < Rounds; ++round) {
            // The order turns each round, so that no variant always runs after the deletions.
            for (int k = 0; k < 3; ++k) {
                const int variant = (round + k) % 3;
                QTemporaryDir dir(root + QStringLiteral("/run-XXXXXX"));
                const QString folder = dir.path() + QStringLiteral("/Gallery1");
                if (variant == 0) {
                    BenchHost host;
                    host.appDir = dir.path();
                    builds.push_back(secondsOf(
                        [&] {
                            build(host, pictures, 5, 5);
                            return host.lastTitle == QLatin1String("Gallery Created");
                        },
                        ok));
                } else {
                    QDir().mkpath(folder);
                    (variant == 1 ? perPage : limit)
                        .push_back(secondsOf(
                            [&] {
                                return variant == 1 ? perPageSyncLoop(folder, pages)
                                                    : crashSafeLimitLoop(folder, pages);
                            },
                            ok));
                }
                state.PauseTiming();
                dir.remove();
                ::sync();
                state.ResumeTiming();
            }
        }
    }
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    reportSeconds(state, "build", builds);
    reportSeconds(state, "per_page_sync", perPage);
    reportSeconds(state, "crash_safe_limit", limit);
    reportSeconds(state, "generation_alone", generation);
    reportRatios(state, "build_to_limit", builds, limit);
    reportRatios(state, "per_page_sync_to_build", perPage, builds);
}
BENCHMARK(BM_BuildBesidePlainLoops)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// Another program's unwritten data: bytes written to a file of the same file system and never
// synced, as a download or a video export leaves them.
bool writeUnsynced(const QString &path, qint64 bytes)
{
    const int fd
        = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    const QByteArray block(1 << 20, 'd');
    bool ok = true;
    for (qint64 done = 0; ok && done < bytes; done += block.size())
        ok = writeAll(fd, block.constData(), size_t(block.size()));
    return ::close(fd) == 0 && ok;
}

double busyGigabytes = 3;

// The build and the crash-safe limit on a quiet disk and right after busyGigabytes of another
// program's data were written there; 800 pages.
void BM_BuildOnABusyDisk(benchmark::State &state)
{
    const QString root = QCoreApplication::applicationDirPath();
    const QString otherData = root + QStringLiteral("/other-program.data");
    const shared::PictureList pictures = pictureNames(20000);
    const std::vector<QByteArray> pages = pagesOf(pictures, 5, 5);
    std::vector<double> quietBuild, busyBuild, quietLimit, busyLimit;
    bool ok = pages.size() == 800;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            for (int variant = 0; variant < 4; ++variant) {
                const bool busy = variant >= 2;
                const bool limit = variant % 2 == 1;
                state.PauseTiming();
                QTemporaryDir dir(root + QStringLiteral("/run-XXXXXX"));
                const QString folder = dir.path() + QStringLiteral("/Gallery1");
                if (limit)
                    QDir().mkpath(folder);
                if (busy)
                    ok = writeUnsynced(otherData, qint64(busyGigabytes * double(1 << 30))) && ok;
                state.ResumeTiming();
                double seconds = 0;
                if (limit) {
                    seconds = secondsOf([&] { return crashSafeLimitLoop(folder, pages); }, ok);
                } else {
                    BenchHost host;
                    host.appDir = dir.path();
                    seconds = secondsOf(
                        [&] {
                            build(host, pictures, 5, 5);
                            return host.lastTitle == QLatin1String("Gallery Created");
                        },
                        ok);
                }
                (busy ? (limit ? busyLimit : busyBuild) : (limit ? quietLimit : quietBuild))
                    .push_back(seconds);
                state.PauseTiming();
                QFile::remove(otherData);
                dir.remove();
                ::sync();
                state.ResumeTiming();
            }
        }
    }
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    state.counters["other_program_GB"] = busyGigabytes;
    reportSeconds(state, "quiet_build", quietBuild);
    reportSeconds(state, "busy_build", busyBuild);
    reportSeconds(state, "quiet_limit", quietLimit);
    reportSeconds(state, "busy_limit", busyLimit);
    reportRatios(state, "quiet_build_to_limit", quietBuild, quietLimit);
    reportRatios(state, "busy_build_to_quiet_build", busyBuild, quietBuild);
    reportRatios(state, "busy_limit_to_quiet_limit", busyLimit, quietLimit);
}

// Generation alone, 10,000 pages at 1 x 1, beside writing the same bytes to a tmpfs.
void BM_GenerationBesideWriting(benchmark::State &state)
{
    Tmpfs tmpfs(QStringLiteral("6g"));
    if (!tmpfs.mounted()) {
        state.SkipWithError("mounting a tmpfs is not allowed here: skipped");
        return;
    }
    const shared::PictureList pictures = pictureNames(10000);
    NullHost measure;
    measure.appDir = tmpfs.path();
    build(measure, pictures, 1, 1);
    const std::vector<qint64> sizes = measure.sizes;
    const qint64 largest = sizes.empty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    const QByteArray bytes(largest, 'x');

    std::vector<double> generation, writing, builds;
    bool ok = sizes.size() == 10000;
    for (auto _ : state) {
        for (int round = 0; round < 5; ++round) {
            NullHost host;
            host.appDir = tmpfs.path();
            generation.push_back(secondsOf(
                [&] {
                    build(host, pictures, 1, 1);
                    return host.sizes == sizes;
                },
                ok));
            QDir(tmpfs.path() + QStringLiteral("/Gallery1")).removeRecursively();

            const QString folder = tmpfs.path() + QStringLiteral("/plain");
            QDir().mkpath(folder);
            writing.push_back(secondsOf(
                [&] {
                    for (size_t i = 0; i < sizes.size(); ++i) {
                        const int fd = ::open(pathOf(folder, i, false).c_str(),
                                              O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
                        if (fd < 0 || !writeAll(fd, bytes.constData(), size_t(sizes[i]))
                            || ::close(fd) != 0)
                            return false;
                    }
                    return true;
                },
                ok));
            state.PauseTiming();
            QDir(folder).removeRecursively();
            state.ResumeTiming();

            // The whole build into the same tmpfs, staging, sync and renames included.
            BenchHost disk;
            disk.appDir = tmpfs.path();
            builds.push_back(secondsOf(
                [&] {
                    build(disk, pictures, 1, 1);
                    return disk.lastTitle == QLatin1String("Gallery Created");
                },
                ok));
            state.PauseTiming();
            QDir(tmpfs.path() + QStringLiteral("/Gallery1")).removeRecursively();
            state.ResumeTiming();
        }
    }
    if (!ok) {
        state.SkipWithError("generation or writing failed");
        return;
    }
    qint64 total = 0;
    for (const qint64 size : sizes)
        total += size;
    state.counters["GB"] = double(total) / 1e9;
    reportSeconds(state, "generation", generation);
    reportSeconds(state, "writing", writing);
    reportSeconds(state, "build", builds);
    reportRatios(state, "generation_to_writing", generation, writing);
    reportRatios(state, "build_to_writing", builds, writing);
}
BENCHMARK(BM_GenerationBesideWriting)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Heap in use while pages are written, less what was in use before the build.
void BM_PeakHeapDuringBuild(benchmark::State &state)
{
    const int pictureCount = int(state.range(0));
    const int side = int(state.range(1));
    const shared::PictureList pictures = pictureNames(pictureCount);
    size_t peak = 0;
    for (auto _ : state) {
        BenchHost host;
        host.sampleHeap = true;
        QTemporaryDir dir;
        host.appDir = dir.path();
        const size_t before = heapInUse();
        build(host, pictures, side, side);
        peak = host.peakHeap - before;
    }
    // The folder step needs a folder to make the gallery in, or no page is counted.
    QTemporaryDir sizesDir;
    NullHost sizes;
    sizes.appDir = sizesDir.path();
    build(sizes, pictures, side, side);
    state.counters["pages"] = double(sizes.sizes.size());
    state.counters["peak_heap_KiB"] = double(peak) / 1024.0;
    state.counters["largest_page_KiB"] = sizes.sizes.empty()
        ? 0.0
        : double(*std::max_element(sizes.sizes.begin(), sizes.sizes.end())) / 1024.0;
}
BENCHMARK(BM_PeakHeapDuringBuild)
    ->Args({2000, 5})
    ->Args({20000, 5})
    ->Args({20000, 10})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Opt-in: it writes 3 GB per busy run.
    for (int i = 1; i < argc; ++i) {
        constexpr char Option[] = "--busy-disk";
        if (std::strncmp(argv[i], Option, sizeof(Option) - 1) != 0)
            continue;
        if (argv[i][sizeof(Option) - 1] == '=')
            busyGigabytes = std::atof(argv[i] + sizeof(Option));
        else if (argv[i][sizeof(Option) - 1] != '\0')
            continue;
        benchmark::RegisterBenchmark("BM_BuildOnABusyDisk", BM_BuildOnABusyDisk)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        std::copy(argv + i + 1, argv + argc + 1, argv + i); // the terminating null too
        --argc;
        break;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A whole build beside plain C loops that write the same bytes in the same run: one fdatasync and
// rename per page (what a build did before it staged its pages), the crash-safe limit (write all,
// one syncfs, rename all, fsync the folder), and the best loop that syncs only its own pages
// (write each page under a hidden name in one call and keep it open, fdatasync them all side by
// side - from 64 threads, and apart through one io_uring kept for the run where the kernel has
// one; "best" is the faster of the two each round - rename all, fsync the folder). 20,000 picture
// names at 5 x 5 (800 pages, 25 MB), 200,000 (8,000 pages, 2.1 GB: 7 rounds, no per-page loop),
// and apart one page (25 names) beside the best loop for it, each variant run 30 times a round so
// that its time is measurable. On the disk under the build folder and on a tmpfs mounted for the
// run; with --fs-image=ext4 or --fs-image=xfs (root only, repeatable) also on a file system of
// that kind in a sparse image file under the build folder, made with the mkfs tool's defaults
// (e2fsprogs, xfsprogs), loop-mounted and deleted at the end.
// Then page generation alone, 10,000 names at 1 x 1 (10,000 pages), beside writing the same
// bytes to a tmpfs, and the whole build of those pages onto that tmpfs. Each round runs every
// variant once, the order turning each round; the output is deleted and the disks synced outside
// the timed part. The counters give the min and median ratios over the rounds. Last, the heap in
// use while pages are written, for several page counts.
//
// With --busy-disk, also the 800-page build, the limit and the best loop on the disk under the
// build folder with and without 3 GB of another program's unwritten data on the same file system,
// written right before the timed part and deleted after it (slow: about a minute).
// --busy-disk=GB writes that many GB instead, e.g. less than the kernel's background write-back
// threshold.
#include "GalleryBench.h"
#include "app/GenerateMessages.h"

#include "FaultyDisk.h"
#include "PlainStaging.h"
#include "gallery/GetReady.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <malloc.h>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <thread>
#include <unistd.h>
#include <vector>

#if __has_include(<linux/io_uring.h>)
#include <linux/io_uring.h>
#include <sys/mman.h>
#define BENCH_HAS_IO_URING 1
#endif

namespace {

using namespace gallerybench;

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The real disk, and the heap's peak while pages are written.
class HeapHost : public YesDesktop, public FaultyDisk
{
public:
    operator host::Host() { return {*this, *this}; }

    shared::Error beforeStagingStep(StagingStep step, const QString &) override
    {
        if (step == StagingStep::Write)
            peakHeap = std::max(peakHeap, heapInUse());
        return {};
    }

    size_t peakHeap = 0;
};

// Pages built but not written: the generation alone. Keeps each page's length.
class NullStaging : public PlainStaging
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
    shared::Result<host::CommitStatus> commit(const host::CommitSteps &) override
    {
        return host::CommitStatus();
    }
    void discard() override { }
    shared::Result<host::FreeSpace> freeSpace() override
    {
        return host::FreeSpace {qint64(1) << 50, 1, -1};
    }

private:
    std::vector<qint64> &m_sizes;
};

// The real disk for the folder step, the pages left unwritten.
class NullHost : public YesDesktop, public FaultyDisk
{
public:
    operator host::Host() { return {*this, *this}; }

    std::unique_ptr<host::PageStaging> stagePages(const QString &,
                                                  const std::function<bool(QStringView)> &,
                                                  const host::CommitSteps &) override
    {
        return std::make_unique<NullStaging>(sizes);
    }
    std::vector<qint64> sizes;
};

// What Generate does: the folder step, then the build. BenchHost is a YesDesktop that gives
// the host::Host to build with.
template <class BenchHost>
void build(BenchHost &bench, const shared::PictureList &pictures, int rows, int columns)
{
    const host::Host host = bench;
    const shared::GallerySession session = sessionFor(pictures, rows, columns);
    const gallery::GalleryRequest request = requestFor(rows, columns);
    const GetReadyResult folder = GetReady(request.galleryName, bench.programFolder(), host).result;
    if (folder != GetReadyResult::Ready && folder != GetReadyResult::Created)
        return;
    const shared::messages::Message closing = app::buildMessage(gallery::buildGallery(
        gallery::galleryFolder(bench.programFolder(), request.galleryName), session, pictures,
        request, host, app::tellingRecovery(host.desktop)));
    bench.lastTitle = closing.title;
}

// The pages of a build, kept in memory for the plain loops.
std::vector<QByteArray> pagesOf(const shared::PictureList &pictures, int rows, int columns)
{
    QTemporaryDir scratch;
    DiskBenchHost host;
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

// The page and the line break after it, in as few calls as the system takes.
bool writePage(int fd, const QByteArray &page)
{
    static constexpr char LineBreak[] = "\r\n";
    const auto size = size_t(page.size());
    iovec pieces[2]
        = {{const_cast<char *>(page.constData()), size}, {const_cast<char *>(LineBreak), 2}};
    const ssize_t written = ::writev(fd, pieces, 2);
    if (written < 0)
        return false;
    const auto done = size_t(written);
    if (done >= size)
        return writeAll(fd, LineBreak + (done - size), 2 - (done - size));
    return writeAll(fd, page.constData() + done, size - done) && writeAll(fd, LineBreak, 2);
}

constexpr size_t SyncThreads = 64;

// fdatasync of every file, from up to SyncThreads threads at once.
bool syncWithThreads(const std::vector<int> &fds)
{
    const size_t count = std::min(SyncThreads, fds.size());
    if (count <= 1)
        return std::all_of(fds.begin(), fds.end(), [](int fd) { return ::fdatasync(fd) == 0; });
    std::atomic<size_t> next {0};
    std::atomic<bool> ok {true};
    std::vector<std::thread> threads;
    threads.reserve(count);
    for (size_t t = 0; t < count; ++t) {
        threads.emplace_back([&] {
            for (size_t i = next++; i < fds.size(); i = next++) {
                if (::fdatasync(fds[i]) != 0)
                    ok = false;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    return ok;
}

// fdatasync of every file through one io_uring, made once for the benchmark as a program would
// keep it for its life; the kernel's workers run the syncs side by side. By the bare system calls,
// so that no library is needed.
class SyncRing
{
public:
#ifdef BENCH_HAS_IO_URING
    SyncRing()
    {
        io_uring_params params {};
        m_fd = int(::syscall(__NR_io_uring_setup, Entries, &params));
        if (m_fd < 0)
            return;
        m_sqEntries = params.sq_entries;
        m_cqEntries = params.cq_entries;
        m_sqSize = params.sq_off.array + params.sq_entries * sizeof(unsigned);
        m_cqSize = params.cq_off.cqes + params.cq_entries * sizeof(io_uring_cqe);
        const bool single = (params.features & IORING_FEAT_SINGLE_MMAP) != 0;
        if (single)
            m_sqSize = m_cqSize = std::max(m_sqSize, m_cqSize);
        m_sq = map(m_sqSize, IORING_OFF_SQ_RING);
        m_cq = single ? m_sq : map(m_cqSize, IORING_OFF_CQ_RING);
        m_sqesSize = params.sq_entries * sizeof(io_uring_sqe);
        m_sqes = static_cast<io_uring_sqe *>(map(m_sqesSize, IORING_OFF_SQES));
        if (m_sq == nullptr || m_cq == nullptr || m_sqes == nullptr)
            return;
        m_sqHead = field(m_sq, params.sq_off.head);
        m_sqTail = field(m_sq, params.sq_off.tail);
        m_sqMask = *field(m_sq, params.sq_off.ring_mask);
        m_sqArray = field(m_sq, params.sq_off.array);
        m_cqHead = field(m_cq, params.cq_off.head);
        m_cqTail = field(m_cq, params.cq_off.tail);
        m_cqMask = *field(m_cq, params.cq_off.ring_mask);
        m_cqes = reinterpret_cast<io_uring_cqe *>(static_cast<char *>(m_cq) + params.cq_off.cqes);
        m_ready = true;
    }
    ~SyncRing()
    {
        if (m_sqes != nullptr)
            ::munmap(m_sqes, m_sqesSize);
        if (m_cq != nullptr && m_cq != m_sq)
            ::munmap(m_cq, m_cqSize);
        if (m_sq != nullptr)
            ::munmap(m_sq, m_sqSize);
        if (m_fd >= 0)
            ::close(m_fd);
    }

    bool syncAll(const std::vector<int> &fds)
    {
        bool ok = m_ready;
        size_t queued = 0;
        size_t completed = 0;
        while (ok && completed < fds.size()) {
            unsigned tail = *m_sqTail;
            const unsigned head
                = std::atomic_ref<unsigned>(*m_sqHead).load(std::memory_order_acquire);
            while (queued < fds.size() && tail - head < m_sqEntries
                   && queued - completed < m_cqEntries) {
                const unsigned index = tail & m_sqMask;
                io_uring_sqe &entry = m_sqes[index];
                std::memset(&entry, 0, sizeof entry);
                entry.opcode = IORING_OP_FSYNC;
                entry.fd = fds[queued];
                entry.fsync_flags = IORING_FSYNC_DATASYNC;
                m_sqArray[index] = index;
                ++tail;
                ++queued;
            }
            std::atomic_ref<unsigned>(*m_sqTail).store(tail, std::memory_order_release);
            const unsigned toSubmit = tail - head;
            if (::syscall(__NR_io_uring_enter, m_fd, toSubmit, 1, IORING_ENTER_GETEVENTS, nullptr,
                          0)
                    < 0
                && errno != EINTR) {
                return false;
            }
            unsigned cqHead = *m_cqHead;
            const unsigned cqTail
                = std::atomic_ref<unsigned>(*m_cqTail).load(std::memory_order_acquire);
            for (; cqHead != cqTail; ++cqHead, ++completed)
                ok = m_cqes[cqHead & m_cqMask].res >= 0 && ok;
            std::atomic_ref<unsigned>(*m_cqHead).store(cqHead, std::memory_order_release);
        }
        return ok;
    }
#else
    bool syncAll(const std::vector<int> &)
    {
        return false;
    }
#endif
    SyncRing(const SyncRing &) = delete;
    SyncRing &operator=(const SyncRing &) = delete;

    [[nodiscard]] bool ready() const
    {
        return m_ready;
    }

private:
#ifdef BENCH_HAS_IO_URING
    static constexpr unsigned Entries = 1024;

    void *map(size_t size, off_t offset) const
    {
        void *address = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE,
                               m_fd, offset);
        return address == MAP_FAILED ? nullptr : address;
    }
    static unsigned *field(void *ring, unsigned offset)
    {
        return reinterpret_cast<unsigned *>(static_cast<char *>(ring) + offset);
    }

    int m_fd = -1;
    unsigned m_sqEntries = 0;
    unsigned m_cqEntries = 0;
    size_t m_sqSize = 0;
    size_t m_cqSize = 0;
    size_t m_sqesSize = 0;
    void *m_sq = nullptr;
    void *m_cq = nullptr;
    io_uring_sqe *m_sqes = nullptr;
    unsigned *m_sqHead = nullptr;
    unsigned *m_sqTail = nullptr;
    unsigned m_sqMask = 0;
    unsigned *m_sqArray = nullptr;
    unsigned *m_cqHead = nullptr;
    unsigned *m_cqTail = nullptr;
    unsigned m_cqMask = 0;
    io_uring_cqe *m_cqes = nullptr;
#endif
    bool m_ready = false;
};

// A page's name in its folder, as pathOf gives it.
std::array<char, 40> nameOf(size_t page, bool hidden)
{
    std::array<char, 40> name {};
    std::snprintf(name.data(), name.size(), hidden ? ".page%zu.html.tmp" : "page%zu.html",
                  page + 1);
    return name;
}

// The best loop that syncs only its own pages: write every page under a hidden name and keep it
// open, fdatasync them all side by side (threads, or the ring when given), rename all, fsync the
// folder. Names are looked up in the open folder, not walked from the root each time.
bool bestOwnPagesLoop(const QString &folder, const std::vector<QByteArray> &pages, SyncRing *ring)
{
    const int dir = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    std::vector<int> fds;
    fds.reserve(pages.size());
    bool ok = true;
    for (size_t i = 0; ok && i < pages.size(); ++i) {
        const int fd
            = ::openat(dir, nameOf(i, true).data(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ok = fd >= 0 && writePage(fd, pages[i]);
        if (fd >= 0)
            fds.push_back(fd);
    }
    ok = ok && (ring != nullptr ? ring->syncAll(fds) : syncWithThreads(fds));
    for (const int fd : fds)
        ok = ::close(fd) == 0 && ok;
    for (size_t i = 0; ok && i < pages.size(); ++i)
        ok = ::renameat(dir, nameOf(i, true).data(), dir, nameOf(i, false).data()) == 0;
    ok = ok && ::fsync(dir) == 0;
    ::close(dir);
    return ok;
}

// Runs a tool; false, with what it said, unless it ended with exit code 0.
bool runTool(const QString &program, const QStringList &arguments, QString &error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (process.waitForFinished(300000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0) {
        return true;
    }
    error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
        + (process.error() == QProcess::FailedToStart
               ? QStringLiteral("not started")
               : QString::fromLocal8Bit(process.readAll()).trimmed());
    return false;
}

// Unmounts what was mounted; a mount that stays busy, e.g. while the kernel still releases a
// ring's files, is detached, so that its folder can go.
void unmount(bool mounted, const QString &path)
{
    QString error;
    if (mounted && !runTool(QStringLiteral("umount"), {path}, error))
        runTool(QStringLiteral("umount"), {QStringLiteral("-l"), path}, error);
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
    ~Tmpfs() { unmount(m_mounted, m_dir.path()); }
    Tmpfs(const Tmpfs &) = delete;
    Tmpfs &operator=(const Tmpfs &) = delete;

    [[nodiscard]] bool mounted() const { return m_mounted; }
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
};

// A file system of the given kind (ext4, xfs) in a sparse image file under the build folder,
// made with the mkfs tool's defaults (ext4: with a journal) and loop-mounted for one benchmark;
// unmounted and deleted when that ends, also after a failure.
class FsImage
{
public:
    explicit FsImage(const QString &kind)
        : m_dir(QCoreApplication::applicationDirPath() + QStringLiteral("/fs-image-XXXXXX"))
    {
        const QString mkfs = QStandardPaths::findExecutable(
            QStringLiteral("mkfs.") + kind,
            {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin")});
        if (::geteuid() != 0) {
            m_error = QStringLiteral("a file system image needs root");
            return;
        }
        if (mkfs.isEmpty()) {
            m_error = QStringLiteral("mkfs.") + kind + QStringLiteral(" is not installed");
            return;
        }
        const QString image = m_dir.filePath(QStringLiteral("image"));
        QFile file(image);
        if (!m_dir.isValid() || !file.open(QIODevice::WriteOnly) || !file.resize(ImageBytes)) {
            m_error = QStringLiteral("no room for a sparse image file under ") + m_dir.path();
            return;
        }
        file.close();
        const QString force
            = kind == QLatin1String("xfs") ? QStringLiteral("-f") : QStringLiteral("-F");
        if (!runTool(mkfs, {force, QStringLiteral("-q"), image}, m_error) || !QDir().mkpath(path()))
            return;
        m_mounted = runTool(QStringLiteral("mount"),
                            {QStringLiteral("-o"), QStringLiteral("loop"), image, path()}, m_error);
    }
    ~FsImage() { unmount(m_mounted, path()); }
    FsImage(const FsImage &) = delete;
    FsImage &operator=(const FsImage &) = delete;

    [[nodiscard]] bool mounted() const { return m_mounted; }
    [[nodiscard]] QString path() const { return m_dir.filePath(QStringLiteral("mounted")); }
    [[nodiscard]] QString error() const { return m_error; }

private:
    static constexpr qint64 ImageBytes = qint64(8) << 30; // sparse: room for 8,000 pages

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_error;
};

enum class Where { Disk, Tmpfs, Image };

// The folder a benchmark builds in: the disk under the build folder, a tmpfs or an image of
// another file system, mounted for the benchmark; error says why not when it cannot be.
struct Place
{
    Place(Where where, const QString &imageKind, const QString &tmpfsSize)
        : root(QCoreApplication::applicationDirPath())
    {
        if (where == Where::Tmpfs) {
            tmpfs = std::make_unique<Tmpfs>(tmpfsSize);
            if (!tmpfs->mounted())
                error = "mounting a tmpfs is not allowed here: tmpfs part skipped";
            root = tmpfs->path();
        } else if (where == Where::Image) {
            image = std::make_unique<FsImage>(imageKind);
            if (!image->mounted())
                error = (image->error() + QStringLiteral(": ") + imageKind
                         + QStringLiteral(" part skipped"))
                            .toStdString();
            root = image->path();
        }
        if (!error.empty())
            return;
        struct statfs info
        {
        };
        ::statfs(root.toLocal8Bit().constData(), &info);
        std::fprintf(stderr, "bench_build: %s, file system type 0x%lx\n", qPrintable(root),
                     static_cast<unsigned long>(info.f_type));
    }

    std::unique_ptr<Tmpfs> tmpfs;
    std::unique_ptr<FsImage> image;
    QString root;
    std::string error;
};

// One variant of a round: given a fresh run folder, it makes ready what it needs, untimed, and
// returns the work that is timed.
struct Variant
{
    std::string name;
    std::function<std::function<bool()>(const QString &runFolder)> prepare;
};

// Seconds per round of each variant, by name.
using Timings = std::map<std::string, std::vector<double>>;

// Every round runs each variant `repeats` times in a row (the round's seconds are their sum), the
// order turning each round so that no variant always runs after the same one's deletions. Each
// run has a folder of its own under root, deleted and followed by a sync outside the timed part.
Timings runInterleaved(benchmark::State &state, const QString &root, int rounds, int repeats,
                       const std::vector<Variant> &variants, bool &ok)
{
    Timings timings;
    for (int round = 0; round < rounds; ++round) {
        for (size_t k = 0; k < variants.size(); ++k) {
            const Variant &variant = variants[(size_t(round) + k) % variants.size()];
            double seconds = 0;
            for (int repeat = 0; repeat < repeats; ++repeat) {
                state.PauseTiming();
                QTemporaryDir dir(root + QStringLiteral("/run-XXXXXX"));
                const std::function<bool()> work = variant.prepare(dir.path());
                state.ResumeTiming();
                seconds += secondsOf(work, ok);
                state.PauseTiming();
                dir.remove();
                ::sync();
                state.ResumeTiming();
            }
            timings[variant.name].push_back(seconds);
        }
    }
    return timings;
}

// NAME_s_min and NAME_s_median of every variant.
void reportTimings(benchmark::State &state, const Timings &timings)
{
    for (const auto &[name, seconds] : timings)
        reportSeconds(state, name.c_str(), seconds);
}

// What Generate does, into the run folder.
Variant buildVariant(const std::string &name, const shared::PictureList &pictures, int rows,
                     int columns)
{
    return {name, [&pictures, rows, columns](const QString &runFolder) {
                auto host = std::make_shared<DiskBenchHost>();
                host->appDir = runFolder;
                return std::function<bool()>([host, &pictures, rows, columns] {
                    build(*host, pictures, rows, columns);
                    return host->lastTitle == QLatin1String("Gallery Created");
                });
            }};
}

// A plain loop into a new gallery folder, which it makes in the timed part as the build does:
// a new folder's first sync costs more on some file systems.
Variant loopVariant(const std::string &name, std::function<bool(const QString &)> loop)
{
    return {name, [loop = std::move(loop)](const QString &runFolder) {
                const QString folder = runFolder + QStringLiteral("/Gallery1");
                return std::function<bool()>([loop, folder] {
                    return ::mkdir(QFile::encodeName(folder).constData(), 0777) == 0
                        && loop(folder);
                });
            }};
}

// The best own-pages loop both ways: side by side from threads, and from the ring where the
// kernel has one. Named PREFIXbest_threads and PREFIXbest_ring.
void addBestVariants(std::vector<Variant> &variants, const std::string &prefix,
                     const std::vector<QByteArray> &pages, SyncRing &ring)
{
    variants.push_back(loopVariant(prefix + "best_threads", [&pages](const QString &folder) {
        return bestOwnPagesLoop(folder, pages, nullptr);
    }));
    if (ring.ready()) {
        variants.push_back(
            loopVariant(prefix + "best_ring", [&pages, &ring](const QString &folder) {
                return bestOwnPagesLoop(folder, pages, &ring);
            }));
    }
}

// PREFIXbest: the faster of the best loop's two ways in each round.
void addBest(Timings &timings, const std::string &prefix)
{
    std::vector<double> best = timings[prefix + "best_threads"];
    const std::vector<double> &ring = timings[prefix + "best_ring"];
    for (size_t i = 0; i < best.size() && i < ring.size(); ++i)
        best[i] = std::min(best[i], ring[i]);
    timings[prefix + "best"] = best;
}

// A build of pageCount pages at 5 x 5 beside the plain loops.
void buildBesidePlainLoops(benchmark::State &state, Where where, const QString &imageKind,
                           int pageCount)
{
    // Each page lists every page: 800 pages hold 25 MB, 8,000 pages 2.1 GB.
    const bool many = pageCount > 800;
    const Place place(where, imageKind, many ? QStringLiteral("3g") : QStringLiteral("1g"));
    if (!place.error.empty()) {
        state.SkipWithError(place.error.c_str());
        return;
    }
    const shared::PictureList pictures = pictureNames(pageCount * 25);
    const std::vector<QByteArray> pages = pagesOf(pictures, 5, 5);
    // 8,000 pages: fewer rounds and no per-page loop, which would take minutes a round.
    SyncRing ring;
    std::vector<Variant> variants {buildVariant("build", pictures, 5, 5),
                                   loopVariant("crash_safe_limit", [&pages](const QString &folder) {
                                       return crashSafeLimitLoop(folder, pages);
                                   })};
    addBestVariants(variants, "", pages, ring);
    if (!many) {
        variants.push_back(loopVariant("per_page_sync", [&pages](const QString &folder) {
            return perPageSyncLoop(folder, pages);
        }));
    }
    const int rounds = many ? 7 : Rounds;
    std::vector<double> generation;
    Timings timings;
    bool ok = pages.size() == size_t(pageCount);
    for (auto _ : state) {
        for (int round = 0; round < rounds; ++round) {
            NullHost host;
            host.appDir = place.root;
            generation.push_back(secondsOf(
                [&] {
                    build(host, pictures, 5, 5);
                    return host.sizes.size() == pages.size();
                },
                ok));
            QDir(place.root + QStringLiteral("/Gallery1")).removeRecursively();
        }
        timings = runInterleaved(state, place.root, rounds, 1, variants, ok);
    }
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    addBest(timings, "");
    state.counters["pages"] = double(pages.size());
    reportTimings(state, timings);
    reportSeconds(state, "generation_alone", generation);
    reportRatios(state, "build_to_best", timings["build"], timings["best"]);
    reportRatios(state, "build_to_limit", timings["build"], timings["crash_safe_limit"]);
    reportRatios(state, "limit_to_best", timings["crash_safe_limit"], timings["best"]);
    if (!many)
        reportRatios(state, "per_page_sync_to_build", timings["per_page_sync"], timings["build"]);
}

// Where: 0 the disk under the build folder, 1 a tmpfs; then the page count.
void BM_BuildBesidePlainLoops(benchmark::State &state)
{
    buildBesidePlainLoops(state, Where(state.range(0)), {}, int(state.range(1)));
}
BENCHMARK(BM_BuildBesidePlainLoops)
    ->Args({0, 800})
    ->Args({1, 800})
    ->Args({0, 8000})
    ->Args({1, 8000})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

// One page's build takes a few milliseconds: each variant runs this often a round.
constexpr int OnePageRepeats = 30;

// A build of one page (25 names at 5 x 5) beside the best loop for that page.
void onePageBuild(benchmark::State &state, Where where, const QString &imageKind)
{
    const Place place(where, imageKind, QStringLiteral("1g"));
    if (!place.error.empty()) {
        state.SkipWithError(place.error.c_str());
        return;
    }
    const shared::PictureList pictures = pictureNames(25);
    const std::vector<QByteArray> pages = pagesOf(pictures, 5, 5);
    SyncRing ring;
    std::vector<Variant> variants {buildVariant("build", pictures, 5, 5)};
    addBestVariants(variants, "", pages, ring);
    Timings timings;
    bool ok = pages.size() == 1;
    for (auto _ : state)
        timings = runInterleaved(state, place.root, 7, OnePageRepeats, variants, ok);
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    addBest(timings, "");
    state.counters["runs_per_round"] = OnePageRepeats;
    reportTimings(state, timings);
    reportRatios(state, "build_to_best", timings["build"], timings["best"]);
}

// Where: 0 the disk under the build folder, 1 a tmpfs.
void BM_OnePageBuild(benchmark::State &state)
{
    onePageBuild(state, Where(state.range(0)), {});
}
BENCHMARK(BM_OnePageBuild)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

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

// The variant run right after busyGigabytes of another program's data were written into its run
// folder, which its deletion takes away.
Variant onABusyDisk(const Variant &quiet)
{
    return {"busy_" + quiet.name.substr(quiet.name.find('_') + 1),
            [prepare = quiet.prepare](const QString &runFolder) {
                if (!writeUnsynced(runFolder + QStringLiteral("/other-program.data"),
                                   qint64(busyGigabytes * double(1 << 30))))
                    return std::function<bool()>([] { return false; });
                return prepare(runFolder);
            }};
}

// The build, the crash-safe limit and the best loop on a quiet disk and right after
// busyGigabytes of another program's data were written there; 800 pages.
void BM_BuildOnABusyDisk(benchmark::State &state)
{
    const QString root = QCoreApplication::applicationDirPath();
    const shared::PictureList pictures = pictureNames(20000);
    const std::vector<QByteArray> pages = pagesOf(pictures, 5, 5);
    SyncRing ring;
    std::vector<Variant> variants {buildVariant("quiet_build", pictures, 5, 5),
                                   loopVariant("quiet_limit", [&pages](const QString &folder) {
                                       return crashSafeLimitLoop(folder, pages);
                                   })};
    addBestVariants(variants, "quiet_", pages, ring);
    for (size_t i = 0, quiet = variants.size(); i < quiet; ++i)
        variants.push_back(onABusyDisk(variants[i]));
    Timings timings;
    bool ok = pages.size() == 800;
    for (auto _ : state)
        timings = runInterleaved(state, root, 5, 1, variants, ok);
    if (!ok) {
        state.SkipWithError("a write failed");
        return;
    }
    addBest(timings, "quiet_");
    addBest(timings, "busy_");
    state.counters["other_program_GB"] = busyGigabytes;
    reportTimings(state, timings);
    reportRatios(state, "quiet_build_to_limit", timings["quiet_build"], timings["quiet_limit"]);
    reportRatios(state, "quiet_build_to_quiet_best", timings["quiet_build"], timings["quiet_best"]);
    reportRatios(state, "busy_build_to_busy_best", timings["busy_build"], timings["busy_best"]);
    reportRatios(state, "busy_build_to_quiet_build", timings["busy_build"], timings["quiet_build"]);
    reportRatios(state, "busy_limit_to_quiet_limit", timings["busy_limit"], timings["quiet_limit"]);
    reportRatios(state, "busy_best_to_quiet_best", timings["busy_best"], timings["quiet_best"]);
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
            DiskBenchHost disk;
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
        HeapHost host;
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
    // Our own options, opt-in because they write gigabytes or need root; taken out of argv
    // before the benchmark library reads the rest.
    bool busyDisk = false;
    QStringList imageKinds;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view option = argv[i];
        constexpr std::string_view BusyDisk = "--busy-disk";
        constexpr std::string_view FsImage = "--fs-image=";
        if (option == BusyDisk) {
            busyDisk = true;
        } else if (option.starts_with(BusyDisk) && option[BusyDisk.size()] == '=') {
            busyDisk = true;
            busyGigabytes = std::atof(argv[i] + BusyDisk.size() + 1);
        } else if (option.starts_with(FsImage)) {
            const QString kind = QString::fromLocal8Bit(option.substr(FsImage.size()));
            if (kind != QLatin1String("ext4") && kind != QLatin1String("xfs")) {
                std::fprintf(stderr, "bench_build: --fs-image takes ext4 or xfs\n");
                return 2;
            }
            imageKinds.append(kind);
        } else {
            argv[kept++] = argv[i];
        }
    }
    argv[kept] = nullptr;
    argc = kept;
    if (busyDisk) {
        benchmark::RegisterBenchmark("BM_BuildOnABusyDisk", BM_BuildOnABusyDisk)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    for (const QString &kind : imageKinds) {
        const std::string name = kind.toStdString();
        benchmark::RegisterBenchmark(("BM_BuildBesidePlainLoops/" + name).c_str(),
                                     [kind](benchmark::State &state) {
                                         buildBesidePlainLoops(state, Where::Image, kind,
                                                               int(state.range(0)));
                                     })
            ->Arg(800)
            ->Arg(8000)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(
            ("BM_OnePageBuild/" + name).c_str(),
            [kind](benchmark::State &state) { onePageBuild(state, Where::Image, kind); })
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

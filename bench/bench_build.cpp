// A whole build of 20,000 picture names at 5 x 5 (800 pages) into a temporary folder,
// beside a plain loop that writes the same bytes with the same atomic replacement.
// Also reports the heap in use while pages are written, for several page counts.
#include "gallery/GalleryBuild.h"
#include "host/Disk.h"
#include "setup/PictureFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <malloc.h>

namespace {

const QByteArray Template = "<html><head><title>##HEADER##</title></head><body>\r\n"
                            "<h1>##HEADER##</h1>\r\n<p>##PAGES##</p>\r\n"
                            "<p><a href=\"##PREV##\">Previous</a> | <a href=\"##NEXT##\">Next</a></p>\r\n"
                            "##TABLE##\r\n</body></html>";

size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The real disk; questions answered Yes; optionally keeps the pages instead of writing.
class BenchHost : public host::DiskHost
{
public:
    host::Answer messageBox(const QString &, const QString &, host::Buttons buttons) override
    {
        return buttons == host::Buttons::YesNo ? host::Answer::Yes : host::Answer::Ok;
    }
    QString openFileDialog(const QString &, const QString &, const QString &) override { return {}; }
    [[nodiscard]] QString applicationDirectory() const override { return appDir; }
    host::Status writeFile(const QString &path, const QByteArray &text) override
    {
        peakHeap = std::max(peakHeap, heapInUse());
        bytesWritten += text.size() + 2;
        if (keepPages) {
            pages.append({path, text});
            return {};
        }
        return DiskHost::writeFile(path, text);
    }

    QString appDir;
    bool keepPages = false;
    QList<QPair<QString, QByteArray>> pages;
    qint64 bytesWritten = 0;
    size_t peakHeap = 0;
};

PictureList pictureNames(int count)
{
    PictureList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("avatar%1.gif").arg(i));
    return names;
}

void build(BenchHost &host, const PictureList &pictures, int rows, int columns)
{
    GallerySession session;
    session.TemplateText = Template;
    session.WorkingPage = Template;
    session.TotalPictures = QString::number(pictures.size());
    session.TotalPages = QString::number(setup::pagesRequired(pictures.size(), rows, columns));
    const gallery::GalleryRequest request{QStringLiteral("Gallery1"), QStringLiteral("/Images/Avatars/"),
                                          QStringLiteral("102"), QStringLiteral("116"), rows, columns};
    gallery::buildGallery(session, pictures, request, host, [](const QString &) {});
}

void BM_Build(benchmark::State &state)
{
    const PictureList pictures = pictureNames(20000);
    qint64 bytes = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        BenchHost host;
        host.appDir = dir.path();
        build(host, pictures, 5, 5);
        bytes += host.bytesWritten;
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_Build)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_PlainAtomicWrites(benchmark::State &state)
{
    QTemporaryDir scratch;
    BenchHost memory;
    memory.keepPages = true;
    memory.appDir = scratch.path();
    build(memory, pictureNames(20000), 5, 5);
    qint64 bytes = 0;
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Gallery1/");
        QDir().mkpath(folder);
        for (qsizetype i = 0; i < memory.pages.size(); ++i) {
            const QByteArray &page = memory.pages.at(i).second;
            const QString path = folder + QStringLiteral("page%1.html").arg(i + 1);
            if (!host::replaceFileAtomically(path, {page, "\r\n"}).ok())
                state.SkipWithError("write failed");
            bytes += page.size() + 2;
        }
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainAtomicWrites)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Heap in use while pages are written, less what was in use before the build.
void BM_PeakHeapDuringBuild(benchmark::State &state)
{
    const int pictureCount = int(state.range(0));
    const int side = int(state.range(1));
    const PictureList pictures = pictureNames(pictureCount);
    size_t peak = 0;
    qint64 pageBytes = 0;
    for (auto _ : state) {
        BenchHost host;
        host.keepPages = false;
        QTemporaryDir dir;
        host.appDir = dir.path();
        const size_t before = heapInUse();
        build(host, pictures, side, side);
        peak = host.peakHeap - before;
        pageBytes = host.bytesWritten / std::max<qint64>(1, (pictureCount + side * side - 1) / (side * side));
    }
    const qint64 pages = (pictureCount + side * side - 1) / (side * side);
    state.counters["pages"] = double(pages);
    state.counters["peak_heap_KiB"] = double(peak) / 1024.0;
    state.counters["page_KiB"] = double(pageBytes) / 1024.0;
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

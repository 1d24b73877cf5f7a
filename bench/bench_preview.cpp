// Preview in Browser beside Generate, on the same gallery in the same run: 20,000 picture
// names at 5 x 5 (800 pages), both onto the disk under the build folder (the preview into a
// cache folder there). Each round runs both once, in a turning order, each into a fresh
// folder; the folders are deleted and the disk synced outside the timed part. The counters
// give each one's seconds and the preview-to-Generate ratio, min and median over the rounds.
#include "GalleryBench.h"
#include "app/GenerateMessages.h"
#include "app/PreviewMessages.h"

#include "gallery/GetReady.h"
#include "gallery/Preview.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <functional>
#include <unistd.h>
#include <vector>

namespace {

using namespace gallerybench;

void BM_PreviewBesideGenerate(benchmark::State &state)
{
    const int rows = 5;
    const int columns = 5;
    const shared::PictureList pictures = pictureNames(20000);
    shared::GallerySession session = sessionFor(pictures, rows, columns);
    session.PictureFolder = QStringLiteral("/home/ann/My Avatars/");
    const gallery::GalleryRequest request = requestFor(rows, columns);

    std::vector<double> generate;
    std::vector<double> preview;
    bool ok = session.TotalPages == QLatin1String("800");
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-preview-XXXXXX"));
                DiskBenchHost host;
                host.appDir = dir.path() + QStringLiteral("/app");
                QDir().mkpath(host.appDir);
                qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
                if ((round + k) % 2 == 0) {
                    generate.push_back(secondsOf(
                        [&] {
                            gallery::GalleryRequest made = request;
                            const GetReadyResult folder
                                = GetReady(made.galleryName, host.programFolder(), host).result;
                            made.newFolder = folder == GetReadyResult::Created;
                            return folder == GetReadyResult::Created
                                && app::buildMessage(
                                       gallery::buildGallery(
                                           gallery::galleryFolder(host.programFolder(),
                                                                  made.galleryName),
                                           session, pictures, made, host,
                                           app::tellingRecovery(host)))
                                       .title
                                == QLatin1String("Gallery Created");
                        },
                        ok));
                } else {
                    preview.push_back(secondsOf(
                        [&] {
                            return app::previewRefusal(
                                       gallery::buildPreview(session, pictures, request,
                                                             host.programFolder(), host,
                                                             app::tellingRecovery(host)))
                                .text.isEmpty();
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
        state.SkipWithError("a build failed");
        return;
    }
    reportSeconds(state, "generate", generate);
    reportSeconds(state, "preview", preview);
    reportRatios(state, "preview_to_generate", preview, generate);
}
BENCHMARK(BM_PreviewBesideGenerate)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// Preview in Browser beside Generate, on the same gallery in the same run: 20,000 picture
// names at 5 x 5 (800 pages), both onto the disk under the build folder (the preview into a
// cache folder there). Each round runs both once, in a turning order, each into a fresh
// folder; the folders are deleted and the disk synced outside the timed part. The counters
// give each one's seconds and the preview-to-Generate ratio, min and median over the rounds.
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/Preview.h"
#include "host/Disk.h"
#include "setup/PictureFolder.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray Template
    = "<html><head><title>##HEADER##</title></head><body>\r\n"
      "<h1>##HEADER##</h1>\r\n<p>##PAGES##</p>\r\n"
      "<p><a href=\"##PREV##\">Previous</a> | <a href=\"##NEXT##\">Next</a></p>\r\n"
      "##TABLE##\r\n</body></html>";

constexpr int Rounds = 11;

// The real disk; questions answered Yes, no progress shown.
class BenchHost : public host::DiskHost
{
public:
    host::Answer messageBox(const QString &, const QString &title, host::Buttons buttons) override
    {
        lastTitle = title;
        return buttons == host::Buttons::YesNo ? host::Answer::Yes : host::Answer::Ok;
    }
    QString openFileDialog(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    [[nodiscard]] QString applicationDirectory() const override { return appDir; }
    void beginProgress(qint64) override { }
    bool progress(host::ProgressStage, qint64, qint64) override { return true; }
    void endProgress() override { }

    QString appDir;
    QString lastTitle;
};

double secondsOf(const std::function<bool()> &work, bool &ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = work() && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void BM_PreviewBesideGenerate(benchmark::State &state)
{
    const int rows = 5;
    const int columns = 5;
    shared::PictureList pictures;
    for (int i = 0; i < 20000; ++i)
        pictures.append(QStringLiteral("avatar%1.gif").arg(i));
    shared::GallerySession session;
    session.TemplateText = Template;
    session.WorkingPage = Template;
    session.PictureFolder = QStringLiteral("/home/ann/My Avatars/");
    session.TotalPictures = QString::number(pictures.size());
    session.TotalPages = QString::number(setup::pagesRequired(pictures.size(), rows, columns));
    const gallery::GalleryRequest request {QStringLiteral("Gallery1"),
                                           QStringLiteral("/Images/Avatars/"),
                                           QStringLiteral("102"),
                                           QStringLiteral("116"),
                                           rows,
                                           columns};

    std::vector<double> generate;
    std::vector<double> preview;
    bool ok = session.TotalPages == QLatin1String("800");
    for (auto _ : state) {
        for (int round = 0; round < Rounds; ++round) {
            for (int k = 0; k < 2; ++k) {
                QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-preview-XXXXXX"));
                BenchHost host;
                host.appDir = dir.path() + QStringLiteral("/app");
                QDir().mkpath(host.appDir);
                qputenv("XDG_CACHE_HOME", (dir.path() + QStringLiteral("/cache")).toUtf8());
                if ((round + k) % 2 == 0) {
                    generate.push_back(secondsOf(
                        [&] {
                            gallery::GalleryRequest made = request;
                            const GetReadyResult folder = GetReady(made.galleryName, host);
                            made.newFolder = folder == GetReadyResult::Created;
                            return folder == GetReadyResult::Created
                                && gallery::buildGallery(session, pictures, made, host).title
                                == QLatin1String("Gallery Created");
                        },
                        ok));
                } else {
                    preview.push_back(secondsOf(
                        [&] {
                            return gallery::buildPreview(session, pictures, request, host)
                                .refused.text.isEmpty();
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
    std::vector<double> ratios;
    for (size_t i = 0; i < std::min(generate.size(), preview.size()); ++i)
        ratios.push_back(preview[i] / generate[i]);
    state.counters["generate_s_min"] = *std::min_element(generate.begin(), generate.end());
    state.counters["generate_s_median"] = median(generate);
    state.counters["preview_s_min"] = *std::min_element(preview.begin(), preview.end());
    state.counters["preview_s_median"] = median(preview);
    state.counters["preview_to_generate_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["preview_to_generate_median"] = median(ratios);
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

// The renames of a commit: a real build of 30,000 pages (1 x 1) over an earlier gallery of
// 30,000 pages, its progress shown in the real progress window (offscreen), beside a bare
// loop that renames 30,000 staged files of the same names onto 30,000 earlier pages, in the
// same round. Both are timed from the first rename to the folder's sync after the last (for
// the build, to the last progress step, after the record's removal); both sets of files are
// on the disk before, so that neither rename writes data back. And the commit's whole time
// (from the first sync to the end) beside the same time without the span that writes and
// syncs the commit's record. The earlier output is made and deleted outside the timed part.
// The counters give the min and median ratios over the rounds.
#include "GalleryBench.h"

#include "FaultyDisk.h"
#include "desktop/QtHost.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Pages = 30000;
constexpr int Rounds = 5;

const QByteArray Template = "<html><body><h1>##HEADER##</h1>\r\n##TABLE##\r\n</body></html>";

double secondsBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// The real disk and the real progress window; notes when the commit's parts begin and end.
class TimedHost : public YesDesktop, public FaultyDisk
{
public:
    explicit TimedHost(desktop::QtHost &window)
        : m_window(window)
    {
        clock = host::steadyMilliseconds; // the renames shown as often as in a real build
    }

    operator host::Host() { return {*this, *this}; }

    void beginProgress(qint64 total) override { m_window.beginProgress(total); }
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override
    {
        const auto now = Clock::now();
        if (stage == host::ProgressStage::Saving && done == 0)
            savingBegins = now;
        if (stage == host::ProgressStage::Replacing && done == 0)
            recordBegins = now;
        const bool goOn = m_window.progress(stage, done, total);
        if (stage == host::ProgressStage::Replacing && done == total)
            commitEnds = Clock::now();
        return goOn;
    }
    void endProgress() override { m_window.endProgress(); }
    shared::Error beforeStagingStep(StagingStep step, const QString &) override
    {
        if (step == StagingStep::Rename && ++renames == 1)
            firstRename = Clock::now();
        return {};
    }

    int renames = 0;
    Clock::time_point savingBegins, recordBegins, firstRename, commitEnds;

private:
    desktop::QtHost &m_window;
};

bool writeFile(const std::string &path, const char *bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const auto size = ssize_t(std::char_traits<char>::length(bytes));
    const bool written = ::write(fd, bytes, size_t(size)) == size;
    return ::close(fd) == 0 && written;
}

std::string pagePath(const QString &folder, int page)
{
    return (folder + QStringLiteral("/page%1.html").arg(page)).toStdString();
}

// An earlier gallery of every page, on the disk.
bool makeEarlierGallery(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int page = 1; page <= Pages; ++page) {
        if (!writeFile(pagePath(folder, page), "earlier page\r\n"))
            return false;
    }
    ::sync();
    return true;
}

void BM_CommitRenamesBesideBareLoop(benchmark::State &state)
{
    const QString root = QCoreApplication::applicationDirPath();
    QWidget window;
    window.show();
    desktop::QtHost qtHost(desktop::steadyMilliseconds, 0); // shown throughout, as in a long build
    qtHost.setWindow(&window);

    const shared::PictureList pictures = gallerybench::pictureNames(Pages);
    const shared::GallerySession session = gallerybench::sessionFor(pictures, 1, 1, Template);
    const gallery::GalleryRequest request = gallerybench::requestFor(1, 1);

    std::vector<double> programRenames, bareRenames, commits, commitsWithoutRecord, records;
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < Rounds && ok; ++round) {
            state.PauseTiming();
            // The program's commit, over an earlier gallery.
            {
                QTemporaryDir dir(root + QStringLiteral("/commit-XXXXXX"));
                const QString folder = dir.path() + QStringLiteral("/Gallery1");
                ok = makeEarlierGallery(folder) && ok;
                TimedHost host(qtHost);
                host.appDir = dir.path();
                const GetReadyResult ready = GetReady(request.galleryName, host);
                ok = ready == GetReadyResult::Ready && ok;
                host.lastTitle
                    = gallery::buildGallery(gallery::galleryFolder(host, request.galleryName),
                                            session, pictures, request, host)
                          .title;
                ok = host.lastTitle == QLatin1String("Gallery Created") && host.renames == Pages
                    && ok;
                programRenames.push_back(secondsBetween(host.firstRename, host.commitEnds));
                const double commit = secondsBetween(host.savingBegins, host.commitEnds);
                const double record = secondsBetween(host.recordBegins, host.firstRename);
                commits.push_back(commit);
                records.push_back(record);
                commitsWithoutRecord.push_back(commit - record);
                dir.remove();
            }
            // The bare loop: the same names, staged and on the disk, over the same pages.
            {
                QTemporaryDir dir(root + QStringLiteral("/bare-XXXXXX"));
                const QString folder = dir.path() + QStringLiteral("/Gallery1");
                ok = makeEarlierGallery(folder) && ok;
                std::vector<std::string> from, to;
                for (int page = 1; page <= Pages; ++page) {
                    from.push_back((folder + QStringLiteral("/.page%1.html.tmp-abcd1234").arg(page))
                                       .toStdString());
                    to.push_back(pagePath(folder, page));
                    ok = writeFile(from.back(), "new page\r\n") && ok;
                }
                ::sync();
                const int folderFd
                    = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const auto start = Clock::now();
                for (int i = 0; i < Pages; ++i)
                    ok = ::rename(from[size_t(i)].c_str(), to[size_t(i)].c_str()) == 0 && ok;
                ok = ::fsync(folderFd) == 0 && ok;
                bareRenames.push_back(secondsBetween(start, Clock::now()));
                ::close(folderFd);
                dir.remove();
            }
            state.ResumeTiming();
        }
    }
    if (!ok) {
        state.SkipWithError("a build or a rename failed");
        return;
    }
    gallerybench::reportSeconds(state, "program_renames", programRenames);
    gallerybench::reportSeconds(state, "bare_renames", bareRenames);
    gallerybench::reportSeconds(state, "record", records);
    gallerybench::reportSeconds(state, "commit", commits);
    gallerybench::reportRatios(state, "renames_program_to_bare", programRenames, bareRenames);
    gallerybench::reportRatios(state, "commit_with_to_without_record", commits,
                               commitsWithoutRecord);
}
BENCHMARK(BM_CommitRenamesBesideBareLoop)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

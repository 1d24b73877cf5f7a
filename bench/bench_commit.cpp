// The renames of a commit: a real build of 30,000 pages (1 x 1) over an earlier gallery of
// 30,000 pages, its progress shown in the real progress window (offscreen), beside a bare
// loop that renames 30,000 staged files of the same names onto 30,000 earlier pages, in the
// same round. Both are timed from the first rename to the folder's sync after the last (for
// the build, to the last progress step, after the record's removal); both sets of files are
// on the disk before, so that neither rename writes data back. And the commit's whole time
// (from the first sync to the end) beside the same time without the span that writes and
// syncs the commit's record. The earlier output is made and deleted outside the timed part.
// The counters give the min and median ratios over the rounds.
//
// And the recovery of a commit stopped before its first rename, as the next start finds it
// (4,500 and 30,000 pages), with its progress in the real progress window, beside a bare loop
// that renames the same staged files onto the same earlier pages and syncs the folder, in the
// same round: the recovery timed whole (from the start-up's look into the application folder
// to its return), the loop from its first rename to the sync, each first in every other round.
// Both folders are made and on the disk before either is timed, and deleted after.
#include "GalleryBench.h"
#include "app/GenerateMessages.h"

#include "FaultyDisk.h"
#include "desktop/QtHost.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/StoppedCommits.h"
#include "host/CommitRecord.h"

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
bool makeEarlierGallery(const QString &folder, int pages = Pages)
{
    if (!QDir().mkpath(folder))
        return false;
    for (int page = 1; page <= pages; ++page) {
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
                const GetReadyResult ready
                    = GetReady(request.galleryName, host.programFolder(), host).result;
                ok = ready == GetReadyResult::Ready && ok;
                host.lastTitle
                    = app::buildMessage(
                          gallery::buildGallery(
                              gallery::galleryFolder(host.programFolder(), request.galleryName),
                              session, pictures, request, host, app::tellingRecovery(host)))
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

// The real disk and the real progress window (shown throughout), for the start-up's recovery.
class RecoveryHost : public YesDesktop
{
public:
    explicit RecoveryHost(desktop::QtHost &window)
        : m_window(window)
    { }
    operator host::Host() { return {*this, disk}; }

    void beginProgress(qint64 total) override { m_window.beginProgress(total); }
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override
    {
        return m_window.progress(stage, done, total);
    }
    void endProgress() override { m_window.endProgress(); }

    host::PageCalls calls;
    host::Disk disk {calls};

private:
    desktop::QtHost &m_window;
};

// A gallery folder as a commit of pages pages stopped before its first rename leaves it: the
// earlier pages, the staged ones and the record, all on the disk. The staged names, or none
// when one could not be made.
std::vector<host::CommitMove> stoppedCommit(const QString &folder, int pages, bool withRecord)
{
    std::vector<host::CommitMove> moves;
    if (!makeEarlierGallery(folder, pages))
        return {};
    for (int page = 1; page <= pages; ++page) {
        const QByteArray target = QByteArray("page") + QByteArray::number(page) + ".html";
        moves.push_back({"." + target + ".tmp-abcd1234", target});
        if (!writeFile((folder + QLatin1Char('/')).toStdString()
                           + moves.back().staged.toStdString(),
                       "new page\r\n"))
            return {};
    }
    if (withRecord) {
        const int folderFd
            = ::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool written = folderFd >= 0 && host::writeCommitRecord(folderFd, moves).ok();
        ::close(folderFd);
        if (!written)
            return {};
    }
    ::sync();
    return moves;
}

void BM_RecoveryBesideBareLoop(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const QString root = QCoreApplication::applicationDirPath();
    QWidget window;
    window.show();
    desktop::QtHost qtHost(desktop::steadyMilliseconds, 0);
    qtHost.setWindow(&window);

    std::vector<double> recoveries, bareRenames;
    bool ok = true;
    for (auto _ : state) {
        for (int round = 0; round < Rounds && ok; ++round) {
            state.PauseTiming();
            QTemporaryDir recovered(root + QStringLiteral("/recovery-XXXXXX"));
            QTemporaryDir bare(root + QStringLiteral("/bare-XXXXXX"));
            const QString bareFolder = bare.path() + QStringLiteral("/Gallery1");
            ok = !stoppedCommit(recovered.path() + QStringLiteral("/Gallery1"), pages, true).empty()
                && ok;
            const std::vector<host::CommitMove> moves = stoppedCommit(bareFolder, pages, false);
            ok = !moves.empty() && ok;

            // Each goes first in every other round: neither gains from what the other left
            // in the journal or the cache.
            auto recover = [&] {
                RecoveryHost host(qtHost);
                host.appDir = recovered.path();
                const auto start = Clock::now();
                const QList<shared::messages::Message> told = app::recoveryMessages(
                    gallery::finishStoppedGalleries(host.programFolder(), host));
                recoveries.push_back(secondsBetween(start, Clock::now()));
                ok = told.size() == 1 && told.first().title == QLatin1String("Gallery Completed")
                    && ok;
            };
            auto renameBare = [&] {
                const int folderFd = ::open(bareFolder.toLocal8Bit().constData(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                const auto start = Clock::now();
                for (const host::CommitMove &move : moves)
                    ok = ::renameat(folderFd, move.staged.constData(), folderFd,
                                    move.target.constData())
                            == 0
                        && ok;
                ok = ::fsync(folderFd) == 0 && ok;
                bareRenames.push_back(secondsBetween(start, Clock::now()));
                ::close(folderFd);
            };
            if (round % 2 == 0) {
                recover();
                renameBare();
            } else {
                renameBare();
                recover();
            }
            recovered.remove();
            bare.remove();
            state.ResumeTiming();
        }
    }
    if (!ok) {
        state.SkipWithError("a recovery or a rename failed");
        return;
    }
    gallerybench::reportSeconds(state, "recovery", recoveries);
    gallerybench::reportSeconds(state, "bare_renames", bareRenames);
    gallerybench::reportRatios(state, "recovery_to_bare", recoveries, bareRenames);
}
BENCHMARK(BM_RecoveryBesideBareLoop)
    ->Arg(4500)
    ->Arg(30000)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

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

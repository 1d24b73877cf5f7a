// Builds one gallery on the real disk and exits; the crash test kills it part way.
//
//   crash_build_child <application folder> <template file> <pictures> <rows> <columns> [k]
//
// With k the child kills itself just before its k-th rename of a staged page onto its name;
// with sync:k it kills itself just before it makes its k-th staged page durable; with
// hold:k it stops just before writing its k-th staged page, says "holding" on its output and
// waits for its input to end; with term:k it sends itself SIGTERM just before its k-th
// rename. Exit code 0 only when the build ended with "Gallery Created".
//
//   crash_build_child <application folder> start [term:k]
//
// does what the program does as it starts: finishes the galleries whose replacement was
// stopped, and prints each message it would show as "title: text" on a line of its own; with
// term:k it sends itself SIGTERM just before the recovery's k-th rename.

#include "FakeDesktop.h"
#include "FaultyDisk.h"
#include "app/GenerateMessages.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/StoppedCommits.h"
#include "host/Host.h"
#include "setup/PageCount.h"
#include "shared/GallerySession.h"
#include "shared/PictureList.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <unistd.h>
#include <utility>

namespace {

// The real disk with a user who says Yes to every question and reads nothing else.
class YesHost : public YesDesktop, public FaultyDisk
{
public:
    explicit YesHost(QString folder) { appDir = std::move(folder); }
    operator host::Host() { return {*this, *this}; }

    shared::Error beforeStagingStep(StagingStep step, const QString &) override
    {
        if (step == StagingStep::Rename && ++renames == killAtRename)
            std::raise(SIGKILL);
        if (step == StagingStep::Rename && renames == termAtRename)
            ::kill(::getpid(), SIGTERM); // to the process, as a shutdown sends it
        if (step == StagingStep::Sync && ++syncs == killAtSync)
            std::raise(SIGKILL);
        if (step == StagingStep::Write && ++writes == holdAtWrite) {
            std::fputs("holding\n", stdout);
            std::fflush(stdout);
            while (std::getchar() != EOF) { }
        }
        return {};
    }

    int killAtRename = -1;
    int termAtRename = -1;
    int renames = 0;
    int killAtSync = -1;
    int syncs = 0;
    int holdAtWrite = -1;
    int writes = 0;
};

int fail(const QString &why)
{
    QTextStream(stderr) << "crash_build_child: " << why << '\n';
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if ((args.size() == 3 || args.size() == 4) && args.at(2) == QLatin1String("start")) {
        YesHost host(args.at(1));
        if (args.size() == 4 && args.at(3).startsWith(QLatin1String("term:")))
            host.termAtRename = args.at(3).mid(5).toInt();
        QTextStream out(stdout);
        for (const shared::messages::Message &message :
             app::recoveryMessages(gallery::finishStoppedGalleries(host.programFolder(), host)))
            out << message.title << ": "
                << QString(message.text).replace(u'\r', u' ').replace(u'\n', u' ') << '\n';
        return 0;
    }
    if (args.size() != 6 && args.size() != 7)
        return fail(
            QStringLiteral("usage: <app folder> <template> <pictures> <rows> <columns> [k]"));

    bool countOk = false;
    bool rowsOk = false;
    bool columnsOk = false;
    const int count = args.at(3).toInt(&countOk);
    const int rows = args.at(4).toInt(&rowsOk);
    const int columns = args.at(5).toInt(&columnsOk);
    if (!countOk || !rowsOk || !columnsOk || count < 0 || rows < 1 || columns < 1)
        return fail(QStringLiteral("bad numbers"));

    QFile templateFile(args.at(2));
    if (!templateFile.open(QIODevice::ReadOnly))
        return fail(templateFile.errorString());

    shared::GallerySession session;
    session.TemplateText = templateFile.readAll();
    session.WorkingPage = session.TemplateText;
    session.TotalPictures = QString::number(count);
    session.TotalPages = QString::number(setup::pagesRequired(count, rows, columns));

    // Only the names reach the pages, so the pictures need not exist.
    shared::PictureList pictures;
    pictures.reserve(count);
    for (int i = 0; i < count; ++i)
        pictures.append(QStringLiteral("pic%1.gif").arg(i, 5, 10, QLatin1Char('0')));

    const gallery::GalleryRequest request {QStringLiteral("Gallery1"),
                                           QStringLiteral("av"),
                                           QStringLiteral("32"),
                                           QStringLiteral("40"),
                                           rows,
                                           columns};
    YesHost host(args.at(1));
    if (args.size() == 7 && args.at(6).startsWith(QLatin1String("hold:")))
        host.holdAtWrite = args.at(6).mid(5).toInt();
    else if (args.size() == 7 && args.at(6).startsWith(QLatin1String("term:")))
        host.termAtRename = args.at(6).mid(5).toInt();
    else if (args.size() == 7 && args.at(6).startsWith(QLatin1String("sync:")))
        host.killAtSync = args.at(6).mid(5).toInt();
    else if (args.size() == 7)
        host.killAtRename = args.at(6).toInt();
    const GetReadyResult folder = GetReady(request.galleryName, host.programFolder(), host).result;
    if (folder != GetReadyResult::Ready && folder != GetReadyResult::Created)
        return fail(QStringLiteral("the gallery folder is not ready"));
    host.tell(app::buildMessage(
        gallery::buildGallery(gallery::galleryFolder(host.programFolder(), request.galleryName),
                              session, pictures, request, host, app::tellingRecovery(host))));

    if (host.lastTitle != QLatin1String("Gallery Created"))
        return fail(QStringLiteral("build ended with \"%1\"").arg(host.lastTitle));
    return 0;
}

// Builds one gallery on the real disk with the real progress window on an X server, and ends
// that server just before one of the renames, as a logout or a dropped ssh -X does.
//
//   lost_display_child <application folder> <template file> <pages> <server pid> <k>
//
// The server is killed just before the k-th rename, and the child waits until it is gone; the
// renames are shown again before the next one, as they are every 50 ms.
// Qt ends the program with exit code 1 once it notices the lost display; the child ends with
// 0 when it never does, with 2 when it cannot run.

#include "FakeDesktop.h"
#include "FaultyDisk.h"
#include "app/GenerateMessages.h"
#include "desktop/QtHost.h"
#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "host/Host.h"
#include "setup/PageCount.h"

#include <QApplication>
#include <QFile>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The real progress window; every question answered Yes.
class WindowDesktop : public YesDesktop
{
public:
    explicit WindowDesktop(desktop::QtHost &window)
        : m_window(window)
    { }

    void beginProgress(qint64 total) override { m_window.beginProgress(total); }
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override
    {
        return m_window.progress(stage, done, total);
    }
    void endProgress() override { m_window.endProgress(); }

private:
    desktop::QtHost &m_window;
};

// Until the process has ended: its connections are closed by then (it stays a zombie of the
// test's until reaped, which kill(pid, 0) cannot tell).
bool waitForEnd(pid_t pid)
{
    const int handle = int(::syscall(SYS_pidfd_open, pid, 0));
    if (handle < 0)
        return false;
    pollfd ended {handle, POLLIN, 0};
    int ready = 0;
    while ((ready = ::poll(&ended, 1, -1)) < 0 && errno == EINTR) { }
    ::close(handle);
    return ready == 1;
}

// The real disk, which ends the X server just before one of the renames.
class ServerEndingDisk : public FaultyDisk
{
public:
    shared::Error beforeStagingStep(StagingStep step, const QString &) override
    {
        if (step != StagingStep::Rename)
            return {};
        ++m_renames;
        if (m_renames == endServerAt) {
            ::kill(serverPid, SIGKILL);
            if (!waitForEnd(serverPid))
                std::_Exit(2);
        } else if (m_renames == endServerAt + 1) {
            // The progress window painted on the display that is gone, as the renames are
            // shown every 50 ms (which the staging's own clock decides).
            window->progress(host::ProgressStage::Replacing, m_renames - 1, total);
        }
        return {};
    }

    pid_t serverPid = 0;
    int endServerAt = -1;
    desktop::QtHost *window = nullptr;
    qint64 total = 0;

private:
    int m_renames = 0;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 6) {
        std::fputs("usage: lost_display_child <app folder> <template> <pages> <pid> <k>\n", stderr);
        return 2;
    }
    QFile templateFile(QString::fromLocal8Bit(argv[2]));
    if (!templateFile.open(QIODevice::ReadOnly))
        return 2;
    const int pages = QByteArray(argv[3]).toInt();

    QWidget window;
    window.resize(400, 300);
    window.show();
    desktop::QtHost real(desktop::steadyMilliseconds, 0);
    real.setWindow(&window);
    WindowDesktop desktop(real);
    desktop.appDir = QString::fromLocal8Bit(argv[1]);
    ServerEndingDisk disk;
    disk.serverPid = pid_t(QByteArray(argv[4]).toInt());
    disk.endServerAt = QByteArray(argv[5]).toInt();
    disk.window = &real;
    disk.total = pages;
    const host::Host host {desktop, disk};

    shared::GallerySession session;
    session.TemplateText = templateFile.readAll();
    session.WorkingPage = session.TemplateText;
    session.TotalPictures = QString::number(pages);
    session.TotalPages = QString::number(setup::pagesRequired(pages, 1, 1));
    shared::PictureList pictures;
    for (int i = 0; i < pages; ++i)
        pictures.append(QStringLiteral("pic%1.gif").arg(i));
    const gallery::GalleryRequest request {QStringLiteral("Gallery1"),
                                           QStringLiteral("av"),
                                           QStringLiteral("32"),
                                           QStringLiteral("40"),
                                           1,
                                           1};
    const GetReadyResult folder = GetReady(request.galleryName, desktop.appDir, host).result;
    if (folder != GetReadyResult::Ready && folder != GetReadyResult::Created)
        return 2;
    const shared::messages::Message closing = app::buildMessage(
        gallery::buildGallery(gallery::galleryFolder(desktop.appDir, request.galleryName), session,
                              pictures, request, host, app::tellingRecovery(host.desktop)));
    std::printf("%s\n", qPrintable(closing.title));
    return 0;
}

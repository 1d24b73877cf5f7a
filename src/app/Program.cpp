#include "app/Program.h"

#include "app/GenerateMessages.h"
#include "app/Version.h"

#include <QtGlobal>

namespace app {

namespace {

QtMessageHandler g_next = nullptr;

// Qt warns while it starts when XDG_RUNTIME_DIR is not set; we never use the folder.
void quietAboutRuntimeFolder(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg
        && text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    g_next(type, context, text);
}

// For the application's constructor only: the notice comes while it starts.
int &quietWhileStarting(int &argc)
{
    g_next = qInstallMessageHandler(quietAboutRuntimeFolder);
    return argc;
}

} // namespace

void showAndFinishStoppedGalleries(QWidget &window, const QString &programFolder, host::Host host)
{
    // Before the user may do anything, with the window there to carry progress and messages.
    window.show();
    for (const shared::messages::Message &message :
         recoveryMessages(gallery::finishStoppedGalleries(programFolder, host)))
        host.desktop.tell(message);
}

Program::Application::Application(int &argc, char **argv)
    : QApplication(quietWhileStarting(argc), argv)
{
    qInstallMessageHandler(g_next);
    setApplicationName(QStringLiteral("KVX Vellomar"));
    setApplicationVersion(QLatin1String(version::Text));
    // The desktop entry's name, for Wayland compositors that match windows to entries.
    setDesktopFileName(QStringLiteral("kvx-vellomar"));
}

Program::Program(int &argc, char **argv)
    : m_application(argc, argv)
    , m_store(setup::IniSettingsStore::defaultFilePath(), m_host)
    , m_window(m_host, m_store, m_session, m_programFolder)
{
    m_desktop.setWindow(&m_window);
    showAndFinishStoppedGalleries(m_window, m_programFolder, m_host);
}

} // namespace app

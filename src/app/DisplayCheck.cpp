#include "app/DisplayCheck.h"

#include <QByteArrayList>
#include <QtGlobal>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app::display {

namespace {
// The plugins QT_QPA_PLATFORM names, in the order Qt tries them; none when it is not set.
QList<QByteArray> chosenPlugins(const QByteArray &platform)
{
    QList<QByteArray> plugins = platform.isEmpty() ? QList<QByteArray>() : platform.split(';');
    for (QByteArray &plugin : plugins) { // "xcb", "wayland;xcb", "xcb:" with the plugin's options
        if (const qsizetype options = plugin.indexOf(':'); options >= 0)
            plugin.truncate(options);
    }
    return plugins;
}

bool mayTry(const QList<QByteArray> &plugins, bool wayland)
{
    return plugins.isEmpty()
        || std::any_of(plugins.begin(), plugins.end(), [=](const auto &plugin) {
               return wayland ? plugin.startsWith("wayland") : plugin == "xcb";
           });
}
} // namespace

StartEnvironment current(int argc, char **argv)
{
    StartEnvironment environment {qgetenv("QT_QPA_PLATFORM"), qgetenv("DISPLAY"),
                                  qgetenv("WAYLAND_DISPLAY")};
    environment.platformArgument = std::any_of(argv + 1, argv + argc, [](const char *argument) {
        return std::strcmp(argument, "-platform") == 0 || std::strcmp(argument, "--platform") == 0;
    });
    // Asked only of the window systems Qt would try.
    const QList<QByteArray> plugins = chosenPlugins(environment.platform);
    if (!environment.platformArgument && mayTry(plugins, false) && !environment.display.isEmpty())
        environment.x11Answers = x11Answers(environment.display);
    if (!environment.platformArgument && mayTry(plugins, true)) {
        // A connection handed over at start (WAYLAND_SOCKET) is taken as it is.
        environment.waylandAnswers = !qgetenv("WAYLAND_SOCKET").isEmpty()
            || waylandAnswers(environment.waylandDisplay, qgetenv("XDG_RUNTIME_DIR"));
    }
    return environment;
}

bool desktopAvailable(const StartEnvironment &environment)
{
    if (environment.platformArgument)
        return true;
    const bool x11 = !environment.display.isEmpty() && environment.x11Answers;
    const QList<QByteArray> plugins = chosenPlugins(environment.platform);
    if (plugins.isEmpty())
        return x11 || environment.waylandAnswers;
    return std::any_of(plugins.begin(), plugins.end(), [&](const QByteArray &plugin) {
        return plugin == "xcb"             ? x11
            : plugin.startsWith("wayland") ? environment.waylandAnswers
                                           : !plugin.isEmpty();
    });
}

bool x11Answers(const QByteArray &display)
{
    // The whole handshake, authorisation included, as the plugin's own connection does it.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool answered = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answered;
}

bool waylandAnswers(const QByteArray &waylandDisplay, const QByteArray &runtimeFolder)
{
    const QByteArray name = waylandDisplay.isEmpty() ? QByteArray("wayland-0") : waylandDisplay;
    const QByteArray path = name.startsWith('/') ? name
        : runtimeFolder.isEmpty()                ? QByteArray()
                                                 : runtimeFolder + '/' + name;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    // Not blocking: a compositor whose queue of connections is full is there all the same.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (socket < 0)
        return false;
    const bool connected
        = ::connect(socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
        || errno == EAGAIN;
    ::close(socket);
    return connected;
}

} // namespace app::display

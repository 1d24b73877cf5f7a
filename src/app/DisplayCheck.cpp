/*
 * Takes a snapshot of the environment variables and arguments that steer Qt's choice of platform
 * plugin, then judges from it whether a window could appear. Since current() does all the reading,
 * desktopAvailable() depends on nothing but its argument.
 */
#include "app/DisplayCheck.h"

#include <QFileInfo>
#include <QtGlobal>

#include <cstring>

namespace app::display {

const char NoDesktopLine[] = "KVX Vellomar needs a graphical desktop (X11 or Wayland); start it "
                             "from a desktop session.\n";

StartEnvironment current(int argc, char **argv)
{
    StartEnvironment environment;
    environment.platform = qgetenv("QT_QPA_PLATFORM");
    environment.display = qgetenv("DISPLAY");
    environment.waylandDisplay = qgetenv("WAYLAND_DISPLAY");
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    environment.defaultWaylandSocket
        = !runtime.isEmpty() && QFileInfo::exists(QString::fromLocal8Bit(runtime + "/wayland-0"));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            environment.platformArgument = true;
    }
    return environment;
}

bool desktopAvailable(const StartEnvironment &environment)
{
    if (environment.platformArgument)
        return true;
    const bool x11 = !environment.display.isEmpty();
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.defaultWaylandSocket;
    if (environment.platform.isEmpty())
        return x11 || wayland;
    // "xcb", "wayland;xcb", "xcb:" with the plugin's options: Qt tries each in turn.
    for (const QByteArray &choice : environment.platform.split(';')) {
        const qsizetype options = choice.indexOf(':');
        const QByteArray plugin = options < 0 ? choice : choice.left(options);
        // With only DISPLAY set, "wayland;xcb:opts" fails on its first choice and passes on its
        // second, once the options are cut off. An empty choice, as a stray semicolon leaves,
        // counts for nothing.
        if (plugin == "xcb" ? x11 : plugin.startsWith("wayland") ? wayland : !plugin.isEmpty())
            return true;
    }
    return false;
}

} // namespace app::display

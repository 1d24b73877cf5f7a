#include "app/DisplayCheck.h"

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
    environment.sessionType = qgetenv("XDG_SESSION_TYPE");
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
    if (!environment.platform.isEmpty()) {
        // "xcb", or "xcb:" with the plugin's options.
        const qsizetype options = environment.platform.indexOf(':');
        const QByteArray plugin
            = options < 0 ? environment.platform : environment.platform.left(options);
        return plugin != "xcb" || !environment.display.isEmpty();
    }
    return !environment.display.isEmpty() || !environment.waylandDisplay.isEmpty()
        || environment.sessionType == "wayland";
}

} // namespace app::display

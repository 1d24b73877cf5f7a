#pragma once

#include <QByteArray>

// Whether the program has a desktop to show its window on, asked before Qt starts: without
// one Qt's window system plugin aborts with advice that does not apply.
namespace app::display {

// What Qt chooses its window system from.
struct StartEnvironment
{
    QByteArray platform; // QT_QPA_PLATFORM
    QByteArray display; // DISPLAY (X11)
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType; // XDG_SESSION_TYPE
    bool platformArgument = false; // -platform on the command line
};

StartEnvironment current(int argc, char **argv);

// False only where Qt is sure to find no display: no platform chosen and neither an X11 nor a
// Wayland display named (nor a Wayland session, whose default display Qt tries), or X11
// chosen without a display. Every other choice is Qt's to try.
bool desktopAvailable(const StartEnvironment &environment);

// The one line printed to stderr, line break included, when there is none.
extern const char NoDesktopLine[];

} // namespace app::display

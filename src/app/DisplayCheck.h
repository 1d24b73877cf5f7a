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
    bool defaultWaylandSocket = false; // $XDG_RUNTIME_DIR/wayland-0, which Qt tries without one
    bool platformArgument = false; // -platform on the command line
};

StartEnvironment current(int argc, char **argv);

// False only where Qt is sure to find no display: of the platforms chosen (none: X11 and
// Wayland), none but X11 without a display and Wayland without a display named or its
// default socket there. Every other choice (offscreen, -platform, …) is Qt's to try.
bool desktopAvailable(const StartEnvironment &environment);

// The one line printed to stderr, line break included, when there is none.
extern const char NoDesktopLine[];

} // namespace app::display

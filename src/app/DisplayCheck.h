#pragma once

#include <QByteArray>

// Whether there is a desktop, asked before Qt's window plugin aborts with advice that misleads.
namespace app::display {

// What Qt chooses its window system from.
struct StartEnvironment
{
    QByteArray platform; // QT_QPA_PLATFORM
    QByteArray display; // DISPLAY (X11)
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    bool waylandAnswers = false; // a compositor at WAYLAND_DISPLAY, else at XDG_RUNTIME_DIR
    bool platformArgument = false; // -platform on the command line
    bool x11Answers = false; // an X server answers at DISPLAY
};
StartEnvironment current(int argc, char **argv);

// False only when Qt may choose X11 or Wayland alone and none answers.
bool desktopAvailable(const StartEnvironment &environment);

// Whether an X server at display (":0", "host:10.0") takes a connection as Qt's plugin makes it.
bool x11Answers(const QByteArray &display);
// Whether a compositor takes a connection at WAYLAND_DISPLAY's socket, else at wayland-0.
bool waylandAnswers(const QByteArray &waylandDisplay, const QByteArray &runtimeFolder);

// The one line printed to stderr, line break included, when there is none.
inline constexpr char NoDesktopLine[]
    = "KVX Vellomar needs a graphical desktop (X11 or Wayland); start it from a desktop session.\n";

} // namespace app::display

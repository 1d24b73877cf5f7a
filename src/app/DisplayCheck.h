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
    bool waylandAnswers = false; // a compositor at WAYLAND_DISPLAY, else at XDG_RUNTIME_DIR
    bool platformArgument = false; // -platform on the command line
    bool x11Answers = false; // an X server answers at DISPLAY
};
StartEnvironment current(int argc, char **argv);

// False only where Qt is sure to find no display: only X11 and Wayland are chosen (or none
// is) and none answers. Any other (offscreen, -platform, …) is Qt's to try.
bool desktopAvailable(const StartEnvironment &environment);

// Whether an X server takes a connection at display (DISPLAY's form: ":0", "host:10.0"),
// as Qt's X11 plugin makes it: a stale ssh forward or a server that ended does not.
bool x11Answers(const QByteArray &display);
// Whether a compositor takes a connection at WAYLAND_DISPLAY's socket (a name in runtimeFolder,
// or a path), else runtimeFolder's wayland-0; a stale socket takes none.
bool waylandAnswers(const QByteArray &waylandDisplay, const QByteArray &runtimeFolder);

// The one line printed to stderr, line break included, when there is none.
inline constexpr char NoDesktopLine[]
    = "KVX Vellomar needs a graphical desktop (X11 or Wayland); start it from a desktop session.\n";

} // namespace app::display

#include "app/DisplayCheck.h"

#include <QTest>

// Where the program tells that there is no desktop, and where it leaves the choice to Qt. The
// cases with no display are also run on the real program (tests/desktop/no-display.sh); those
// where Qt is left to try would start the window, so they are rows here.
class TestDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void desktopAvailable_data();
    void desktopAvailable();
};

using app::display::StartEnvironment;
Q_DECLARE_METATYPE(StartEnvironment)

void TestDisplayCheck::desktopAvailable_data()
{
    QTest::addColumn<StartEnvironment>("environment");
    QTest::addColumn<bool>("available");
    auto row = [](const char *name, const char *platform, const char *display, const char *wayland,
                  bool defaultSocket, bool argument, bool available) {
        QTest::newRow(name) << StartEnvironment {platform, display, wayland, defaultSocket,
                                                 argument}
                            << available;
    };
    row("nothing", "", "", "", false, false, false);
    row("X11", "", ":0", "", false, false, true);
    row("Wayland", "", "", "wayland-0", false, false, true);
    row("Wayland's default socket without WAYLAND_DISPLAY", "", "", "", true, false, true);
    row("xcb chosen, no DISPLAY", "xcb", "", "wayland-0", true, false, false);
    row("xcb with options chosen, no DISPLAY", "xcb:foo", "", "", false, false, false);
    row("xcb chosen with a DISPLAY", "xcb", ":0", "", false, false, true);
    row("wayland chosen", "wayland", "", "wayland-0", false, false, true);
    row("wayland chosen, no Wayland display", "wayland", ":0", "", false, false, false);
    row("wayland-egl chosen, the default socket", "wayland-egl", "", "", true, false, true);
    row("offscreen", "offscreen", "", "", false, false, true);
    row("a list of platforms, none there", "wayland;xcb", "", "", false, false, false);
    row("a list of platforms, the second there", "wayland;xcb", ":0", "", false, false, true);
    row("-platform given", "", "", "", false, true, true);
}

void TestDisplayCheck::desktopAvailable()
{
    QFETCH(StartEnvironment, environment);
    QFETCH(bool, available);
    QCOMPARE(app::display::desktopAvailable(environment), available);
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"

#include "app/DisplayCheck.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Where the program tells that there is no desktop, and where it leaves the choice to Qt; and
// how it asks whether a display answers. The cases with no display are also run on the real
// program (tests/desktop/no-display.sh); those where Qt is left to try would start the window,
// so they are rows here, and the real-desktop stages start it on displays that answer.
class TestDisplayCheck : public QObject
{
    Q_OBJECT

private slots:
    void desktopAvailable_data();
    void desktopAvailable();
    void waylandAnswers_data();
    void waylandAnswers();
    void x11WithoutAServer();
    void x11ForwardWhoseFarEndIsGone();
};

using app::display::StartEnvironment;
Q_DECLARE_METATYPE(StartEnvironment)

void TestDisplayCheck::desktopAvailable_data()
{
    QTest::addColumn<StartEnvironment>("environment");
    QTest::addColumn<bool>("available");
    // waylandAnswers: the compositor named or the default one; x11Answers: the server DISPLAY
    // names.
    auto row = [](const char *name, const char *platform, const char *display, const char *wayland,
                  bool waylandAnswers, bool argument, bool available, bool x11Answers = true) {
        QTest::newRow(name) << StartEnvironment {platform,       display,  wayland,
                                                 waylandAnswers, argument, x11Answers}
                            << available;
    };
    row("nothing", "", "", "", false, false, false);
    row("X11", "", ":0", "", false, false, true);
    row("Wayland", "", "", "wayland-0", true, false, true);
    row("Wayland's default socket without WAYLAND_DISPLAY", "", "", "", true, false, true);
    row("xcb chosen, no DISPLAY", "xcb", "", "wayland-0", true, false, false);
    row("xcb with options chosen, no DISPLAY", "xcb:foo", "", "", false, false, false);
    row("xcb chosen with a DISPLAY", "xcb", ":0", "", false, false, true);
    row("wayland chosen", "wayland", "", "wayland-0", true, false, true);
    row("wayland chosen, no Wayland display", "wayland", ":0", "", false, false, false);
    row("wayland-egl chosen, the default socket", "wayland-egl", "", "", true, false, true);
    row("offscreen", "offscreen", "", "", false, false, true);
    row("a list of platforms, none there", "wayland;xcb", "", "", false, false, false);
    row("a list of platforms, the second there", "wayland;xcb", ":0", "", false, false, true);
    row("-platform given", "", "", "", false, true, true);
    // A stale ssh forward, a server or a compositor that ended.
    row("DISPLAY set, no X server answers", "", "localhost:10.0", "", false, false, false, false);
    row("xcb chosen, no X server answers", "xcb", ":0", "wayland-0", true, false, false, false);
    row("WAYLAND_DISPLAY set, no compositor answers", "", "", "wayland-0", false, false, false);
    row("wayland chosen, no compositor answers", "wayland", ":0", "wayland-0", false, false, false);
    row("neither answers", "", ":0", "wayland-0", false, false, false, false);
    row("X11 answers, Wayland does not", "", ":0", "wayland-0", false, false, true);
    row("Wayland answers, X11 does not", "", ":0", "wayland-0", true, false, true, false);
}

void TestDisplayCheck::desktopAvailable()
{
    QFETCH(StartEnvironment, environment);
    QFETCH(bool, available);
    QCOMPARE(app::display::desktopAvailable(environment), available);
}

namespace {

// A socket at path: listening, as a compositor's, or closed, as a compositor that was killed
// leaves it. The listening one is closed with the guard.
class UnixSocket
{
public:
    UnixSocket(const QString &path, bool listening)
        : m_socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        const QByteArray bytes = QFile::encodeName(path);
        std::memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
        made = ::bind(m_socket, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
            && (!listening || ::listen(m_socket, 4) == 0);
        if (!listening) {
            ::close(m_socket);
            m_socket = -1;
        }
    }
    ~UnixSocket()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    UnixSocket(const UnixSocket &) = delete;
    UnixSocket &operator=(const UnixSocket &) = delete;

    bool made = false;

private:
    int m_socket;
};

} // namespace

// The socket a Wayland display names, as a compositor that runs and one that ended leave it.
void TestDisplayCheck::waylandAnswers_data()
{
    QTest::addColumn<QByteArray>("waylandDisplay"); // RUNTIME stands for the runtime folder
    QTest::addColumn<bool>("runtimeFolder");
    QTest::addColumn<bool>("answers");
    QTest::newRow("a compositor listens") << QByteArray("live") << true << true;
    QTest::newRow("by its path") << QByteArray("RUNTIME/live") << false << true;
    QTest::newRow("the default socket, a compositor listens") << QByteArray() << true << true;
    QTest::newRow("a socket left by a compositor that ended")
        << QByteArray("stale") << true << false;
    QTest::newRow("no such socket") << QByteArray("wayland-9") << true << false;
    QTest::newRow("a regular file") << QByteArray("file") << true << false;
    QTest::newRow("a name without a runtime folder") << QByteArray("live") << false << false;
}

void TestDisplayCheck::waylandAnswers()
{
    QFETCH(QByteArray, waylandDisplay);
    QFETCH(bool, runtimeFolder);
    QFETCH(bool, answers);
    QTemporaryDir runtime;
    const UnixSocket live(runtime.filePath("live"), true);
    const UnixSocket fallback(runtime.filePath("wayland-0"), true);
    const UnixSocket stale(runtime.filePath("stale"), false);
    QVERIFY(live.made && fallback.made && stale.made);
    QFile file(runtime.filePath("file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    waylandDisplay.replace("RUNTIME", QFile::encodeName(runtime.path()));
    QCOMPARE(app::display::waylandAnswers(
                 waylandDisplay, runtimeFolder ? QFile::encodeName(runtime.path()) : QByteArray()),
             answers);
}

// No server at a display number, neither its socket file nor the abstract one.
void TestDisplayCheck::x11WithoutAServer()
{
    int number = -1;
    for (int tries = 0; tries < 100 && number < 0; ++tries) {
        const int candidate = 100 + int(QRandomGenerator::global()->bounded(900));
        if (!QFileInfo::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(candidate))
            && !QFileInfo::exists(QStringLiteral("/tmp/.X%1-lock").arg(candidate)))
            number = candidate;
    }
    QVERIFY(number > 0);
    QVERIFY(!app::display::x11Answers(":" + QByteArray::number(number)));
    QVERIFY(!app::display::x11Answers(":" + QByteArray::number(number) + ".0"));
}

// An ssh forward whose far end is gone: it takes the connection, then closes it without a
// word of X.
void TestDisplayCheck::x11ForwardWhoseFarEndIsGone()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(listener >= 0);
    auto closeListener = qScopeGuard([&] { ::close(listener); });
    int number = -1;
    for (int tries = 0; tries < 100 && number < 0; ++tries) {
        const int candidate = 100 + int(QRandomGenerator::global()->bounded(900));
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(6000 + candidate));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0)
            number = candidate;
    }
    QVERIFY(number > 0);
    QVERIFY(::listen(listener, 1) == 0);
    std::thread forward([listener] {
        const int connection = ::accept(listener, nullptr, nullptr);
        if (connection >= 0)
            ::close(connection);
    });
    const bool answered = app::display::x11Answers("127.0.0.1:" + QByteArray::number(number));
    forward.join();
    QVERIFY(!answered);
}

QTEST_GUILESS_MAIN(TestDisplayCheck)
#include "tst_displaycheck.moc"

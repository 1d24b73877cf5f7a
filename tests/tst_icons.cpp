#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

// The installed icons as a desktop shows them: the SVG drawn by a real SVG renderer
// (librsvg's rsvg-convert) at each installed size must be the PNG of that size, give or take
// the smoothing of edges. Where the two drawings part (a figure spilling over its frame, an
// outline half a pixel off), some pixels differ by most of their value. Chromium, where it
// is installed, draws it on a web page too.
class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void svgDrawnByARendererIsThePngOfThatSize_data();
    void svgDrawnByARendererIsThePngOfThatSize();
    void svgDrawnByChromiumIsThePngOfThatSize_data();
    void svgDrawnByChromiumIsThePngOfThatSize();
};

namespace {

// Whether Chromium's sandbox can start: not as root, and only where a process may make user
// namespaces (not in a chroot, nor in some containers). Asked of a child, which makes them.
bool browserSandboxUsable()
{
    if (::geteuid() == 0)
        return false;
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(::unshare(CLONE_NEWUSER | CLONE_NEWPID | CLONE_NEWNET) == 0 ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status)
        && WEXITSTATUS(status) == 0;
}

const QString IconFolder = QStringLiteral(VELLOMAR_ICON_DIR);

// Differences of one pixel's four premultiplied channels.
int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

// Fails where the drawings part: any pixel far from the PNG's, or a mean difference that is
// more than smoothing.
void compareImages(const QImage &svg, const QImage &png, int size)
{
    qint64 total = 0;
    int apart = 0;
    QPoint firstApart;
    int largest = 0;
    for (int y = 0; y < size; ++y) {
        const auto *s = reinterpret_cast<const QRgb *>(svg.constScanLine(y));
        const auto *p = reinterpret_cast<const QRgb *>(png.constScanLine(y));
        for (int x = 0; x < size; ++x) {
            const int difference = largestChannelDifference(s[x], p[x]);
            largest = std::max(largest, difference);
            total += std::abs(qRed(s[x]) - qRed(p[x])) + std::abs(qGreen(s[x]) - qGreen(p[x]))
                + std::abs(qBlue(s[x]) - qBlue(p[x])) + std::abs(qAlpha(s[x]) - qAlpha(p[x]));
            // Smoothing alone moves an edge pixel by a fraction of its value.
            if (difference > 96 && apart++ == 0)
                firstApart = QPoint(x, y);
        }
    }
    const double mean = double(total) / (4.0 * size * size);
    qInfo("%dx%d: mean difference %.3f, largest %d, pixels apart %d", size, size, mean, largest,
          apart);
    QVERIFY2(apart == 0,
             qPrintable(QStringLiteral("%1 pixels differ by more than 96, the first at %2, %3")
                            .arg(apart)
                            .arg(firstApart.x())
                            .arg(firstApart.y())));
    QVERIFY2(mean < 2.0, qPrintable(QStringLiteral("mean difference %1 of 255").arg(mean)));
}

void compareWithPng(const QImage &svg, int size)
{
    const QImage png = QImage(IconFolder + QStringLiteral("/%1x%1/kvx-vellomar.png").arg(size))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(png.size(), QSize(size, size));
    QCOMPARE(svg.size(), QSize(size, size));
    compareImages(svg, png, size);
}

} // namespace

void TestIcons::svgDrawnByARendererIsThePngOfThatSize_data()
{
    QTest::addColumn<int>("size");
    for (const int size : {48, 64, 128, 256})
        QTest::addRow("%dx%d", size, size) << size;
}

void TestIcons::svgDrawnByARendererIsThePngOfThatSize()
{
    QFETCH(int, size);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString rendered = scratch.filePath(QStringLiteral("rendered.png"));
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("-w"), QString::number(size), QStringLiteral("-h"),
                QString::number(size), QStringLiteral("-o"), rendered,
                IconFolder + QStringLiteral("/scalable/kvx-vellomar.svg")});
    if (!rsvg.waitForStarted()) {
        if (qEnvironmentVariableIntValue("VELLOMAR_REQUIRE_DESKTOP") == 1)
            QFAIL("rsvg-convert is missing (package librsvg2-bin)");
        QSKIP("needs rsvg-convert (package librsvg2-bin)");
    }
    QVERIFY(rsvg.waitForFinished());
    QCOMPARE(rsvg.exitStatus(), QProcess::NormalExit);
    QVERIFY2(rsvg.exitCode() == 0, rsvg.readAllStandardError().constData());

    const QImage svg = QImage(rendered).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    compareWithPng(svg, size);
}

void TestIcons::svgDrawnByChromiumIsThePngOfThatSize_data()
{
    svgDrawnByARendererIsThePngOfThatSize_data();
}

// The same for a browser, where the SVG is shown on a web page: Chromium, when it is there
// (it is not among the packages the tests need).
void TestIcons::svgDrawnByChromiumIsThePngOfThatSize()
{
    QFETCH(int, size);
    QTemporaryDir scratch;
    QVERIFY(scratch.isValid());
    const QString page = scratch.filePath(QStringLiteral("icon.html"));
    QFile html(page);
    QVERIFY(html.open(QIODevice::WriteOnly));
    html.write(QStringLiteral("<!DOCTYPE html><html><body style=\"margin:0;background:#fff\">"
                              "<img src=\"file://%1/scalable/kvx-vellomar.svg\" "
                              "style=\"display:block;width:%2px;height:%2px\"></body></html>")
                   .arg(IconFolder)
                   .arg(size)
                   .toUtf8());
    html.close();
    const QString shot = scratch.filePath(QStringLiteral("shot.png"));
    QStringList arguments {
        QStringLiteral("--headless"), QStringLiteral("--disable-gpu"),
        QStringLiteral("--no-first-run"), QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
        QStringLiteral("--hide-scrollbars"), QStringLiteral("--force-device-scale-factor=1"),
        // A window of the icon's size shows only a strip of it.
        QStringLiteral("--window-size=600,600"),
        QStringLiteral("--user-data-dir=") + scratch.filePath(QStringLiteral("profile")),
        QStringLiteral("--screenshot=") + shot, QStringLiteral("file://") + page};
    // The page shows only the icon this test drew.
    if (!browserSandboxUsable())
        arguments.prepend(QStringLiteral("--no-sandbox"));
    QProcess chromium;
    chromium.start(QStringLiteral("chromium"), arguments);
    if (!chromium.waitForStarted())
        QSKIP("needs chromium");
    QVERIFY(chromium.waitForFinished(120000));
    QVERIFY2(chromium.exitStatus() == QProcess::NormalExit && chromium.exitCode() == 0,
             chromium.readAllStandardError().constData());

    // The page is white: the PNG is compared as it shows on white.
    const QImage page1 = QImage(shot).copy(0, 0, size, size);
    QImage onWhite(size, size, QImage::Format_ARGB32_Premultiplied);
    onWhite.fill(Qt::white);
    QPainter painter(&onWhite);
    painter.drawImage(0, 0,
                      QImage(IconFolder + QStringLiteral("/%1x%1/kvx-vellomar.png").arg(size)));
    painter.end();
    compareImages(page1.convertToFormat(QImage::Format_ARGB32_Premultiplied), onWhite, size);
}

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"

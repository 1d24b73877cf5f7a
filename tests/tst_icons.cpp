#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdlib>

// The installed icons as a desktop shows them: the SVG drawn by a real SVG renderer
// (librsvg's rsvg-convert) at each installed size must be the PNG of that size, give or take
// the smoothing of edges. Where the two drawings part (a figure spilling over its frame, an
// outline half a pixel off), some pixels differ by most of their value.
class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void svgDrawnByARendererIsThePngOfThatSize_data();
    void svgDrawnByARendererIsThePngOfThatSize();
};

namespace {

const QString IconFolder = QStringLiteral(VELLOMAR_ICON_DIR);

// Differences of one pixel's four premultiplied channels.
int largestChannelDifference(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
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
    const QImage png = QImage(IconFolder + QStringLiteral("/%1x%1/kvx-vellomar.png").arg(size))
                           .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QCOMPARE(png.size(), QSize(size, size));
    QCOMPARE(svg.size(), QSize(size, size));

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
    QVERIFY2(mean < 1.0, qPrintable(QStringLiteral("mean difference %1 of 255").arg(mean)));
}

QTEST_GUILESS_MAIN(TestIcons)
#include "tst_icons.moc"

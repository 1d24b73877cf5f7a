#include "FormDriver.h"
#include "app/Layout.h"

#include <QScreen>
#include <QTest>

// Where the window goes on the screen: centred, and never with its title bar above or left of
// the screen's available area, where it could not be reached to move the window.
class TestPlacement : public QObject
{
    Q_OBJECT

private slots:
    void framePlace_data();
    void framePlace();
    void windowTitleBarIsOnTheScreen();
};

void TestPlacement::framePlace_data()
{
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QPoint>("place");
    QTest::newRow("fits: centred") << QSize(400, 300) << QRect(0, 0, 1000, 800) << QPoint(300, 250);
    QTest::newRow("fits, beside a panel on the left")
        << QSize(400, 300) << QRect(100, 0, 900, 800) << QPoint(350, 250);
    QTest::newRow("just fits") << QSize(640, 480) << QRect(0, 0, 640, 480) << QPoint(0, 0);
    // 790 x 602 on 640 x 480 at twice the pixels: centred it would be at (-75, -61).
    QTest::newRow("wider and taller than the screen")
        << QSize(790, 602) << QRect(0, 0, 640, 480) << QPoint(0, 0);
    QTest::newRow("taller only: centred across")
        << QSize(400, 602) << QRect(0, 0, 640, 480) << QPoint(120, 0);
    QTest::newRow("wider only: centred down")
        << QSize(790, 300) << QRect(0, 0, 640, 480) << QPoint(0, 90);
    QTest::newRow("larger than an area below a top panel, on a second screen")
        << QSize(790, 602) << QRect(1920, 32, 640, 448) << QPoint(1920, 32);
}

void TestPlacement::framePlace()
{
    QFETCH(QSize, frame);
    QFETCH(QRect, available);
    QFETCH(QPoint, place);
    QCOMPARE(app::layout::framePlace(frame, available), place);
}

// The real window on the screen it is given (ctest runs this on a 640 x 480 screen at twice
// the pixels too, where it is larger than the screen).
void TestPlacement::windowTitleBarIsOnTheScreen()
{
    FormDriver driver;
    driver.start();
    const QRect available = driver.form->screen()->availableGeometry();
    const QRect frame = driver.form->frameGeometry();
    const QString where = QStringLiteral("frame %1,%2 %3x%4 on %5,%6 %7x%8")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(available.x())
                              .arg(available.y())
                              .arg(available.width())
                              .arg(available.height());
    QVERIFY2(frame.left() >= available.left() && frame.top() >= available.top(), qPrintable(where));
    if (frame.width() <= available.width() && frame.height() <= available.height()) {
        const QPoint offset = frame.center() - available.center();
        QVERIFY2(offset.manhattanLength() <= 2, qPrintable(where));
    }
}

QTEST_MAIN(TestPlacement)
#include "tst_placement.moc"

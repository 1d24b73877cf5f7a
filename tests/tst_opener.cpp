/*
 * Runs desktop::QtHost against a shell script named xdg-open and checks which message boxes
 * follow. Before each test PATH is cut down to a fresh temporary folder; the test puts the script
 * there, calls openUrl and spins the event loop until openersWatched() is 0. The script leaves its
 * pid and its argument in that folder as files, and cleanup() uses the pid to kill what still
 * runs. Boxes are caught by an application-wide event filter, so none waits for a user.
 */
#include "desktop/QtHost.h"
#include "gallery/Preview.h"
#include "shared/FileNames.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <csignal>

// The real desktop's opener: a stand-in xdg-open on PATH that succeeds, fails, never ends or
// is not there at all.
class TestOpener : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void addressReachesTheOpenerExactly();
    void failedOpenerIsTold_data();
    void failedOpenerIsTold();
    void openerThatNeverEndsIsLeftRunning();
    void failureDuringATaskWaitsForItsEnd();

private:
    // An xdg-open that runs body (sh), first noting its pid and its argument.
    void standInOpener(const QByteArray &body);
    QStringList boxesWhile(const std::function<void()> &action);

    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_path;
    QWidget m_window;
    // A member, not a local, because one test looks at it while its action is still running.
    QStringList m_boxes; // the texts of the boxes shown, each closed as it came
};

namespace {
const shared::messages::Message NothingOpens {QStringLiteral("nothing took it"),
                                              QStringLiteral("Preview in Browser")};

// Closes each message box as it is shown, noting its text.
class BoxCloser : public QObject
{
public:
    explicit BoxCloser(QStringList &texts)
        : m_texts(texts)
    { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *box = qobject_cast<QMessageBox *>(watched);
            box && event->type() == QEvent::Show) {
            m_texts.append(box->text());
            // Queued, so the box finishes being shown before it is accepted. The show event itself
            // still reaches the box, as the filter returns false.
            QMetaObject::invokeMethod(box, &QMessageBox::accept, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QStringList &m_texts;
};
} // namespace

void TestOpener::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(m_dir->path())); // the system's own xdg-open kept out
    m_boxes.clear();
    m_window.show();
}

void TestOpener::cleanup()
{
    qputenv("PATH", m_path);
    // Read before the folder goes. The number must be complete: an empty file would give 0, and
    // kill(0) signals the test's own process group.
    QFile pid(m_dir->filePath("pid"));
    if (pid.open(QIODevice::ReadOnly))
        ::kill(pid.readAll().trimmed().toInt(), SIGKILL);
    m_dir.reset();
}

void TestOpener::standInOpener(const QByteArray &body)
{
    QFile opener(m_dir->filePath("xdg-open"));
    QVERIFY(opener.open(QIODevice::WriteOnly));
    const QByteArray dir = QFile::encodeName(m_dir->path());
    // The script inherits a PATH with only the temporary folder in it, so it sets one where mv,
    // sleep and chmod are found. The pid is written under another name and then renamed, so
    // whoever sees the file pid finds the whole number in it. printf '%s' leaves percent signs in
    // the address alone and adds no newline.
    opener.write("#!/bin/sh\nPATH=/usr/bin:/bin\necho $$ >'" + dir + "/pid.new'; mv '" + dir
                 + "/pid.new' '" + dir + "/pid'\nprintf '%s' \"$1\" >'" + dir + "/address'\n" + body
                 + "\n");
    opener.close();
    QVERIFY(opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner));
}

QStringList TestOpener::boxesWhile(const std::function<void()> &action)
{
    BoxCloser closer(m_boxes);
    qApp->installEventFilter(&closer);
    action();
    qApp->removeEventFilter(&closer);
    return m_boxes;
}

void TestOpener::addressReachesTheOpenerExactly()
{
    standInOpener("exit 0");
    desktop::QtHost host(desktop::steadyMilliseconds, 1000);
    host.setWindow(&m_window);
    // The lone byte E9 is no UTF-8; it has to arrive as %E9, neither replaced nor turned into the
    // two bytes of its UTF-8 form.
    const QString address
        = gallery::folderUrl(shared::decodeFileName("/a b/caf\xe9/#1/")) + "page1.html";
    const QStringList boxes = boxesWhile([&] {
        host.openUrl(address, NothingOpens);
        QTRY_COMPARE_WITH_TIMEOUT(host.openersWatched(), 0, 20000);
    });
    QCOMPARE(boxes, QStringList());
    QFile got(m_dir->filePath("address"));
    QVERIFY(got.open(QIODevice::ReadOnly));
    QCOMPARE(got.readAll(), QByteArray("file:///a%20b/caf%E9/%231/page1.html"));
}

void TestOpener::failedOpenerIsTold_data()
{
    QTest::addColumn<QByteArray>("opener"); // empty: none on the PATH
    QTest::newRow("no method available")
        << QByteArray("echo 'xdg-open: no method available for opening' >&2; exit 3");
    QTest::newRow("killed") << QByteArray("kill -9 $$");
    QTest::newRow("not executable") << QByteArray("chmod -x \"$0\"; exit 0"); // the next time
    QTest::newRow("no opener") << QByteArray();
}

void TestOpener::failedOpenerIsTold()
{
    QFETCH(QByteArray, opener);
    if (!opener.isEmpty())
        standInOpener(opener);
    desktop::QtHost host(desktop::steadyMilliseconds, 1000);
    host.setWindow(&m_window);
    // The first run removes the script's own execute bit and succeeds, so only the second call
    // fails: two calls, one box.
    const int times = QByteArray(QTest::currentDataTag()) == "not executable" ? 2 : 1;
    const QStringList boxes = boxesWhile([&] {
        for (int time = 0; time < times; ++time) {
            host.openUrl(QStringLiteral("file:///tmp/page1.html"), NothingOpens);
            QTRY_COMPARE_WITH_TIMEOUT(host.openersWatched(), 0, 20000);
        }
    });
    QCOMPARE(boxes, QStringList {NothingOpens.text});
}

void TestOpener::openerThatNeverEndsIsLeftRunning()
{
    // exec keeps the pid, so the number the shell wrote is that of the sleep.
    standInOpener("exec sleep 1000");
    qint64 pid = 0;
    {
        desktop::QtHost host(desktop::steadyMilliseconds, 1000, 50);
        host.setWindow(&m_window);
        const QStringList boxes = boxesWhile([&] {
            host.openUrl(QStringLiteral("file:///tmp/page1.html"), NothingOpens);
            // Without this wait the watch could be over before the script has written its pid.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(m_dir->filePath("pid")), 20000);
            QTRY_COMPARE_WITH_TIMEOUT(host.openersWatched(), 0, 20000);
        });
        QCOMPARE(boxes, QStringList());
        QFile file(m_dir->filePath("pid"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        pid = file.readAll().trimmed().toLongLong();
    }
    // The browser it became outlives the desktop, as it outlives the program.
    QVERIFY(pid > 0);
    // Signal 0 is not delivered; the call only reports whether the process exists. cleanup() ends
    // it afterwards.
    QCOMPARE(::kill(pid_t(pid), 0), 0);
}

void TestOpener::failureDuringATaskWaitsForItsEnd()
{
    standInOpener("exit 4");
    desktop::QtHost host(desktop::steadyMilliseconds, 0);
    host.setWindow(&m_window);
    const QStringList boxes = boxesWhile([&] {
        host.openUrl(QStringLiteral("file:///tmp/page1.html"), NothingOpens);
        host.beginProgress(10);
        QTRY_COMPARE_WITH_TIMEOUT(host.openersWatched(), 0, 20000);
        QCOMPARE(m_boxes, QStringList());
        host.progress(host::ProgressStage::Writing, 1, 10);
        QCOMPARE(m_boxes, QStringList());
        // The filter comes off right after this call, so the held-back box has to appear within
        // it.
        host.endProgress();
    });
    QCOMPARE(boxes, QStringList {NothingOpens.text});
}

QTEST_MAIN(TestOpener)
#include "tst_opener.moc"

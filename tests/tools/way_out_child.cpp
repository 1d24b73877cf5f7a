// The whole program, as main() runs it (app::Program: the real desktop, disk and window),
// walked through by typed keys and clicks and then ended the way a person ends it. Started by
// tst_program from a copy in a folder of its own, so that its galleries go there.
//
//   way_out_child STEP...
//
//   open=PATH  Ctrl+O, PATH typed into the real file dialog, Return
//   generate   a click on Generate
//   preview    Alt+F, then P
//   ctrl+q     Ctrl+Q
//   close      the window closed as the window manager closes it
//
// Every message box, one at start-up too, is answered with Return (its default button) and
// its title printed on stdout, as "box TITLE"; "dialog" when the file dialog is shown. The
// status is the program's own, after everything it made was destroyed.

#include "ProgramWindow.h"
#include "app/Program.h"

#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

[[noreturn]] void giveUp(const char *why)
{
    std::fprintf(stderr, "way_out_child: %s\n", why);
    std::fflush(stdout);
    std::_Exit(3);
}

// The key goes where the keyboard is: an open popup (a menu, a completion list) first.
QWidget *keyboardTarget(QWidget *fallback)
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup;
    if (QWidget *focus = QApplication::focusWidget())
        return focus;
    return fallback;
}

class Journey : public QObject
{
public:
    explicit Journey(QStringList steps)
        : QObject(qApp)
        , m_steps(std::move(steps))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || !widget->isWindow())
            return false;
        if (event->type() == QEvent::Show) {
            // Given the keyboard, as a window manager gives it to a new window (offscreen
            // does not).
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QFileDialog *>(widget))
                QMetaObject::invokeMethod(widget, &QWidget::activateWindow, Qt::QueuedConnection);
        } else if (event->type() == QEvent::Hide) {
            m_answered.remove(widget); // a box made later may have its address
            // The keyboard back to the window, as a window manager gives it back.
            QMetaObject::invokeMethod(
                this,
                [] {
                    app::Form1 *window = programWindow();
                    const QWidget *active = QApplication::activeWindow();
                    if (window && window->isVisible() && (!active || !active->isVisible()))
                        window->activateWindow();
                },
                Qt::QueuedConnection);
        } else if (event->type() == QEvent::WindowActivate) {
            // Answered once it has the keyboard, as a person waits for it to.
            QPointer<QWidget> shown(widget);
            if (qobject_cast<QMessageBox *>(widget) || qobject_cast<QFileDialog *>(widget))
                QMetaObject::invokeMethod(
                    this, [this, shown] { answer(shown); }, Qt::QueuedConnection);
            else if (qobject_cast<app::Form1 *>(widget))
                QMetaObject::invokeMethod(
                    this, [this] { walk(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    // Once for each box or dialog, when it first has the keyboard: the key goes where the
    // keyboard is, inside it.
    void answer(const QPointer<QWidget> &shown)
    {
        QWidget *window = shown.data();
        if (!window || !window->isVisible() || m_answered.contains(window))
            return;
        m_answered.insert(window);
        QWidget *focus = keyboardTarget(window);
        if (!focus || (focus != window && !window->isAncestorOf(focus)))
            giveUp("a box or dialog does not have the keyboard");
        if (auto *dialog = qobject_cast<QFileDialog *>(window)) {
            std::printf("dialog\n");
            std::fflush(stdout);
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name || !name->hasFocus())
                giveUp("the file dialog's name field does not have the keyboard");
            QTest::keyClicks(name, std::exchange(m_path, QString()));
            // To the field, as the completion list hands on a key that picks none of its
            // entries.
            QTest::keyClick(name, Qt::Key_Return);
        } else {
            std::printf("box %s\n", qPrintable(window->windowTitle()));
            std::fflush(stdout);
            QTest::keyClick(focus, Qt::Key_Return);
        }
    }

    // The next step, once the window has the keyboard again (while a box of the start-up is
    // up, it has not), and the one after it when that is done.
    void walk()
    {
        app::Form1 *window = programWindow();
        if (m_walking || m_steps.isEmpty() || !window || QApplication::activeModalWidget()
            || QApplication::activeWindow() != window)
            return;
        m_walking = true;
        const QString step = m_steps.takeFirst();
        if (step.startsWith(QLatin1String("open="))) {
            m_path = step.mid(5);
            QTest::keyClick(keyboardTarget(window), Qt::Key_O, Qt::ControlModifier);
        } else if (step == QLatin1String("generate")) {
            auto *generate = window->findChild<QPushButton *>(QStringLiteral("Command1"));
            if (!generate || !generate->isVisible())
                giveUp("Generate is not shown");
            QTest::mouseClick(generate, Qt::LeftButton);
        } else if (step == QLatin1String("preview")) {
            QTest::keyClick(keyboardTarget(window), Qt::Key_F, Qt::AltModifier);
            QWidget *menu = QApplication::activePopupWidget();
            if (!menu)
                giveUp("Alt+F opened no menu");
            QTest::keyClick(menu, Qt::Key_P);
        } else if (step == QLatin1String("ctrl+q")) {
            QTest::keyClick(keyboardTarget(window), Qt::Key_Q, Qt::ControlModifier);
        } else if (step == QLatin1String("close")) {
            window->windowHandle()->close();
        } else {
            giveUp("unknown step");
        }
        m_walking = false;
        if (!m_steps.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { walk(); }, Qt::QueuedConnection);
    }

    QStringList m_steps;
    QSet<QObject *> m_answered;
    QString m_path;
    bool m_walking = false;
};

// Made with the application, so that a box shown while the program starts is answered too.
void startJourney()
{
    new Journey(QCoreApplication::arguments().mid(1));
}
Q_COREAPP_STARTUP_FUNCTION(startJourney)

} // namespace

int main(int argc, char *argv[])
{
    app::Program program(argc, argv);
    return program.run();
}

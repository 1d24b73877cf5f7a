#include "host/QtHost.h"

#include "host/FileNames.h"

#include "shared/Messages.h"
#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>

#include <QMessageBox>
#include <QProgressDialog>

#include <algorithm>
#include <limits>

namespace host {

QString toQtFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

QString toDisplayText(const QString &text)
{
    QString shown = displayFileName(text); // a name's undecodable bytes as \xHH
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return shown;
}

QtHost::QtHost() = default;
QtHost::~QtHost() = default;

void QtHost::setWindow(QWidget *window)
{
    m_window = window;
}

Answer QtHost::messageBox(const QString &text, const QString &title, Buttons buttons)
{
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText); // names from the disk are shown, never interpreted
    box.setText(toDisplayText(text));
    if (buttons == Buttons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    const int pressed = box.exec();
    if (buttons == Buttons::Ok)
        return Answer::Ok;
    return pressed == QMessageBox::Yes ? Answer::Yes : Answer::No;
}

QString QtHost::openFileDialog(const QString &title, const QString &filter,
                               const QString &startFolder)
{
    if (!m_dialog) {
        m_dialog = std::make_unique<QFileDialog>(m_window);
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // The name field's completion list is a window of its own, not a child of the
        // dialog. Enter typed while it is open reaches the field through the list, and the
        // field accepts the dialog and takes the key while it still holds the keyboard, so
        // the list is never told to close: it would stay on screen, catching the next click.
        QFileDialog *dialog = m_dialog.get();
        QObject::connect(dialog, &QDialog::finished, dialog, [dialog] {
            for (const QCompleter *completer : dialog->findChildren<QCompleter *>()) {
                if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
                    list->hide();
            }
        });
    }
    m_dialog->setWindowTitle(title);
    m_dialog->setNameFilter(toQtFilter(filter));
    m_dialog->setDirectory(startFolder);
    if (m_dialog->exec() != QDialog::Accepted)
        return {};
    return m_dialog->selectedFiles().value(0);
}

namespace {
int progressSteps(qint64 count)
{
    return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}
} // namespace

void QtHost::beginProgress(qint64 total)
{
    // Window-modal: while it is up the window takes no input, so no handler of it can run
    // inside the task; the dialog itself repaints and takes its Cancel click.
    m_progress = std::make_unique<QProgressDialog>(m_window);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    m_progress->setMinimumDuration(m_progressDelay);
    m_progress->setRange(0, progressSteps(total));
    m_progress->setLabelText(messages::writingPage(std::min<qint64>(1, total), total));
    m_progress->setValue(0);
}

bool QtHost::progress(qint64 done, qint64 total)
{
    if (!m_progress)
        return true;
    m_progress->setLabelText(messages::writingPage(std::min(done + 1, total), total));
    m_progress->setValue(progressSteps(done)); // repaints and takes Cancel once shown
    return !m_progress->wasCanceled();
}

void QtHost::endProgress()
{
    m_progress.reset();
}

void QtHost::setProgressDelay(int milliseconds)
{
    m_progressDelay = milliseconds;
}

} // namespace host

#include "desktop/QtHost.h"

#include "desktop/Opener.h"
#include "shared/FileNames.h"
#include "shared/Messages.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCompleter>
#include <QCoreApplication>
#include <QFile>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <limits>
#include <utility>

#include <unistd.h>

namespace desktop {

QString toQtFilter(const QString &filter)
{
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    return filter.left(bar) + QStringLiteral(" (")
        + filter.mid(bar + 1).replace(QLatin1Char(';'), QLatin1Char(' ')) + QLatin1Char(')');
}

QString toDisplayText(const QString &text)
{
    return shared::displayFileName(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// One opener's status pipe, read on the window's thread when it ends; dropped at the limit.
struct QtHost::OpenerWatch
{
    OpenerWatch(int pipe, shared::messages::Message message)
        : statusPipe(pipe)
        , notifier(pipe, QSocketNotifier::Read)
        , ifNothingOpens(std::move(message))
    {
        limit.setSingleShot(true);
    }
    ~OpenerWatch()
    {
        notifier.setEnabled(false);
        ::close(statusPipe);
    }
    int statusPipe;
    QSocketNotifier notifier;
    QTimer limit;
    shared::messages::Message ifNothingOpens;
};

QtHost::QtHost(std::function<qint64()> clock, qint64 progressDelay, int openerLimit)
    : m_clock(std::move(clock))
    , m_progressDelay(progressDelay)
    , m_openerLimit(openerLimit)
{ }
QtHost::~QtHost()
{
    // Without a window, or once it is gone, the dialogs are nobody else's.
    delete m_progress.data();
    delete m_dialog.data();
}

host::Answer QtHost::messageBox(const QString &text, const QString &title, host::Buttons buttons)
{
    QMessageBox box(m_window);
    box.setIcon(QMessageBox::NoIcon);
    box.setWindowTitle(title);
    box.setTextFormat(Qt::PlainText); // names from the disk are shown, never interpreted
    box.setText(toDisplayText(text));
    const bool yesNo = buttons == host::Buttons::YesNo;
    box.setStandardButtons(yesNo ? QMessageBox::Yes | QMessageBox::No
                                 : QMessageBox::StandardButtons(QMessageBox::Ok));
    QPushButton *openFolder = nullptr, *preview = nullptr;
    if (buttons == host::Buttons::GalleryCreated) {
        openFolder = box.addButton(QStringLiteral("&Open Folder"), QMessageBox::ActionRole);
        openFolder->setObjectName(QStringLiteral("openFolder"));
        preview = box.addButton(QStringLiteral("&Preview in Browser"), QMessageBox::ActionRole);
        preview->setObjectName(QStringLiteral("preview"));
    }
    // O and P press the added buttons; Return still closes the box, else they take the default.
    box.setDefaultButton(yesNo ? QMessageBox::Yes : QMessageBox::Ok);
    box.setEscapeButton(yesNo ? QMessageBox::No : QMessageBox::Ok);
    const int pressed = box.exec();
    if (openFolder && box.clickedButton() == openFolder)
        return host::Answer::OpenFolder;
    if (preview && box.clickedButton() == preview)
        return host::Answer::Preview;
    if (!yesNo)
        return host::Answer::Ok;
    return pressed == QMessageBox::Yes ? host::Answer::Yes : host::Answer::No;
}

void QtHost::openUrl(const QString &address, const shared::messages::Message &ifNothingOpens)
{
    // The opener itself, not QDesktopServices: that reports success once a process started,
    // though xdg-open may then find nothing to hand the address to.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    const QUrl url = QUrl::fromEncoded(address.toLatin1(), QUrl::StrictMode);
    const StartedOpener started = opener.isEmpty() || !url.isValid()
        ? StartedOpener {}
        : startOpener(QFile::encodeName(opener), url.toEncoded());
    if (!started.started()) {
        tellWhenIdle(ifNothingOpens);
        return;
    }
    auto watch = std::make_unique<OpenerWatch>(started.statusPipe, ifNothingOpens);
    OpenerWatch *watched = watch.get();
    QObject::connect(&watch->notifier, &QSocketNotifier::activated, &watch->notifier,
                     [=, this] { openerEnded(watched, openerSucceeded(watched->statusPipe)); });
    QObject::connect(&watch->limit, &QTimer::timeout, &watch->limit,
                     [=, this] { openerEnded(watched, true); });
    watch->limit.start(m_openerLimit);
    m_openers.push_back(std::move(watch));
}

void QtHost::openerEnded(OpenerWatch *watch, bool succeeded)
{
    const auto found = std::find_if(m_openers.begin(), m_openers.end(),
                                    [watch](const auto &held) { return held.get() == watch; });
    if (found == m_openers.end())
        return;
    const shared::messages::Message message = watch->ifNothingOpens;
    m_openers.erase(found); // before the box: its event loop may bring the next one
    if (!succeeded)
        tellWhenIdle(message);
}

void QtHost::tellWhenIdle(const shared::messages::Message &message)
{
    // Never inside a task, whose progress window takes events: no box between its steps.
    if (m_progress)
        m_toldAfterTask.push_back(message);
    else
        tell(message);
}

QString QtHost::openFileDialog(const QString &title, const QString &filter,
                               const QString &startFolder)
{
    if (!m_dialog) {
        m_dialog = new QFileDialog(m_window);
        m_dialog->setFileMode(QFileDialog::ExistingFile);
        m_dialog->setAcceptMode(QFileDialog::AcceptOpen);
        // Enter in the name field's completion list accepts the dialog, and the list, a window
        // of its own never told to close, would stay on screen catching the next click.
        QObject::connect(m_dialog, &QDialog::finished, m_dialog, [dialog = m_dialog.data()] {
            for (const QCompleter *completer : dialog->findChildren<QCompleter *>()) {
                if (QAbstractItemView *list = completer->popup(); list && list->isVisible())
                    list->hide();
            }
        });
    }
    QFileDialog *dialog = m_dialog.data();
    dialog->setWindowTitle(title);
    dialog->setNameFilter(toQtFilter(filter));
    dialog->setDirectory(startFolder);
    // The window may be closed, and the dialog with it, while the dialog is up.
    if (dialog->exec() != QDialog::Accepted || !m_dialog)
        return {};
    return dialog->selectedFiles().value(0);
}

namespace {
int progressSteps(qint64 count)
{
    return int(std::clamp<qint64>(count, 0, std::numeric_limits<int>::max()));
}

// A progress window whose Cancel (button, Escape, close button) goes once nothing may stop it.
class TaskProgressDialog final : public QProgressDialog
{
public:
    using QProgressDialog::QProgressDialog;

    // The new value painted at once, without taking any event: setValue() of a modal
    // dialog runs the event loop, where a lost display ends the program.
    void showQuietly(int value)
    {
        findChild<QProgressBar *>()->setValue(value);
        if (isVisible())
            repaint();
    }

    void forbidCancel()
    {
        m_cancelForbidden = true;
        if (auto *button = findChild<QPushButton *>())
            button->setEnabled(false);
        for (QShortcut *escape : findChildren<QShortcut *>()) // the dialog's own Escape key
            escape->setEnabled(false);
    }

protected:
    void reject() override
    {
        if (!m_cancelForbidden)
            cancel(); // Escape stops the task, as the button does
    }
    void closeEvent(QCloseEvent *event) override
    {
        if (m_cancelForbidden)
            event->ignore();
        else
            QProgressDialog::closeEvent(event);
    }

private:
    bool m_cancelForbidden = false;
};
} // namespace

void QtHost::beginProgress(qint64 total)
{
    // Window-modal: no handler of the window runs inside the task; the dialog takes Cancel.
    delete m_progress.data();
    m_progress = new TaskProgressDialog(m_window);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setAutoReset(false);
    m_progress->setAutoClose(false);
    // Shown here once the whole task, not one stage of it, has run long enough.
    m_progress->setMinimumDuration(std::numeric_limits<int>::max());
    m_progress->setRange(0, progressSteps(total));
    m_progress->setLabelText(shared::messages::writingPage(std::min<qint64>(1, total), total));
    m_progress->setValue(0);
    m_progressStart = m_clock();
}

bool QtHost::progress(host::ProgressStage stage, qint64 done, qint64 total)
{
    if (!m_progress)
        return true;
    auto *dialog = static_cast<TaskProgressDialog *>(m_progress.data());
    switch (stage) {
    case host::ProgressStage::Writing:
        dialog->setLabelText(shared::messages::writingPage(std::min(done + 1, total), total));
        break;
    case host::ProgressStage::Saving:
        dialog->setLabelText(shared::messages::savingToDisk(done, total));
        break;
    case host::ProgressStage::Replacing:
        dialog->forbidCancel();
        dialog->setLabelText(
            toDisplayText(shared::messages::puttingPageInPlace(std::min(done + 1, total), total)));
        break;
    }
    dialog->setRange(0, progressSteps(total));
    // Between the first and last rename a lost display must not stop the commit: paint only.
    const bool quiet = stage == host::ProgressStage::Replacing && done > 0 && done < total;
    if (quiet)
        dialog->showQuietly(progressSteps(done));
    else
        dialog->setValue(progressSteps(done));
    if (!dialog->isVisible() && !dialog->wasCanceled()
        && m_clock() - m_progressStart >= m_progressDelay)
        dialog->show();
    if (dialog->isVisible() && !quiet)
        QCoreApplication::processEvents(); // repaints and takes Cancel
    return stage == host::ProgressStage::Replacing || !dialog->wasCanceled();
}

void QtHost::endProgress()
{
    delete m_progress.data();
    for (const shared::messages::Message &message : std::exchange(m_toldAfterTask, {}))
        tell(message);
}

} // namespace desktop

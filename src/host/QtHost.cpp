#include "host/QtHost.h"

#include "host/FileNames.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFileDialog>
#include <QMessageBox>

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

} // namespace host

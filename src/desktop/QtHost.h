#pragma once

#include "host/Desktop.h"

#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>

namespace desktop {

// "Description|*.a;*.b" as Qt writes it: "Description (*.a *.b)".
QString toQtFilter(const QString &filter);
// Message text as a label shows it: CR LF line breaks become plain line breaks, and bytes of
// a name that are not UTF-8 show as \xHH.
QString toDisplayText(const QString &text);

// The milliseconds of the system's steady clock.
qint64 steadyMilliseconds();

// The real desktop: Qt Widgets dialogs, the user's browser and file manager.
class QtHost final : public host::Desktop
{
public:
    // clock tells how long a task has run, in milliseconds; its progress is shown once it has
    // run progressDelay.
    QtHost(std::function<qint64()> clock, qint64 progressDelay);
    ~QtHost() override;

    // The window the dialogs belong to.
    void setWindow(QWidget *window);

    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override;
    QString openFileDialog(const QString &title, const QString &filter,
                           const QString &startFolder) override;
    bool openUrl(const QString &address) override;
    [[nodiscard]] QString applicationDirectory() const override;
    void beginProgress(qint64 total) override;
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override;
    void endProgress() override;

private:
    QPointer<QWidget> m_window;
    // Children of the window, which deletes them when it goes first; held here only while
    // they are alive.
    QPointer<QProgressDialog> m_progress;
    std::function<qint64()> m_clock;
    qint64 m_progressDelay;
    qint64 m_progressStart = 0;
    QPointer<QFileDialog> m_dialog; // one dialog for the window's whole life
};

} // namespace desktop

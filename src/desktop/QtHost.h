#pragma once

#include "host/Disk.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QFileDialog;
class QProgressDialog;
class QWidget;

namespace desktop {

// "Description|*.a;*.b" as Qt writes it: "Description (*.a *.b)".
QString toQtFilter(const QString &filter);
// Message text as a label shows it: CR LF line breaks become plain line breaks, and bytes of
// a name that are not UTF-8 show as \xHH.
QString toDisplayText(const QString &text);

// The host on a real desktop: Qt Widgets dialogs over the real disk.
class QtHost final : public host::DiskHost
{
public:
    QtHost();
    ~QtHost() override;

    // The window the dialogs belong to.
    void setWindow(QWidget *window);

    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override;
    QString openFileDialog(const QString &title, const QString &filter,
                           const QString &startFolder) override;
    bool openUrl(const QString &address) override;
    void beginProgress(qint64 total) override;
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override;
    void endProgress() override;

    // How long a task runs before its progress is shown; about a second unless a test asks.
    void setProgressDelay(int milliseconds);
    // The clock that tells how long a task has run, in milliseconds; a test may set its own.
    void setClock(std::function<qint64()> milliseconds);

private:
    QPointer<QWidget> m_window;
    std::unique_ptr<QProgressDialog> m_progress;
    int m_progressDelay = 1000;
    std::function<qint64()> m_clock;
    qint64 m_progressStart = 0;
    std::unique_ptr<QFileDialog> m_dialog; // one dialog for the window's whole life
};

} // namespace desktop

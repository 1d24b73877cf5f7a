#pragma once

#include "host/Desktop.h"

#include <QFileDialog>
#include <QPointer>
#include <QProgressDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace desktop {

// "Description|*.a;*.b" as Qt writes it: "Description (*.a *.b)".
QString toQtFilter(const QString &filter);
// Message text as a label shows it: CR LF as a plain line break, undecodable bytes as \xHH.
QString toDisplayText(const QString &text);

// The real clock, for a QtHost; the disk is timed by the same.
using host::steadyMilliseconds;

// The real desktop: Qt Widgets dialogs, the user's browser and file manager.
class QtHost final : public host::Desktop
{
public:
    // In clock's milliseconds: progress shows after progressDelay; an opener running past
    // openerLimit is taken to be the browser or file manager itself.
    QtHost(std::function<qint64()> clock, qint64 progressDelay, int openerLimit = 10000);
    ~QtHost() override;
    void setWindow(QWidget *window) { m_window = window; } // the dialogs' owner

    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override;
    QString openFileDialog(const QString &title, const QString &filter,
                           const QString &startFolder) override;
    void openUrl(const QString &address, const shared::messages::Message &ifNothingOpens) override;
    void beginProgress(qint64 total) override;
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override;
    void endProgress() override;
    [[nodiscard]] int openersWatched() const { return int(m_openers.size()); } // still waited for

private:
    struct OpenerWatch;
    void openerEnded(OpenerWatch *watch, bool succeeded);
    void tellWhenIdle(const shared::messages::Message &message);

    QPointer<QWidget> m_window;
    // Children of the window, which deletes them when it goes first.
    QPointer<QProgressDialog> m_progress;
    std::function<qint64()> m_clock;
    qint64 m_progressDelay;
    qint64 m_progressStart = 0;
    QPointer<QFileDialog> m_dialog; // one dialog for the window's whole life
    int m_openerLimit;
    std::vector<std::unique_ptr<OpenerWatch>> m_openers;
    // An opener's failure that came while a task ran, told once it has ended.
    std::vector<shared::messages::Message> m_toldAfterTask;
};

} // namespace desktop

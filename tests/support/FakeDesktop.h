#pragma once

#include "host/Desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

// The desktop for tests: dialogs answered from scripts, progress recorded, every address
// handed on kept.
class FakeDesktop : public host::Desktop
{
public:
    struct Shown
    {
        QString text;
        QString title;
        host::Buttons buttons;
    };
    struct DialogRequest
    {
        QString title;
        QString filter;
        QString startFolder;
    };

    host::Answer messageBox(const QString &text, const QString &title,
                            host::Buttons buttons) override;
    QString openFileDialog(const QString &title, const QString &filter,
                           const QString &startFolder) override;
    void openUrl(const QString &address, const shared::messages::Message &ifNothingOpens) override;
    // The program folder to hand to the code under test: appDir, else the real one.
    [[nodiscard]] QString programFolder() const;
    void beginProgress(qint64 total) override;
    bool progress(host::ProgressStage stage, qint64 done, qint64 total) override;
    void endProgress() override;

    QStringList titles() const;

    QString appDir; // the program's folder; the real one when empty
    QList<Shown> shown;
    QList<host::Answer> answers; // for Yes/No boxes, in order
    // For "Gallery Created" boxes, in order: OK, Open Folder or Preview; OK when none is left.
    QList<host::Answer> createdAnswers;
    QStringList opened; // every address handed to openUrl(), in order
    bool browserMissing = false; // openUrl() finds nothing to take the address, and says so
    int unansweredQuestions = 0; // Yes/No boxes shown with no answer left (answered No)
    QStringList fileDialogAnswers; // chosen paths in order; an empty text cancels
    QList<DialogRequest> dialogRequests;
    // Progress as the build reported it: the begin's total, then each page written, and
    // every step of every stage in the log.
    QList<qint64> progressSteps;
    QList<std::pair<host::ProgressStage, qint64>> progressLog;
    qint64 progressTotal = -1;
    bool progressOpen = false;
    qint64 cancelAtPage = -1; // the user presses Cancel once this page is written
    // Runs inside every progress step, before the answer; false presses Cancel.
    std::function<bool(host::ProgressStage stage, qint64 done, qint64 total)> whileProgress;
    // Runs inside every message box, before it is answered: lets a test look at the
    // window while the box is open.
    std::function<void(const Shown &)> whileShown;
};

// A user who says Yes to every question, reads nothing else and never sees progress; the
// program's folder is appDir.
class YesDesktop : public host::Desktop
{
public:
    host::Answer messageBox(const QString &, const QString &title, host::Buttons buttons) override
    {
        lastTitle = title;
        return buttons == host::Buttons::YesNo ? host::Answer::Yes : host::Answer::Ok;
    }
    QString openFileDialog(const QString &, const QString &, const QString &) override
    {
        return {};
    }
    void openUrl(const QString &, const shared::messages::Message &) override { } // unseen
    [[nodiscard]] QString programFolder() const { return appDir; }
    void beginProgress(qint64) override { }
    bool progress(host::ProgressStage, qint64, qint64) override { return true; }
    void endProgress() override { }

    QString appDir;
    QString lastTitle;
};

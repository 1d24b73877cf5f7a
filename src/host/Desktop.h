#pragma once

#include "host/Progress.h"
#include "shared/Messages.h"

#include <QString>

// What the program asks of the desktop it runs on: message boxes, the file dialog, the
// browser and file manager, a long task's progress. One Qt implementation (desktop::QtHost).
namespace host {

// GalleryCreated: OK (the default, also for Escape), "Open Folder" and "Preview in Browser".
enum class Buttons { Ok, YesNo, GalleryCreated };
enum class Answer { Ok, Yes, No, OpenFolder, Preview };

class Desktop
{
public:
    virtual ~Desktop() = default;

    // Modal, no icon. With YesNo, Yes is the default button.
    virtual Answer messageBox(const QString &text, const QString &title, Buttons buttons) = 0;
    // Shows the message in a modal box with an OK button.
    void tell(const shared::messages::Message &message)
    {
        messageBox(message.text, message.title, Buttons::Ok);
    }
    // Modal file-open dialog. filter is "Description|pattern;pattern". Returns the chosen
    // file's full path, or empty text when the user cancelled.
    virtual QString openFileDialog(const QString &title, const QString &filter,
                                   const QString &startFolder)
        = 0;
    // Hands a fully percent-encoded address (a file:// one for a page or a folder) to the
    // desktop, which shows it in the user's browser or file manager. When nothing takes it,
    // at once or once the desktop's opener has failed, the user is shown ifNothingOpens.
    virtual void openUrl(const QString &address, const shared::messages::Message &ifNothingOpens)
        = 0;

    // A long task's progress, window-modal: beginProgress, then progress after each step
    // of each stage (false once the user has cancelled; from Replacing on, Cancel is
    // disabled), then endProgress. Shown once the whole task has run about a second.
    virtual void beginProgress(qint64 total) = 0;
    virtual bool progress(ProgressStage stage, qint64 done, qint64 total) = 0;
    virtual void endProgress() = 0;
};

} // namespace host

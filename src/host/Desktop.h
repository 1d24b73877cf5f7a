#pragma once

#include "host/Progress.h"
#include "shared/Messages.h"

#include <QString>

// What the program asks of the desktop (desktop::QtHost): message boxes, the file dialog, the
// browser and file manager, a long task's progress.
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
    void tell(const shared::messages::Message &message)
    {
        messageBox(message.text, message.title, Buttons::Ok);
    }
    // Modal file-open dialog (filter "Description|pattern;pattern"); empty when cancelled.
    virtual QString openFileDialog(const QString &title, const QString &filter,
                                   const QString &startFolder)
        = 0;
    // Shows a percent-encoded address (file:// for a page or folder) in the browser or file
    // manager; the user is shown ifNothingOpens when nothing takes it, at once or later.
    virtual void openUrl(const QString &address, const shared::messages::Message &ifNothingOpens)
        = 0;

    // A long task's window-modal progress: progress after each step (false once cancelled;
    // from Replacing on Cancel is disabled). Shown once the task has run about a second.
    virtual void beginProgress(qint64 total) = 0;
    virtual bool progress(ProgressStage stage, qint64 done, qint64 total) = 0;
    virtual void endProgress() = 0;
};

} // namespace host

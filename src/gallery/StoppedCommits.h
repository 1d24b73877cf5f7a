#pragma once

#include "host/Progress.h"
#include "shared/Messages.h"

#include <QList>
#include <QString>

namespace host {
struct Host;
struct CommitRecovery;
class Desktop;
} // namespace host

namespace gallery {

// A stopped commit's renames in the progress window that a commit's renames use: begun when
// the recovery first tells how many pages it puts in place, ended when this ends. Nothing is
// shown when there is nothing to rename.
class RecoveryProgress
{
public:
    explicit RecoveryProgress(host::Desktop &desktop);
    ~RecoveryProgress();
    RecoveryProgress(const RecoveryProgress &) = delete;
    RecoveryProgress &operator=(const RecoveryProgress &) = delete;

    // For the recovery to tell its renames to; lives as long as this.
    [[nodiscard]] host::CommitSteps steps();

private:
    host::Desktop &m_desktop;
    bool m_begun = false;
};

// What to tell about a commit of the gallery galleryName, in galleryFolder (ending in the
// separator), that a staging or the start-up found stopped: an empty message when there was
// none, or when nothing was left to put in place.
shared::messages::Message recoveryMessage(const QString &galleryName, const QString &galleryFolder,
                                          const shared::Result<host::CommitRecovery> &result);

// At start-up: finishes every gallery beside the program whose replacement was stopped after
// it was committed, each with its renames' progress, and removes the hidden files of builds
// killed before their commit. One listing of the application folder and one of each folder
// in it. Returns what to tell, one message per gallery.
QList<shared::messages::Message> finishStoppedGalleries(host::Host host);

} // namespace gallery

#pragma once

#include "host/FileSystem.h"
#include "host/Progress.h"

#include <QList>
#include <QString>

#include <functional>

namespace host {
struct Host;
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

// What became of a commit of the gallery galleryName, in galleryFolder (ending in the
// separator), that a staging or the start-up found stopped.
struct RecoveryOutcome
{
    QString galleryName;
    QString galleryFolder;
    host::CommitRecovery recovery;
    // False when there was none, or when nothing was left to put in place.
    [[nodiscard]] bool toTell() const
    {
        return recovery.found && (!recovery.ok() || recovery.finished > 0);
    }
};

// Tells a recovery that a build's staging found, while the build goes on.
using RecoveryTold = std::function<void(const RecoveryOutcome &)>;

// At start-up: finishes every gallery in programFolder whose replacement was stopped after
// it was committed, each with its renames' progress, and removes the hidden files of builds
// killed before their commit. One listing of the application folder and one of each folder
// in it. Returns the recoveries to tell of, one per gallery.
QList<RecoveryOutcome> finishStoppedGalleries(const QString &programFolder, host::Host host);

} // namespace gallery

#pragma once

#include "host/Host.h"

#include <QList>
#include <QScopeGuard>
#include <QString>

#include <functional>
#include <utility>

namespace gallery {

// Runs recover with a stopped commit's renames in a progress window, begun at its first step.
template <typename Recover>
auto withRecoveryProgress(host::Desktop &desktop, Recover recover)
{
    bool begun = false;
    const auto end = qScopeGuard([&] {
        if (begun)
            desktop.endProgress();
    });
    return recover([&](host::ProgressStage stage, qint64 done, qint64 total) {
        if (!std::exchange(begun, true))
            desktop.beginProgress(total);
        return desktop.progress(stage, done, total);
    });
}

// What became of a stopped commit of galleryName in galleryFolder (ending in "/").
struct RecoveryOutcome
{
    QString galleryName;
    QString galleryFolder;
    shared::Result<host::CommitRecovery> recovery = host::CommitRecovery();
    // False when there was none, or when nothing was left to put in place.
    [[nodiscard]] bool toTell() const
    {
        return recovery.value().found && (!recovery.ok() || recovery.value().finished > 0);
    }
};

// Tells a recovery that a build's staging found, while the build goes on.
using RecoveryTold = std::function<void(const RecoveryOutcome &)>;

// At start-up: finishes every gallery stopped after its commit; returns the ones to tell of.
QList<RecoveryOutcome> finishStoppedGalleries(const QString &programFolder, host::Host host);

} // namespace gallery

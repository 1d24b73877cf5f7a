#pragma once

#include "gallery/GalleryBuild.h"
#include "gallery/GetReady.h"
#include "gallery/StoppedCommits.h"
#include "shared/Messages.h"

#include <QList>

// What Generate and the start-up tell of the outcomes of their steps.
namespace app {

// Why GetReady let no page be written: its refusal, or galleryNotCreated when declined;
// empty when Ready or Created.
shared::messages::Message getReadyMessage(const GetReadyOutcome &outcome);
// What a recovery did; empty when there is nothing to tell.
shared::messages::Message recoveryMessage(const gallery::RecoveryOutcome &outcome);
QList<shared::messages::Message> recoveryMessages(const QList<gallery::RecoveryOutcome> &outcomes);
// For a build to tell the recovery its staging found, in a box of its own.
gallery::RecoveryTold tellingRecovery(host::Desktop &desktop);
// A build's closing message: "Gallery Created" only when created.
shared::messages::Message buildMessage(const gallery::BuildOutcome &outcome);

} // namespace app

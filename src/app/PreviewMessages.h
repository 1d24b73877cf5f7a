#pragma once

#include "gallery/Preview.h"

#include <QList>

// What a preview and the recovery of a stopped commit tell.
namespace app {

shared::messages::Message noPictureFolderForPreview();
// Why no preview was made, titled "No preview"; empty when it was made.
shared::messages::Message previewRefusal(const gallery::PreviewOutcome &outcome);
shared::messages::Message browserNotStarted(const QString &firstPage);

// What a recovery did; empty when there is nothing to tell.
shared::messages::Message recoveryMessage(const gallery::RecoveryOutcome &outcome);
QList<shared::messages::Message> recoveryMessages(const QList<gallery::RecoveryOutcome> &outcomes);
// For a build to tell the recovery its staging found, in a box of its own.
gallery::RecoveryTold tellingRecovery(host::Desktop &desktop);
QString putInPlaceLater(); // after pages kept ready by a commit that could not end
// After a preview that opened: why pages of an earlier, longer one stayed in folder.
shared::messages::Message earlierPagesLeft(const QString &folder, const shared::Error &error);

} // namespace app

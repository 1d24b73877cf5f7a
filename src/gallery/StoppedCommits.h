#pragma once

#include "shared/Messages.h"

#include <QList>
#include <QString>

namespace host {
struct Host;
struct CommitRecovery;
} // namespace host

namespace gallery {

// What to tell about a commit of the gallery galleryName, in galleryFolder (ending in the
// separator), that a staging or the start-up found stopped: an empty message when there was
// none, or when nothing was left to put in place.
shared::messages::Message recoveryMessage(const QString &galleryName, const QString &galleryFolder,
                                          const host::CommitRecovery &recovery);

// At start-up: finishes every gallery beside the program whose replacement was stopped after
// it was committed. One listing of the application folder and one look into each folder in
// it. Returns what to tell, one message per gallery.
QList<shared::messages::Message> finishStoppedGalleries(host::Host host);

} // namespace gallery

#pragma once

#include "app/PreviewMessages.h"
#include "gallery/GetReady.h"

// What Generate tells: of GetReady's outcome and of the build's.
namespace app {

shared::messages::Message noPictureFolderYet();
shared::messages::Message unusableGalleryName(const QString &galleryName);
// Why GetReady let no page be written (refused, or declined); empty when Ready or Created.
shared::messages::Message getReadyMessage(const GetReadyOutcome &outcome);
// A build's closing message, "Gallery Created" only when created, with the staging's notes.
shared::messages::Message buildMessage(const gallery::BuildOutcome &outcome);
shared::messages::Message fileManagerNotStarted(const QString &folder);

} // namespace app

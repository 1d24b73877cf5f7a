#include "app/PreviewMessages.h"

#include "app/GenerateMessages.h"

namespace messages = shared::messages;

namespace app {

namespace {

// Why the preview's folders were not opened, as the user reads it.
messages::Message folderRefusal(const gallery::PreviewOutcome &outcome)
{
    using Refusal = host::OwnFolderRefusal;
    const QString &refused = outcome.refusedPath;
    const QString reason = messages::reason(outcome.error);
    switch (outcome.refusal) {
    case Refusal::None:
    case Refusal::Inside:
        break;
    case Refusal::Failed:
        return messages::previewRefused(
            outcome.creating
                ? messages::galleryFolderNotCreated(refused + QLatin1Char('/'), reason)
                : messages::galleryFolderNotOpened(refused + QLatin1Char('/'), reason));
    case Refusal::Link:
        return messages::previewFolderIsLink(refused);
    case Refusal::NotAFolder:
        return messages::previewFolderInTheWay(refused);
    case Refusal::OthersFolder:
        return outcome.start ? messages::cacheFolderOfOthers(refused, outcome.owner)
                             : messages::previewFolderOfOthers(refused, outcome.owner);
    case Refusal::OpenToOthers:
        return outcome.start ? messages::cacheFolderOpenToOthers(refused)
                             : messages::previewFolderOpenToOthers(refused);
    }
    return {};
}

} // namespace

messages::Message previewRefusal(const gallery::PreviewOutcome &outcome)
{
    using What = gallery::PreviewOutcome::What;
    switch (outcome.what) {
    case What::Made:
        break;
    case What::UnusableName:
        return messages::previewRefused(messages::unusableGalleryName(outcome.galleryName));
    case What::InsideProgramFolder:
        return messages::previewInsideProgramFolder(outcome.folder, outcome.programFolder);
    case What::FolderRefused:
        return folderRefusal(outcome);
    case What::BuildFailed:
        return messages::previewRefused(buildMessage(outcome.built));
    }
    return {};
}

} // namespace app

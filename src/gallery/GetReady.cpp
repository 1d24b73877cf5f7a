/*
 * Decides whether pages may go into a named folder under the program's folder, asking the user or
 * creating the folder as needed. GetReady checks the name, then the program's folder, then lists
 * that folder to look for an entry of the same name. A match leads to a refusal or a question, no
 * match to a creation. Every way out returns the same outcome, whose result stays Refused unless a
 * later step sets it.
 */
#include "gallery/GetReady.h"

#include "shared/CharacterNames.h"

#include <algorithm>
#include <cerrno>

namespace gallery {

bool isUsableGalleryName(const QString &name)
{
    // No control or line separator; format characters stay: joiners are part of emoji and names.
    const bool control = std::any_of(name.begin(), name.end(),
                                     [](QChar c) { return shared::isInvisibleBreak(c.unicode()); });
    // Only the exact names "." and ".." are turned away for their dots: "..." and "a..b" pass,
    // while "a/b" fails for its slash.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
        && !name.contains(QLatin1Char('/')) && !control;
}

} // namespace gallery

QString gallery::galleryFolder(const QString &programFolder, const QString &galleryName)
{
    return programFolder + QLatin1Char('/') + galleryName + QLatin1Char('/');
}

GetReadyOutcome GetReady(const QString &TheDir, const QString &programFolder, host::Host host)
{
    using Refusal = GetReadyOutcome::Refusal;
    GetReadyOutcome outcome;
    outcome.folder = TheDir;
    // Leaves result alone, since it still has its default, Refused, at each call. What outcome
    // already holds, such as programFolder, goes along.
    const auto refuse = [&](Refusal refusal, const QString &folder, shared::Error error = {}) {
        outcome.refusal = refusal;
        outcome.folder = folder;
        outcome.error = error;
        return outcome;
    };
    if (!gallery::isUsableGalleryName(TheDir))
        return refuse(Refusal::UnusableName, TheDir);

    outcome.programFolder = programFolder;
    if (outcome.programFolder.isEmpty()) // never a gallery in "/" or the current folder
        return refuse(Refusal::ProgramFolderUnknown, TheDir);
    const QString basePath = outcome.programFolder + QLatin1Char('/');
    const shared::Result<host::FolderListing> listed = host.files.listFolder(basePath);
    if (!listed.ok())
        return refuse(Refusal::ProgramFolderUnreadable, basePath, listed.error());
    const host::FolderListing &listing = listed.value();

    // Named in the messages without its last "/".
    const QString made = gallery::galleryFolder(programFolder, TheDir).chopped(1);
    for (qsizetype i = 0; i < listing.size(); ++i) {
        if (listing.name(i) != TheDir)
            continue;
        // A file of that name rules out a folder of the same name, so the user is not asked.
        if (!listing.isDirectory(i))
            return refuse(Refusal::FileInTheWay, made);
        const shared::messages::Message question = shared::messages::galleryExists(TheDir);
        const host::Answer answer
            = host.desktop.messageBox(question.text, question.title, host::Buttons::YesNo);
        // Whatever is not Yes counts as a No.
        outcome.result
            = answer == host::Answer::Yes ? GetReadyResult::Ready : GetReadyResult::Declined;
        return outcome;
    }

    outcome.folder = made;
    const shared::Error created = host.files.createDirectory(outcome.folder);
    if (!created.ok()) {
        // These are about the program's folder: the user is told where else to keep it.
        const bool notWritable = created.systemError == EACCES || created.systemError == EPERM
            || created.systemError == EROFS;
        return refuse(notWritable ? Refusal::ProgramFolderNotWritable : Refusal::FolderNotCreated,
                      made, created);
    }
    outcome.result = GetReadyResult::Created;
    return outcome;
}

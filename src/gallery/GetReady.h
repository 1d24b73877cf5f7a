#pragma once

#include "host/Host.h"

#include <QString>

namespace gallery {

// True when the name is one plain folder name: it must stay inside the application folder.
bool isUsableGalleryName(const QString &name);
// Where the gallery of that name goes: inside programFolder (the program's), ending in "/".
QString galleryFolder(const QString &programFolder, const QString &galleryName);

} // namespace gallery

// What GetReady did: only Ready and Created let pages be written.
enum class GetReadyResult {
    Ready, // the folder was there, and the user agreed that it take the pages
    Created, // the folder was made just now for the pages
    Declined, // the folder exists and the user answered No
    Refused, // the folder cannot be used, for the refusal's reason
};

struct GetReadyOutcome
{
    enum class Refusal {
        None,
        UnusableName,
        ProgramFolderUnknown,
        ProgramFolderUnreadable, // folder: the program's, with its "/"
        FileInTheWay,
        ProgramFolderNotWritable,
        FolderNotCreated,
    };
    GetReadyResult result = GetReadyResult::Refused;
    Refusal refusal = Refusal::None;
    QString folder; // the gallery folder without its last "/", unless said otherwise
    QString programFolder;
    shared::Error error;
};

// Makes the gallery folder TheDir inside programFolder (empty when unknown) ready: an existing
// one is reused only when the user agrees, else it is created. Unless Ready, nothing changed.
GetReadyOutcome GetReady(const QString &TheDir, const QString &programFolder, host::Host host);

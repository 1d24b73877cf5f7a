/*
 * Works out a folder under the user's cache, opens it, and has buildGallery fill it with pages
 * that take their pictures from the picture folder. Name and place are checked before the folder
 * is opened, since opening may create it. A step that fails sets outcome.what and returns at once
 * with what was filled in so far. Surplus old pages are removed last, after a successful build.
 */
#include "gallery/Preview.h"

#include "gallery/GetReady.h"

#include <QDir>

namespace gallery {

PreviewOutcome buildPreview(const shared::GallerySession &session,
                            const shared::PictureList &pictures, const GalleryRequest &request,
                            const QString &programFolder, host::Host host, const RecoveryTold &told)
{
    using What = PreviewOutcome::What;
    PreviewOutcome outcome;
    outcome.galleryName = request.galleryName;
    if (!isUsableGalleryName(request.galleryName)) {
        outcome.what = What::UnusableName;
        return outcome;
    }
    QString cache = shared::decodeFileName(qgetenv("XDG_CACHE_HOME"));
    // Unset, empty or relative, the variable is passed over.
    if (!cache.startsWith(QLatin1Char('/')))
        cache = shared::homeFolder() + QStringLiteral("/.cache");
    cache = QDir::cleanPath(cache);
    const QStringList below {QStringLiteral("kvx-vellomar"), QStringLiteral("preview"),
                             request.galleryName};
    outcome.folder = cache + QLatin1Char('/') + below.join(QLatin1Char('/')) + QLatin1Char('/');

    // Never among the galleries: a preview is thrown away by the next. Links are the walk's.
    outcome.programFolder = programFolder;
    const QString folder = QDir::cleanPath(outcome.folder);
    const QString program = QDir::cleanPath(programFolder);
    // The added "/" keeps neighbours apart: with "/opt/app" as program, "/opt/app/x" is inside and
    // "/opt/app2/x" is not. "/" needs its own test, as "//" begins no cleaned path. An empty
    // programFolder must skip the test, or the lone "/" would match every absolute path.
    if (!programFolder.isEmpty()
        && (folder == program || program == QLatin1String("/")
            || folder.startsWith(program + QLatin1Char('/')))) {
        outcome.what = What::InsideProgramFolder;
        return outcome;
    }

    // Held from here on, so that every page written or removed goes into that very folder.
    host::OwnFolderOpening opening = host.files.openOwnFolder(cache, below, programFolder);
    if (!opening.folder) {
        outcome.what = opening.refusal == host::OwnFolderRefusal::Inside ? What::InsideProgramFolder
                                                                         : What::FolderRefused;
        outcome.refused = std::move(opening);
        return outcome;
    }

    GalleryRequest preview = request;
    preview.webPath = folderUrl(session.PictureFolder);
    preview.newFolder = opening.created;
    outcome.built = buildGallery(outcome.folder, session, pictures, preview, host, told,
                                 opening.folder->stagePages(shared::isPageFileName));
    if (outcome.built.what != BuildOutcome::What::Created) {
        // Only a folder this call made is taken away again; one from an earlier preview stays.
        if (opening.created)
            opening.folder->removeIfEmpty();
        outcome.what = What::BuildFailed;
        return outcome;
    }

    // An earlier preview's pages beyond this one's last; one that stays is linked from none.
    const qint64 totalPages = session.TotalPages.toLongLong();
    // With 3 pages now and 5 before, pages 4 and 5 go.
    outcome.leftPages = opening.folder->removeFiles(
        [&](QStringView name) { return shared::pageNumberOf(name) > totalPages; });
    outcome.firstPage = folderUrl(outcome.folder) + QString::fromLatin1(shared::pageFileName(1));
    return outcome;
}

} // namespace gallery

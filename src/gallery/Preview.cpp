#include "gallery/Preview.h"

#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "host/Host.h"
#include "shared/FileNames.h"
#include "shared/HexDigits.h"

#include <QDir>

namespace messages = shared::messages;

namespace gallery {

namespace {

constexpr bool unreserved(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'
        || c == '.' || c == '_' || c == '~';
}

// The cache folder, which holds the program's own folder of previews; clean, without "/" at
// the end.
QString cacheFolder()
{
    QString cache = shared::decodeFileName(qgetenv("XDG_CACHE_HOME"));
    if (!cache.startsWith(QLatin1Char('/')))
        cache = shared::homeFolder() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache);
}

// The program's folders in the cache, one below the other, the gallery's last.
QStringList previewFolders(const QString &galleryName)
{
    return {QStringLiteral("kvx-vellomar"), QStringLiteral("preview"), galleryName};
}

// True when path is folder or lies below it; both absolute and clean.
bool within(const QString &path, const QString &folder)
{
    return path == folder || folder == QLatin1String("/")
        || path.startsWith(folder + QLatin1Char('/'));
}

// Why the preview's folders were not opened, as the user reads it; folder: the preview's.
messages::Message refusal(const host::OwnFolderOpening &opening, const QString &folder,
                          const QString &programFolder)
{
    using Refusal = host::OwnFolderRefusal;
    const QString &refused = opening.refusedPath;
    switch (opening.refusal) {
    case Refusal::None:
        break;
    case Refusal::Failed:
        return messages::previewRefused(
            opening.creating ? messages::galleryFolderNotCreated(refused + QLatin1Char('/'),
                                                                 messages::reason(opening.error))
                             : messages::galleryFolderNotOpened(refused + QLatin1Char('/'),
                                                                messages::reason(opening.error)));
    case Refusal::Link:
        return messages::previewFolderIsLink(refused);
    case Refusal::NotAFolder:
        return messages::previewFolderInTheWay(refused);
    case Refusal::OthersFolder:
        return opening.start ? messages::cacheFolderOfOthers(refused, opening.owner)
                             : messages::previewFolderOfOthers(refused, opening.owner);
    case Refusal::OpenToOthers:
        return opening.start ? messages::cacheFolderOpenToOthers(refused)
                             : messages::previewFolderOpenToOthers(refused);
    case Refusal::Inside:
        return messages::previewInsideProgramFolder(folder, programFolder);
    }
    return {};
}

} // namespace

QString folderUrl(const QString &folder)
{
    static constexpr const auto &Hex = shared::HexDigits;
    QByteArray address = QByteArrayLiteral("file://");
    const QByteArray path = shared::encodeFileName(folder);
    address.reserve(address.size() + path.size() * 3 + 1);
    for (const char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (unreserved(byte) || c == '/') {
            address.append(c);
        } else {
            const char encoded[] = {'%', Hex[byte >> 4], Hex[byte & 0x0F]};
            address.append(encoded, 3);
        }
    }
    if (!address.endsWith('/'))
        address.append('/');
    return QString::fromLatin1(address);
}

PreviewOutcome buildPreview(const shared::GallerySession &session,
                            const shared::PictureList &pictures, const GalleryRequest &request,
                            host::Host host)
{
    if (!isUsableGalleryName(request.galleryName))
        return {messages::previewRefused(messages::unusableGalleryName(request.galleryName)), {}};
    const QString cache = cacheFolder();
    const QStringList below = previewFolders(request.galleryName);
    const QString folder
        = cache + QLatin1Char('/') + below.join(QLatin1Char('/')) + QLatin1Char('/');

    // Never among the galleries, nor inside one: a preview is thrown away by the next. Told
    // here before anything is made; where links lead there, the folders' walk tells.
    const QString programFolder = host.desktop.applicationDirectory();
    if (!programFolder.isEmpty() && within(QDir::cleanPath(folder), QDir::cleanPath(programFolder)))
        return {messages::previewInsideProgramFolder(folder, programFolder), {}};

    // Held from here on, so that every page written or removed goes into that very folder.
    const host::OwnFolderOpening opening = host.files.openOwnFolder(cache, below, programFolder);
    if (!opening.folder)
        return {refusal(opening, folder, programFolder), {}};

    GalleryRequest preview = request;
    preview.webPath = folderUrl(session.PictureFolder);
    preview.newFolder = opening.created;
    const messages::Message built
        = buildGallery(folder, opening.folder->stagePages(shared::isPageFileName), session,
                       pictures, preview, host);
    if (!messages::isGalleryCreated(built)) {
        if (opening.created)
            opening.folder->removeIfEmpty();
        return {messages::previewRefused(built), {}};
    }

    // An earlier preview's pages beyond this one's last are no part of it; one that stays is
    // linked from none of this one's pages, so the preview stands.
    const qint64 totalPages = session.TotalPages.toLongLong();
    (void)opening.folder->removeFiles(
        [&](QStringView name) { return shared::pageNumberOf(name) > totalPages; });
    return {{}, folderUrl(folder) + QString::fromLatin1(shared::pageFileName(1))};
}

} // namespace gallery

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

// The folder that holds every preview, ending in "/".
QString previewsFolder()
{
    QString cache = shared::decodeFileName(qgetenv("XDG_CACHE_HOME"));
    if (!cache.startsWith(QLatin1Char('/')))
        cache = shared::homeFolder() + QStringLiteral("/.cache");
    return QDir::cleanPath(cache) + QStringLiteral("/kvx-vellomar/preview/");
}

// True when path is folder or lies below it; both absolute and clean.
bool within(const QString &path, const QString &folder)
{
    return path == folder || folder == QLatin1String("/")
        || path.startsWith(folder + QLatin1Char('/'));
}

// Where path really is: the links of its longest existing part resolved, the rest kept.
QString realPath(const QString &path, host::Host host)
{
    QString existing = QDir::cleanPath(path);
    QString rest;
    while (existing != QLatin1String("/") && !host.files.isDirectory(existing)) {
        const qsizetype slash = existing.lastIndexOf(QLatin1Char('/'));
        rest.prepend(existing.mid(slash));
        existing = slash > 0 ? existing.left(slash) : QStringLiteral("/");
    }
    return QDir::cleanPath(host.files.resolveLinks(existing) + rest);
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
    const QString folder = previewsFolder() + request.galleryName + QLatin1Char('/');

    // Never among the galleries, nor inside one: a preview is thrown away by the next.
    const QString programFolder = host.desktop.applicationDirectory();
    if (!programFolder.isEmpty()
        && (within(QDir::cleanPath(folder), QDir::cleanPath(programFolder))
            || within(realPath(folder, host), realPath(programFolder, host)))) {
        return {messages::previewInsideProgramFolder(folder, programFolder), {}};
    }

    // The cache folders are made as needed, one level at a time.
    bool created = false;
    QString level;
    for (const QString &name : folder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        level += QLatin1Char('/') + name;
        created = false;
        if (host.files.isDirectory(level))
            continue;
        const shared::Error made = host.files.createDirectory(level);
        if (!made.ok()) {
            return {messages::previewRefused(messages::galleryFolderNotCreated(
                        level + QLatin1Char('/'), messages::reason(made))),
                    {}};
        }
        created = true;
    }

    GalleryRequest preview = request;
    preview.webPath = folderUrl(session.PictureFolder);
    preview.newFolder = created;
    const messages::Message built = buildGallery(folder, session, pictures, preview, host);
    if (!messages::isGalleryCreated(built))
        return {messages::previewRefused(built), {}};

    // An earlier preview's pages beyond this one's last are no part of it.
    const qint64 totalPages = session.TotalPages.toLongLong();
    const host::FolderListing entries = host.files.listFolder(folder);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString name = entries.name(i);
        if (entries.isRegularFile(i) && shared::pageNumberOf(name) > totalPages)
            host.files.removeFile(folder + name);
    }
    return {{}, folderUrl(folder) + QString::fromLatin1(shared::pageFileName(1))};
}

} // namespace gallery

#include "gallery/GalleryBuild.h"

#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "gallery/Replace.h"
#include "host/Disk.h"
#include "shared/Messages.h"

#include <QRegularExpression>

namespace gallery {

namespace {

// A build that was killed halfway leaves hidden partial pages behind; they would go up to
// the web site with the gallery folder.
void removeUnfinishedPages(host::Host &host, const QString &galleryFolder)
{
    static const QRegularExpression pageCopy(QStringLiteral("^\\.(page[1-9][0-9]*\\.html)\\.tmp-"));
    for (const QString &name : host.listDirectory(galleryFolder).names) {
        const QRegularExpressionMatch match = pageCopy.match(name);
        if (match.hasMatch() && host::isUnfinishedReplacement(name, match.capturedView(1)))
            host.removeFile(galleryFolder + name);
    }
}

} // namespace

void buildGallery(GallerySession &session, const PictureList &pictures,
                  const GalleryRequest &request, host::Host &host,
                  const std::function<void(const QString &)> &writeBackWebPath)
{
    // Refused before the folder step, so that nothing is created for a build that cannot run.
    if (session.TotalPictures.isEmpty() || session.TotalPages.isEmpty()) {
        messages::tell(host, messages::noPictureFolderYet());
        return;
    }

    const bool folderReady = GetReady(request.galleryName, host);

    const QString webPath = normaliseWebPath(request.webPath);
    writeBackWebPath(webPath);

    const qint64 totalPages = session.TotalPages.toLongLong();
    const QString galleryFolder =
        host.applicationDirectory() + QLatin1Char('/') + request.galleryName + QLatin1Char('/');
    const QByteArray links = linkBar(totalPages);
    const TableMarkup markup(request.width, request.height, webPath);

    if (folderReady)
        removeUnfinishedPages(host, galleryFolder);

    qsizetype cursor = 0;
    for (qint64 page = 1; page <= totalPages; ++page) {
        session.WorkingPage = Replace(session.WorkingPage, HeaderPlaceholder,
                                      headerText(page, totalPages));
        session.WorkingPage = Replace(session.WorkingPage, PagesPlaceholder, links);
        session.WorkingPage = Replace(session.WorkingPage, PrevPlaceholder,
                                      previousPageName(page, totalPages));
        session.WorkingPage = Replace(session.WorkingPage, NextPlaceholder,
                                      nextPageName(page, totalPages));
        Replace(session.WorkingPage, TablePlaceholder,
                markup.table(pictures, cursor, request.rows, request.columns));

        if (folderReady) {
            const QString path = galleryFolder + QString::fromLatin1(pageFileName(page));
            const host::Status written = host.writeFile(path, session.WorkingPage);
            if (!written.ok()) {
                session.WorkingPage = session.TemplateText;
                messages::tell(host, messages::pageNotWritten(path, written.error));
                return;
            }
        }
        session.WorkingPage = session.TemplateText;
    }

    messages::tell(host, folderReady ? messages::galleryCreated(galleryFolder) : messages::galleryNotCreated());
}

} // namespace gallery

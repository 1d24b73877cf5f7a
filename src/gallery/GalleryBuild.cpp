#include "gallery/GalleryBuild.h"

#include "gallery/PageText.h"
#include "host/Host.h"

#include <QList>
#include <QScopeGuard>

#include <memory>
#include <new>

namespace gallery {

namespace {

const QByteArray CrLf = QByteArrayLiteral("\r\n");

struct PageRun
{
    const GalleryRequest &request;
    const PictureList &pictures;
    const PageTemplate &page;
    const TableMarkup &markup;
    qint64 totalPages;
    QString galleryFolder;
    bool earlier; // there is an earlier gallery to keep
};

// Builds and stages every page. An empty message when all are staged; otherwise why not.
// building tells which page was under way, for a failed allocation.
//
// A page is never put together in memory: it goes to the disk as the pieces of the
// template between its placeholders and the texts that replace them, so that the link bar,
// which grows with the page count, is not copied once per page. WorkingPage therefore stays
// equal to TemplateText throughout, as it is between pages; no handler can run meanwhile to
// see it otherwise.
messages::Message stageEveryPage(const PageRun &run, host::PageStaging &staging, host::Host &host,
                                 qint64 &building)
{
    const QByteArray links = linkBar(run.totalPages);
    QByteArray table; // their memory is reused from page to page
    QList<QByteArrayView> pieces;
    qsizetype cursor = 0;
    for (qint64 number = 1; number <= run.totalPages; ++number) {
        building = number;
        const QByteArray header = headerText(number, run.totalPages);
        const QByteArray previous = previousPageName(number, run.totalPages);
        const QByteArray next = nextPageName(number, run.totalPages);
        run.markup.writeTable(table, run.pictures, cursor, run.request.rows, run.request.columns);
        run.page.pagePieces(pieces, {header, links, previous, next, table});
        pieces.append(CrLf);

        const QString name = QString::fromLatin1(pageFileName(number));
        const host::Error staged = staging.stage(name, pieces);
        if (!staged.ok())
            return messages::pageNotWritten(run.galleryFolder + name, messages::reason(staged),
                                            run.earlier);
        if (!host.progress(host::ProgressStage::Writing, number, run.totalPages))
            return messages::buildCancelled(run.earlier);
    }
    return {};
}

messages::Message commitMessage(const host::CommitStatus &committed, const PageRun &run)
{
    if (committed.ok())
        return messages::galleryCreated(run.galleryFolder);
    if (committed.cancelled)
        return messages::buildCancelled(run.earlier);
    if (committed.replaced == run.totalPages)
        return messages::folderNotSaved(run.galleryFolder, messages::reason(committed.error));
    if (committed.error.inTheWay())
        return messages::pageInTheWay(run.galleryFolder + committed.failedName,
                                      messages::reason(committed.error), run.earlier);
    if (committed.failedName.isEmpty())
        return messages::pagesNotSaved(run.galleryFolder, messages::reason(committed.error),
                                       run.earlier);
    return messages::pageNotPutInPlace(run.galleryFolder + committed.failedName,
                                       messages::reason(committed.error), committed.replaced,
                                       run.earlier);
}

// Refusals that need the folder held but nothing written: the space, the files and every
// page's name. An empty message when the build may go ahead.
messages::Message refusalBeforeStaging(const PageRun &run, const GallerySize &sized,
                                       const host::FreeSpace &free, host::PageStaging &staging)
{
    if (sized.diskBytes > free.bytes)
        return messages::galleryTooLarge(run.galleryFolder, sized.diskBytes, free.bytes,
                                         run.earlier);
    if (free.files >= 0 && run.totalPages > free.files)
        return messages::tooManyFiles(run.galleryFolder, run.totalPages, free.files, run.earlier);
    for (qint64 number = 1; number <= run.totalPages; ++number) {
        const QString name = QString::fromLatin1(pageFileName(number));
        const host::Error obstacle = staging.inTheWay(name);
        if (!obstacle.ok())
            return messages::pageInTheWay(run.galleryFolder + name, messages::reason(obstacle),
                                          run.earlier);
    }
    return {};
}

} // namespace

messages::Message buildGallery(const GallerySession &session, const PictureList &pictures,
                               const GalleryRequest &request, host::Host &host)
{
    const qint64 totalPages = session.TotalPages.toLongLong();
    const QString galleryFolder
        = host.applicationDirectory() + QLatin1Char('/') + request.galleryName + QLatin1Char('/');
    const PageTemplate page(session.TemplateText);
    const TableMarkup markup(request.width, request.height, request.webPath);
    const PageRun run {request,       pictures,          page, markup, totalPages,
                       galleryFolder, !request.newFolder};

    // Held from here to the end; another window's build of the same gallery is refused at
    // once rather than waited for.
    const std::unique_ptr<host::PageStaging> staging
        = host.stagePages(galleryFolder, isPageFileName);
    const host::StagingLock lock = staging->lock();
    if (lock.busy)
        return messages::galleryBusy(galleryFolder);
    if (!lock.ok())
        return messages::galleryFolderNotOpened(galleryFolder, messages::reason(lock.error));
    // Whatever ends this build without a gallery leaves no empty folder it made.
    bool created = false;
    auto removeNewFolder = qScopeGuard([&] {
        if (request.newFolder && !created)
            staging->removeFolderIfEmpty();
    });

    // Refused before anything is written or built.
    const host::FreeSpace free = host.freeSpace(galleryFolder);
    if (!free.ok())
        return messages::freeSpaceUnknown(galleryFolder, messages::reason(free.error));
    const GallerySize size = measureGallery(page, markup, pictures, request.rows, request.columns,
                                            totalPages, free.blockSize);
    if (size.largestPage > MaxPageBytes)
        return messages::pageTooLarge(size.largestPageNumber, size.largestPage);
    if (messages::Message refused = refusalBeforeStaging(run, size, free, *staging);
        !refused.text.isEmpty())
        return refused;

    host.beginProgress(totalPages);
    auto endProgress = qScopeGuard([&] { host.endProgress(); });

    qint64 building = 0;
    try {
        messages::Message failed = stageEveryPage(run, *staging, host, building);
        if (!failed.text.isEmpty()) {
            staging->discard();
            return failed;
        }
    } catch (const std::bad_alloc &) {
        staging->discard();
        return messages::outOfMemory(building, run.earlier);
    }
    const host::CommitStatus committed
        = staging->commit([&](host::ProgressStage stage, qint64 done, qint64 total) {
              return host.progress(stage, done, total);
          });
    created = committed.replaced > 0;
    return commitMessage(committed, run);
}

} // namespace gallery

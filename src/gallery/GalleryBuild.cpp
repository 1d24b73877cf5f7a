#include "gallery/GalleryBuild.h"

#include "gallery/PageText.h"

#include <QList>
#include <QScopeGuard>

#include <functional>
#include <new>

namespace gallery {

namespace {

using What = BuildOutcome::What;

BuildOutcome ended(BuildOutcome &outcome, What what, const shared::Error &error = {},
                   qint64 needed = 0, qint64 available = 0)
{
    outcome.what = what;
    outcome.error = error;
    outcome.needed = needed;
    outcome.available = available;
    return outcome;
}

// Stages each page as pieces: the link bar is never copied per page, WorkingPage not changed.
class StagingSink final : public PageSink
{
public:
    StagingSink(BuildOutcome &outcome, qint64 totalPages, host::PageStaging &staging,
                host::Desktop &desktop)
        : m_outcome(outcome)
        , m_totalPages(totalPages)
        , m_staging(staging)
        , m_desktop(desktop)
    { }

    void pageBegins(qint64 number) override
    {
        building = number;
        m_pieces.resize(0); // keeps the memory of the last page's list
    }
    void piece(QByteArrayView bytes) override { m_pieces.append(bytes); }
    bool pageEnds() override
    {
        const QString name = QString::fromLatin1(shared::pageFileName(building));
        const shared::Error staged = m_staging.stage(name, m_pieces);
        if (staged.ok() && m_desktop.progress(host::ProgressStage::Writing, building, m_totalPages))
            return true;
        m_outcome.page = name;
        ended(m_outcome, staged.ok() ? What::Cancelled : What::PageNotWritten, staged);
        return false;
    }

    qint64 building = 0; // the page under way, for a failed allocation

private:
    BuildOutcome &m_outcome;
    qint64 m_totalPages;
    host::PageStaging &m_staging;
    host::Desktop &m_desktop;
    QList<QByteArrayView> m_pieces;
};

void commitOutcome(const shared::Result<host::CommitStatus> &result, qint64 totalPages,
                   BuildOutcome &outcome)
{
    const host::CommitStatus &committed = result.value();
    outcome.page = committed.failedName;
    outcome.error = result.error();
    outcome.replaced = committed.replaced;
    outcome.kept = committed.keptStaged;
    if (result.ok())
        outcome.what = What::Created;
    else if (result.error().code == shared::Error::Code::Cancelled)
        outcome.what = What::Cancelled;
    else if (committed.replaced == totalPages)
        outcome.what = What::FolderNotSaved;
    else if (result.error().inTheWay())
        outcome.what = What::InTheWay;
    else if (committed.keptStaged > 0)
        outcome.what = What::PagesKept;
    else if (committed.failedName.isEmpty())
        outcome.what = What::PagesNotSaved;
    else
        outcome.what = What::PageNotPutInPlace;
}

} // namespace

BuildOutcome buildGallery(const QString &galleryFolder, const shared::GallerySession &session,
                          const shared::PictureList &pictures, const GalleryRequest &request,
                          host::Host host, const RecoveryTold &told,
                          std::unique_ptr<host::PageStaging> staging)
{
    // Held to the end; another window's build of the same gallery is refused, not waited for.
    if (!staging)
        staging = withRecoveryProgress(host.desktop, [&](const host::CommitSteps &steps) {
            return host.files.stagePages(galleryFolder, shared::isPageFileName, steps);
        });
    const qint64 totalPages = session.TotalPages.toLongLong();
    const PageTemplate page(session.TemplateText);
    const TableMarkup markup(request.width, request.height, request.webPath);
    const PageGenerator pages(page, markup, pictures, request.rows, request.columns, totalPages);
    BuildOutcome outcome;
    outcome.galleryFolder = galleryFolder;
    outcome.earlier = !request.newFolder;

    const shared::Error lock = staging->lock();
    if (lock.code == shared::Error::Code::FolderBusy)
        return ended(outcome, What::Busy);
    if (!lock.ok())
        return ended(outcome, What::NotOpened, lock);
    // A stopped commit of this gallery is finished first; one that cannot be is not built over.
    outcome.recovery = {request.galleryName, galleryFolder, staging->recovery()};
    if (outcome.recovery.toTell()) {
        if (!outcome.recovery.recovery.ok())
            return ended(outcome, What::RecoveryFailed);
        told(outcome.recovery);
    }
    // Whatever ends this build without a gallery leaves no empty folder it made.
    auto removeNewFolder = qScopeGuard([&] {
        if (request.newFolder && outcome.replaced == 0)
            staging->removeFolderIfEmpty();
    });

    // Before anything is written: too many pages for the commit record, then space and names.
    if (totalPages > shared::MaxGalleryPages)
        return ended(outcome, What::TooManyPages, {}, totalPages);
    const shared::Result<host::FreeSpace> space = staging->freeSpace();
    if (!space.ok())
        return ended(outcome, What::FreeSpaceUnknown, space.error());
    const host::FreeSpace &free = space.value();
    const GallerySize size = measureGallery(pages, free.blockSize);
    outcome.pageNumber = size.largestPageNumber;
    if (size.largestPage > shared::MaxPageBytes)
        return ended(outcome, What::PageTooLarge, {}, size.largestPage);
    if (size.diskBytes > free.bytes)
        return ended(outcome, What::TooLarge, {}, size.diskBytes, free.bytes);
    if (free.files >= 0 && totalPages > free.files)
        return ended(outcome, What::TooManyFiles, {}, totalPages, free.files);
    for (qint64 number = 1; number <= totalPages; ++number) {
        outcome.page = QString::fromLatin1(shared::pageFileName(number));
        if (const shared::Error obstacle = staging->inTheWay(outcome.page); !obstacle.ok())
            return ended(outcome, What::InTheWay, obstacle);
    }

    host.desktop.beginProgress(totalPages);
    auto endProgress = qScopeGuard([&] { host.desktop.endProgress(); });
    StagingSink stager(outcome, totalPages, *staging, host.desktop);
    try {
        pages.generate(stager);
    } catch (const std::bad_alloc &) {
        outcome.pageNumber = stager.building;
        ended(outcome, What::OutOfMemory);
    }
    if (outcome.what == What::Created)
        commitOutcome(staging->commit(std::bind_front(&host::Desktop::progress, &host.desktop)),
                      totalPages, outcome);
    else
        staging->discard();
    outcome.notes = staging->notes();
    return outcome;
}

} // namespace gallery

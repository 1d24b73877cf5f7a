#include "gallery/GalleryBuild.h"

#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "gallery/StoppedCommits.h"
#include "host/Host.h"

#include <QList>
#include <QScopeGuard>

#include <memory>
#include <new>

namespace gallery {

namespace {

using What = BuildOutcome::What;

// Stages each page as it is made. A page is never put together in memory: it goes to the
// disk as the pieces of the template between its placeholders and the texts that replace
// them, so that the link bar, which grows with the page count, is not copied once per page.
// WorkingPage therefore stays equal to TemplateText throughout, as it is between pages; no
// handler can run meanwhile to see it otherwise.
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
        if (!staged.ok()) {
            failed = true;
            m_outcome.what = What::PageNotWritten;
            m_outcome.page = name;
            m_outcome.error = staged;
            return false;
        }
        if (!m_desktop.progress(host::ProgressStage::Writing, building, m_totalPages)) {
            failed = true;
            m_outcome.what = What::Cancelled;
            return false;
        }
        return true;
    }

    qint64 building = 0; // the page under way, for a failed allocation
    bool failed = false;

private:
    BuildOutcome &m_outcome;
    qint64 m_totalPages;
    host::PageStaging &m_staging;
    host::Desktop &m_desktop;
    QList<QByteArrayView> m_pieces;
};

// What the commit did, into outcome.
void commitOutcome(const host::CommitStatus &committed, qint64 totalPages, BuildOutcome &outcome)
{
    outcome.page = committed.failedName;
    outcome.error = committed.error;
    outcome.replaced = committed.replaced;
    outcome.kept = committed.keptStaged;
    if (committed.ok())
        outcome.what = What::Created;
    else if (committed.cancelled)
        outcome.what = What::Cancelled;
    else if (committed.replaced == totalPages)
        outcome.what = What::FolderNotSaved;
    else if (committed.error.inTheWay())
        outcome.what = What::InTheWay;
    else if (committed.keptStaged > 0)
        outcome.what = What::PagesKept;
    else if (committed.failedName.isEmpty())
        outcome.what = What::PagesNotSaved;
    else
        outcome.what = What::PageNotPutInPlace;
}

// Refusals that need the folder held but nothing written: the space, the files and every
// page's name. False when the build may go ahead.
bool refusedBeforeStaging(qint64 totalPages, const GallerySize &sized, const host::FreeSpace &free,
                          host::PageStaging &staging, BuildOutcome &outcome)
{
    if (sized.diskBytes > free.bytes) {
        outcome.what = What::TooLarge;
        outcome.needed = sized.diskBytes;
        outcome.available = free.bytes;
        return true;
    }
    if (free.files >= 0 && totalPages > free.files) {
        outcome.what = What::TooManyFiles;
        outcome.needed = totalPages;
        outcome.available = free.files;
        return true;
    }
    for (qint64 number = 1; number <= totalPages; ++number) {
        const QString name = QString::fromLatin1(shared::pageFileName(number));
        const shared::Error obstacle = staging.inTheWay(name);
        if (!obstacle.ok()) {
            outcome.what = What::InTheWay;
            outcome.page = name;
            outcome.error = obstacle;
            return true;
        }
    }
    return false;
}

} // namespace

BuildOutcome buildGallery(const QString &galleryFolder, const shared::GallerySession &session,
                          const shared::PictureList &pictures, const GalleryRequest &request,
                          host::Host host, const RecoveryTold &told)
{
    // Held from here to the end; another window's build of the same gallery is refused at
    // once rather than waited for. A stopped commit it finishes first shows its renames.
    std::unique_ptr<host::PageStaging> staging;
    {
        RecoveryProgress progress(host.desktop);
        staging = host.files.stagePages(galleryFolder, shared::isPageFileName, progress.steps());
    }
    return buildGallery(galleryFolder, std::move(staging), session, pictures, request, host, told);
}

BuildOutcome buildGallery(const QString &galleryFolder,
                          const std::unique_ptr<host::PageStaging> staging,
                          const shared::GallerySession &session,
                          const shared::PictureList &pictures, const GalleryRequest &request,
                          host::Host host, const RecoveryTold &told)
{
    const qint64 totalPages = session.TotalPages.toLongLong();
    const PageTemplate page(session.TemplateText);
    const TableMarkup markup(request.width, request.height, request.webPath);
    const PageGenerator pages(page, markup, pictures, request.rows, request.columns, totalPages);
    BuildOutcome outcome;
    outcome.galleryFolder = galleryFolder;
    outcome.earlier = !request.newFolder;
    const auto ended = [&](What what, shared::Error error = {}) {
        outcome.what = what;
        outcome.error = error;
        return outcome;
    };

    const host::StagingLock lock = staging->lock();
    if (lock.busy)
        return ended(What::Busy);
    if (!lock.ok())
        return ended(What::NotOpened, lock.error);
    // An earlier replacement of this gallery that was stopped after its commit is finished
    // first; one that cannot be is not built over.
    outcome.recovery = {request.galleryName, galleryFolder, staging->recovery()};
    if (outcome.recovery.toTell()) {
        if (!outcome.recovery.recovery.ok())
            return ended(What::RecoveryFailed);
        told(outcome.recovery);
    }
    // Whatever ends this build without a gallery leaves no empty folder it made.
    auto removeNewFolder = qScopeGuard([&] {
        if (request.newFolder && outcome.replaced == 0)
            staging->removeFolderIfEmpty();
    });

    // Refused before anything is written or built. A larger gallery's commit could not be
    // finished after a stop: its record would be larger than a record is read.
    outcome.needed = totalPages;
    if (totalPages > shared::MaxGalleryPages)
        return ended(What::TooManyPages);
    const host::FreeSpace free = staging->freeSpace();
    if (!free.ok())
        return ended(What::FreeSpaceUnknown, free.error);
    const GallerySize size = measureGallery(pages, free.blockSize);
    if (size.largestPage > shared::MaxPageBytes) {
        outcome.pageNumber = size.largestPageNumber;
        outcome.needed = size.largestPage;
        return ended(What::PageTooLarge);
    }
    if (refusedBeforeStaging(totalPages, size, free, *staging, outcome))
        return outcome;

    host.desktop.beginProgress(totalPages);
    auto endProgress = qScopeGuard([&] { host.desktop.endProgress(); });

    StagingSink stager(outcome, totalPages, *staging, host.desktop);
    try {
        pages.generate(stager);
    } catch (const std::bad_alloc &) {
        outcome.what = What::OutOfMemory;
        outcome.pageNumber = stager.building;
        stager.failed = true;
    }
    if (stager.failed) {
        staging->discard();
        outcome.notes = staging->notes();
        return outcome;
    }
    commitOutcome(staging->commit([&](host::ProgressStage stage, qint64 done, qint64 total) {
        return host.desktop.progress(stage, done, total);
    }),
                  totalPages, outcome);
    outcome.notes = staging->notes();
    return outcome;
}

} // namespace gallery

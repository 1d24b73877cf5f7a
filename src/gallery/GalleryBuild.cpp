#include "gallery/GalleryBuild.h"

#include "gallery/GetReady.h"
#include "gallery/PageText.h"
#include "gallery/StoppedCommits.h"
#include "host/Host.h"

#include <QList>
#include <QScopeGuard>

#include <memory>
#include <new>

namespace messages = shared::messages;

namespace gallery {

namespace {

struct PageRun
{
    qint64 totalPages;
    QString galleryFolder;
    bool earlier; // there is an earlier gallery to keep
};

// Stages each page as it is made. A page is never put together in memory: it goes to the
// disk as the pieces of the template between its placeholders and the texts that replace
// them, so that the link bar, which grows with the page count, is not copied once per page.
// WorkingPage therefore stays equal to TemplateText throughout, as it is between pages; no
// handler can run meanwhile to see it otherwise.
class StagingSink final : public PageSink
{
public:
    StagingSink(const PageRun &run, host::PageStaging &staging, host::Desktop &desktop)
        : m_run(run)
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
            failed = messages::pageNotWritten(m_run.galleryFolder + name, messages::reason(staged),
                                              m_run.earlier);
            return false;
        }
        if (!m_desktop.progress(host::ProgressStage::Writing, building, m_run.totalPages)) {
            failed = messages::buildCancelled(m_run.earlier);
            return false;
        }
        return true;
    }

    qint64 building = 0; // the page under way, for a failed allocation
    messages::Message failed; // empty while every page is staged

private:
    const PageRun &m_run;
    host::PageStaging &m_staging;
    host::Desktop &m_desktop;
    QList<QByteArrayView> m_pieces;
};

messages::Message commitMessage(const shared::Result<host::CommitStatus> &result,
                                const PageRun &run)
{
    const host::CommitStatus &committed = result.value();
    const shared::Error &error = result.error();
    if (result.ok())
        return messages::galleryCreated(run.galleryFolder);
    if (error.code == shared::Error::Code::Cancelled)
        return messages::buildCancelled(run.earlier);
    if (committed.replaced == run.totalPages)
        return messages::folderNotSaved(run.galleryFolder, messages::reason(error));
    if (error.inTheWay())
        return messages::cannotReplace(run.galleryFolder, committed.failedName, error, run.earlier);
    if (committed.keptStaged > 0)
        return messages::pagesKeptToPutInPlace(run.galleryFolder + committed.failedName,
                                               messages::reason(error), committed.replaced,
                                               committed.keptStaged);
    if (committed.failedName.isEmpty())
        return messages::pagesNotSaved(run.galleryFolder, messages::reason(error), run.earlier);
    return messages::pageNotPutInPlace(run.galleryFolder + committed.failedName,
                                       messages::reason(error), committed.replaced, run.earlier);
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
        const QString name = QString::fromLatin1(shared::pageFileName(number));
        const shared::Error obstacle = staging.inTheWay(name);
        if (!obstacle.ok())
            return messages::cannotReplace(run.galleryFolder, name, obstacle, run.earlier);
    }
    return {};
}

// The closing message with what the staging could not do as the user expects: pages that
// lost their group or their access ACL, and hidden files that are still in the folder.
// replaced: whether any new page went in place; a group or an ACL lost on a page that never
// did is nothing to tell.
messages::Message withNotes(messages::Message message, const host::StagingNotes &notes,
                            bool replaced)
{
    if (replaced && notes.groupsNotKept > 0)
        message.text += QStringLiteral("\r\n\r\n")
            + messages::groupsNotKept(notes.groupsNotKept, notes.group);
    if (replaced && notes.aclsNotKept > 0)
        message.text += QStringLiteral("\r\n\r\n") + messages::aclsNotKept(notes.aclsNotKept);
    if (notes.leftBehind > 0)
        message.text += QStringLiteral("\r\n\r\n")
            + messages::stagedFilesLeft(notes.leftBehind, messages::reason(notes.leftReason));
    return message;
}

} // namespace

messages::Message buildGallery(const QString &galleryFolder, const shared::GallerySession &session,
                               const shared::PictureList &pictures, const GalleryRequest &request,
                               host::Host host)
{
    // Held from here to the end; another window's build of the same gallery is refused at
    // once rather than waited for. A stopped commit it finishes first shows its renames.
    std::unique_ptr<host::PageStaging> staging;
    {
        RecoveryProgress progress(host.desktop);
        staging = host.files.stagePages(galleryFolder, shared::isPageFileName, progress.steps());
    }
    return buildGallery(galleryFolder, std::move(staging), session, pictures, request, host);
}

messages::Message buildGallery(const QString &galleryFolder,
                               const std::unique_ptr<host::PageStaging> staging,
                               const shared::GallerySession &session,
                               const shared::PictureList &pictures, const GalleryRequest &request,
                               host::Host host)
{
    const qint64 totalPages = session.TotalPages.toLongLong();
    const PageTemplate page(session.TemplateText);
    const TableMarkup markup(request.width, request.height, request.webPath);
    const PageGenerator pages(page, markup, pictures, request.rows, request.columns, totalPages);
    const PageRun run {totalPages, galleryFolder, !request.newFolder};

    const shared::Error lock = staging->lock();
    if (lock.code == shared::Error::Code::FolderBusy)
        return messages::galleryBusy(galleryFolder);
    if (!lock.ok())
        return messages::galleryFolderNotOpened(galleryFolder, messages::reason(lock));
    // An earlier replacement of this gallery that was stopped after its commit is finished
    // first; one that cannot be is not built over.
    const shared::Result<host::CommitRecovery> recovery = staging->recovery();
    if (messages::Message told = recoveryMessage(request.galleryName, galleryFolder, recovery);
        !told.text.isEmpty()) {
        if (!recovery.ok())
            return told;
        host.desktop.tell(told);
    }
    // Whatever ends this build without a gallery leaves no empty folder it made.
    bool created = false;
    auto removeNewFolder = qScopeGuard([&] {
        if (request.newFolder && !created)
            staging->removeFolderIfEmpty();
    });

    // Refused before anything is written or built. A larger gallery's commit could not be
    // finished after a stop: its record would be larger than a record is read.
    if (totalPages > shared::MaxGalleryPages)
        return messages::tooManyPages(totalPages);
    const shared::Result<host::FreeSpace> space = staging->freeSpace();
    if (!space.ok())
        return messages::freeSpaceUnknown(galleryFolder, messages::reason(space.error()));
    const host::FreeSpace &free = space.value();
    const GallerySize size = measureGallery(pages, free.blockSize);
    if (size.largestPage > shared::MaxPageBytes)
        return messages::pageTooLarge(size.largestPageNumber, size.largestPage);
    if (messages::Message refused = refusalBeforeStaging(run, size, free, *staging);
        !refused.text.isEmpty())
        return refused;

    host.desktop.beginProgress(totalPages);
    auto endProgress = qScopeGuard([&] { host.desktop.endProgress(); });

    StagingSink stager(run, *staging, host.desktop);
    try {
        pages.generate(stager);
        if (!stager.failed.text.isEmpty()) {
            staging->discard();
            return withNotes(stager.failed, staging->notes(), false);
        }
    } catch (const std::bad_alloc &) {
        staging->discard();
        return withNotes(messages::outOfMemory(stager.building, run.earlier), staging->notes(),
                         false);
    }
    const shared::Result<host::CommitStatus> committed
        = staging->commit([&](host::ProgressStage stage, qint64 done, qint64 total) {
              return host.desktop.progress(stage, done, total);
          });
    created = committed.value().replaced > 0;
    return withNotes(commitMessage(committed, run), staging->notes(), created);
}

} // namespace gallery

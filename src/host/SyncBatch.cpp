/*
 * Hands the kernel one fdatasync per descriptor and gives back each outcome under the descriptor's
 * position in the list. After start() succeeds, the caller repeats wait() until it returns false.
 * Batches in a process share one context and an event carries only a position, so one batch must
 * be drained before the next starts. Apart from that, a counted pair of functions raises and
 * restores the soft limit on open files.
 */
#include "host/SyncBatch.h"

#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <sys/syscall.h>
#include <unistd.h>

// Linux native asynchronous fdatasync, with one context for the process's life.
namespace host {

DataSyncBatch::DataSyncBatch()
    : m_context(sharedContext())
{ }

bool DataSyncBatch::start(const std::vector<int> &fds)
{
    // Sized in full before any address is taken: growing later would move the blocks that pointers
    // refers to.
    m_blocks.assign(fds.size(), iocb {});
    std::vector<iocb *> pointers;
    for (size_t i = 0; i < fds.size(); ++i) {
        m_blocks[i].aio_fildes = quint32(fds[i]);
        m_blocks[i].aio_lio_opcode = IOCB_CMD_FDSYNC;
        m_blocks[i].aio_data = i;
        pointers.push_back(&m_blocks[i]);
    }
    size_t submitted = 0;
    while (submitted < pointers.size()) {
        // The kernel may accept only part: if it takes 100 of 256, the next round offers the 156
        // from position 100.
        const long started = ::syscall(SYS_io_submit, m_context, long(pointers.size() - submitted),
                                       pointers.data() + submitted);
        if (started < 0 && errno == EINTR)
            continue;
        if (started <= 0) {
            if (submitted == 0)
                return false;
            // Some are under way: the rest one by one, as if they had been started too.
            for (size_t i = submitted; i < pointers.size(); ++i)
                m_early.emplace_back(i, ::fdatasync(fds[i]) == 0 ? 0 : errno);
            break;
        }
        submitted += size_t(started);
    }
    m_waiting = std::min(submitted, pointers.size());
    return true;
}

bool DataSyncBatch::wait(std::vector<std::pair<size_t, int>> &ended)
{
    ended.insert(ended.end(), m_early.begin(), m_early.end());
    // Results from m_early alone still make this call return true; the next call then returns
    // false.
    const bool early = !m_early.empty();
    m_early.clear();
    if (m_waiting == 0)
        return early;
    std::vector<io_event> events(m_waiting);
    long got = -1;
    do {
        // Blocks without a time limit until at least one sync ends, and takes as many as are
        // ready.
        got = ::syscall(SYS_io_getevents, m_context, 1L, long(m_waiting), events.data(), nullptr);
    } while (got < 0 && errno == EINTR);
    if (got < 0) { // cannot happen with a valid context: count every one as failed
        const int error = errno;
        // What it still holds must not reach a later batch: the next one makes another.
        s_context = 0;
        m_context = 0;
        for (size_t i = 0; i < m_waiting; ++i)
            ended.emplace_back(i, error);
        m_waiting = 0;
        return true;
    }
    for (long i = 0; i < got; ++i) {
        const io_event &event = events[size_t(i)];
        // A failure arrives as a negative errno: -5 is reported as 5.
        ended.emplace_back(size_t(event.data), event.res < 0 ? int(-event.res) : 0);
    }
    m_waiting -= size_t(got);
    return true;
}

aio_context_t DataSyncBatch::sharedContext()
{
    const pid_t process = ::getpid();
    if (s_madeIn != process || s_context == 0) {
        s_madeIn = process;
        if (::syscall(SYS_io_setup, Size, &s_context) != 0)
            s_context = 0;
    }
    return s_context;
}

namespace {
constexpr rlim_t OpenFilesWanted = 16384;
int openFilesRaisers = 0;
std::optional<rlimit> openFilesBefore;
} // namespace

rlim_t raiseOpenFiles()
{
    // Counted even when the limit stays as it is, so each call needs its releaseOpenFiles().
    ++openFilesRaisers;
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 1024;
    // With a soft limit of 1024 and a hard one of 4096, this gives 4096.
    const rlim_t most = std::min(limit.rlim_max, OpenFilesWanted);
    if (limit.rlim_cur >= most)
        return std::min(limit.rlim_cur, OpenFilesWanted);
    rlimit raised = limit;
    raised.rlim_cur = most;
    if (::setrlimit(RLIMIT_NOFILE, &raised) != 0)
        return limit.rlim_cur;
    if (!openFilesBefore)
        openFilesBefore = limit;
    return most;
}

void releaseOpenFiles()
{
    if (--openFilesRaisers == 0 && openFilesBefore) {
        ::setrlimit(RLIMIT_NOFILE, &*openFilesBefore);
        openFilesBefore.reset();
    }
}

} // namespace host

#pragma once

#include <linux/aio_abi.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <utility>
#include <vector>

// The sync batch: many files made durable side by side, each failure told apart.
namespace host {

// Files made durable together (Linux native AIO, no thread of ours): the file system joins
// their syncs into a few journal commits and cache flushes instead of one per file.
class DataSyncBatch
{
public:
    static constexpr int Size = 256; // open descriptors at a time, far below the usual limit

    DataSyncBatch();
    DataSyncBatch(const DataSyncBatch &) = delete;
    DataSyncBatch &operator=(const DataSyncBatch &) = delete;

    [[nodiscard]] bool available() const { return m_context != 0; }

    // Starts an fdatasync of each; false, with nothing started, where the system cannot.
    bool start(const std::vector<int> &fds);
    // Waits for a started sync to end, appending (position, error) for each; false when none
    // is left.
    bool wait(std::vector<std::pair<size_t, int>> &ended);

private:
    // One context for the process's life: tearing one down waits tens of milliseconds for the
    // kernel's grace period. A forked child does not inherit it and makes its own.
    static aio_context_t sharedContext();
    static inline aio_context_t s_context = 0;
    static inline pid_t s_madeIn = 0;

    aio_context_t m_context = 0;
    std::vector<iocb> m_blocks;
    std::vector<std::pair<size_t, int>> m_early;
    size_t m_waiting = 0;
};

// The soft limit on open files, raised toward the hard one while a staging keeps pages open:
// what it starts keeps the usual 1024. What may be open; undone by releaseOpenFiles().
rlim_t raiseOpenFiles();
void releaseOpenFiles();

} // namespace host

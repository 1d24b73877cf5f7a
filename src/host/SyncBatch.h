#pragma once

#include <linux/aio_abi.h>
#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <utility>
#include <vector>

// The sync batch: many files made durable side by side, each failure told apart.
namespace host {

// Files made durable together: the kernel runs the fdatasyncs side by side, so their writes
// overlap and the file system joins them into a few journal commits and disk cache flushes
// instead of one per file, and waits for no other program's data. Linux native asynchronous
// I/O, which needs no thread of ours.
class DataSyncBatch
{
public:
    static constexpr int Size = 256; // open descriptors at a time, far below the usual limit

    DataSyncBatch();
    DataSyncBatch(const DataSyncBatch &) = delete;
    DataSyncBatch &operator=(const DataSyncBatch &) = delete;

    [[nodiscard]] bool available() const { return m_context != 0; }

    // Starts an fdatasync of each descriptor. False, with nothing started, when this system
    // or file system cannot.
    bool start(const std::vector<int> &fds);
    // Waits for at least one started sync to end; appends (position, error) for each that
    // did. False once none is left to wait for.
    bool wait(std::vector<std::pair<size_t, int>> &ended);

private:
    // One context for the life of the process, made on first use: tearing one down waits for
    // the kernel's grace period, tens of milliseconds, which a build would pay every time.
    // The kernel frees it at exit. A forked child does not inherit it and makes its own.
    static aio_context_t sharedContext();
    static inline aio_context_t s_context = 0;
    static inline pid_t s_madeIn = 0;

    aio_context_t m_context = 0;
    std::vector<iocb> m_blocks;
    std::vector<std::pair<size_t, int>> m_early;
    size_t m_waiting = 0;
};

// The soft limit on open files, raised toward the hard one while a staging keeps pages open,
// for as long as any does: the usual soft limit of 1024 stays for the rest of the program and
// for what it starts. Returns what may be open meanwhile; each call is undone by one
// releaseOpenFiles().
rlim_t raiseOpenFiles();
void releaseOpenFiles();

} // namespace host

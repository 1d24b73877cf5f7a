#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

// Things a user can choose in a file dialog that are not a plain file: made for real, in a
// test's own folder. Only ever opened for reading by the code under test.
namespace oddfiles {

enum class Kind { NamedPipe, DeviceLink, Folder, Socket, SparseJustOverLimit, SparseHuge };

inline QString make(Kind kind, const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Kind::NamedPipe:
        return ::mkfifo(name.constData(), 0644) == 0 ? path : QString();
    case Kind::DeviceLink:
        return ::symlink("/dev/zero", name.constData()) == 0 ? path : QString();
    case Kind::Folder:
        return ::mkdir(name.constData(), 0755) == 0 ? path : QString();
    case Kind::Socket: {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        if (size_t(name.size()) >= sizeof(address.sun_path))
            return {};
        std::copy(name.begin(), name.end(), address.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0
            && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
        if (fd >= 0)
            ::close(fd); // the socket file stays
        return bound ? path : QString();
    }
    case Kind::SparseJustOverLimit:
    case Kind::SparseHuge: {
        // Holes only: no disk is used.
        const off_t size = kind == Kind::SparseHuge ? off_t(64) << 30 : (off_t(64) << 20) + 1;
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
        if (fd >= 0)
            ::close(fd);
        return made ? path : QString();
    }
    }
    return {};
}

// Makes a read that waits on a named pipe fail instead of hanging the test run: when
// the guarded step has not finished within its bound, it opens the pipe's write end and
// closes it again, which ends any read blocked in open() or read() with an empty file.
class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &fifo)
        : m_fifo(QFile::encodeName(fifo))
        , m_thread([this] { watch(); })
    { }
    PipeWatchdog(const PipeWatchdog &) = delete;
    PipeWatchdog &operator=(const PipeWatchdog &) = delete;
    ~PipeWatchdog() { finish(); }

    // Ends the watch; true when the guarded step had to be freed.
    bool finish()
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_fired;
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_wake.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; }))
            return;
        m_fired = true;
        lock.unlock();
        // Non-blocking: when nobody is waiting on the pipe, there is nothing to free.
        const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired {false};
    std::thread m_thread;
};

} // namespace oddfiles

Q_DECLARE_METATYPE(oddfiles::Kind)

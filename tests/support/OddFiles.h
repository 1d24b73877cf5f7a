#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <system_error>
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

// Makes a read that waits on a named pipe fail instead of hanging the test run: once the
// guarded thread is seen asleep on the pipe, it opens the pipe's write end and closes it
// again, which ends any read blocked in open() or read() with an empty file. Made on the
// thread whose step it guards.
class PipeWatchdog
{
public:
    explicit PipeWatchdog(const QString &fifo)
        : m_fifo(QFile::encodeName(fifo))
        , m_wchan("/proc/self/task/" + QByteArray::number(::gettid()) + "/wchan")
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
    // Where the kernel has the guarded thread asleep; empty when it cannot say.
    [[nodiscard]] QByteArray guardedSleepsIn() const
    {
        QFile wchan(QString::fromLatin1(m_wchan));
        return wchan.open(QIODevice::ReadOnly) ? wchan.readAll().trimmed() : QByteArray();
    }

    // True when some descriptor of this process is the pipe itself.
    [[nodiscard]] bool pipeIsOpen() const
    {
        struct stat fifo = {};
        if (::stat(m_fifo.constData(), &fifo) != 0)
            return false;
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
            struct stat target = {};
            if (::stat(entry.path().c_str(), &target) == 0 && target.st_dev == fifo.st_dev
                && target.st_ino == fifo.st_ino)
                return true;
        }
        return false;
    }

    // Asleep in opening a named pipe, which waits for a writer, or in reading this one.
    [[nodiscard]] bool guardedWaitsOnThePipe() const
    {
        const QByteArray where = guardedSleepsIn();
        return where == "wait_for_partner" || (where == "pipe_read" && pipeIsOpen());
    }

    void watch()
    {
        // A step that waits on the pipe waits until it is freed, so it is seen however busy
        // the machine is, and a step that is merely slow is never taken for one.
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return m_done; })) {
            lock.unlock();
            const bool waits = guardedWaitsOnThePipe();
            lock.lock();
            if (waits && !m_done)
                break;
        }
        if (m_done)
            return;
        m_fired = true;
        lock.unlock();
        // Non-blocking: when nobody is waiting on the pipe, there is nothing to free.
        const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
    }

    QByteArray m_fifo;
    QByteArray m_wchan; // of the guarded thread
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic<bool> m_fired {false};
    std::thread m_thread;
};

} // namespace oddfiles

Q_DECLARE_METATYPE(oddfiles::Kind)

namespace oddfiles {

// The one table of what each kind of file chosen as a template is refused with, for every
// test that chooses one: the columns kind and reason.
inline void templateRefusalRows()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << Kind::NamedPipe << "It is a named pipe, not a regular file.";
    QTest::newRow("link to /dev/zero") << Kind::DeviceLink << "It is a device, not a regular file.";
    QTest::newRow("folder") << Kind::Folder << "It is a folder, not a file.";
    QTest::newRow("socket") << Kind::Socket << "It is a socket, not a regular file.";
    QTest::newRow("one byte over 64 MiB")
        << Kind::SparseJustOverLimit
        << "It is 64 MiB (67108865 bytes); a template can be at most 64 MiB (67108864 bytes).";
    QTest::newRow("64 GiB sparse")
        << Kind::SparseHuge
        << "It is 64 GiB (68719476736 bytes); a template can be at most 64 MiB (67108864 bytes).";
}

} // namespace oddfiles

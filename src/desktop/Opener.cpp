#include "desktop/Opener.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace desktop {
namespace {
// Waits for child: true when it exited with status 0.
bool exitedCleanly(pid_t child)
{
    int status = 0;
    pid_t done;
    do
        done = ::waitpid(child, &status, 0);
    while (done < 0 && errno == EINTR);
    return done == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Between fork and exec only what is safe in a forked child of a threaded process.
[[noreturn]] void watch(int statusFd, const char *program, char *const argv[])
{
    // A grandchild, waited for by the system: the program may end first, no zombie left.
    if (const pid_t watcher = ::fork(); watcher != 0)
        ::_exit(watcher < 0 ? 1 : 0);
    const pid_t opener = ::fork();
    if (opener == 0) {
        ::close(statusFd);
        ::execve(program, argv, environ);
        ::_exit(127);
    }
    const char byte = opener > 0 && exitedCleanly(opener) ? 0 : 1;
    (void)!::write(statusFd, &byte, 1); // the program may have stopped listening
    ::_exit(0);
}
} // namespace

StartedOpener startOpener(QByteArray program, QByteArray argument)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return {};
    // Built before the fork: the child may not allocate.
    char *const argv[] = {program.data(), argument.data(), nullptr};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        watch(fds[1], program.constData(), argv);
    }
    ::close(fds[1]);
    if (child < 0 || !exitedCleanly(child)) {
        ::close(fds[0]);
        return {};
    }
    return {fds[0]};
}

bool openerSucceeded(int statusPipe)
{
    char byte = 1;
    ssize_t got;
    do
        got = ::read(statusPipe, &byte, 1);
    while (got < 0 && errno == EINTR);
    return got == 1 && byte == 0;
}

} // namespace desktop

#pragma once

#include <QByteArray>

#include <cstddef>
#include <functional>
#include <grp.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <optional>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs work in a forked child of the test, which the test's own state does not outlive:
// another user id (root passes every permission check and the sticky bit), a file size limit.
namespace inchild {

// setUp runs first in the child; work's bytes come back to the test. Nothing when setUp
// failed or the child did not finish.
inline std::optional<QByteArray> run(const std::function<bool()> &setUp,
                                     const std::function<QByteArray()> &work)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (!setUp())
            ::_exit(100);
        const QByteArray out = work();
        const ssize_t written = ::write(channel[1], out.constData(), size_t(out.size()));
        ::_exit(written == out.size() ? 0 : 101);
    }
    ::close(channel[1]);
    QByteArray in;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        in.append(buffer, n);
    ::close(channel[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status)
        || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return in;
}

// For setUp: becomes the user uid with only the group gid, for good (capabilities go too).
inline bool becomeUser(uid_t uid, gid_t gid)
{
    return ::setgroups(0, nullptr) == 0 && ::setresgid(gid, gid, gid) == 0
        && ::setresuid(uid, uid, uid) == 0;
}

// For setUp: the system call number fails with error from now on, as on a kernel or in a
// sandbox without it (a seccomp filter, which the child keeps until it ends).
inline bool refuseSystemCall(long number, int error)
{
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __u32(number), 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (__u32(error) & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program = {sizeof filter / sizeof filter[0], filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

} // namespace inchild

#ifndef RUNASNOBODY_H
#define RUNASNOBODY_H

// Runs a piece of test code in a forked child under the user "nobody", so that
// "cannot be read" cases can be tested although the suite runs as root (root reads
// every file whatever its mode). The child reports a text back through a pipe.

#include <QByteArray>

#include <functional>

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

// True when the child ran fn to the end; *out holds what fn returned.
inline bool runAsNobody(const std::function<QByteArray()> &fn, QByteArray *out)
{
    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd *pw = ::getpwnam("nobody")) {
        uid = pw->pw_uid;
        gid = pw->pw_gid;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(3);
        const QByteArray result = fn();
        const char *p = result.constData();
        qint64 left = result.size();
        while (left > 0) {
            const ssize_t n = ::write(fds[1], p, size_t(left));
            if (n <= 0)
                ::_exit(4);
            p += n;
            left -= n;
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    QByteArray result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.append(buffer, int(n));
    }
    ::close(fds[0]);
    int status = 0;
    if (::waitpid(pid, &status, 0) != pid)
        return false;
    *out = result;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#endif // RUNASNOBODY_H

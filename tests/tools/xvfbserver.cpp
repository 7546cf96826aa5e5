#include "xvfbserver.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

XvfbServer::~XvfbServer()
{
    stop();
}

bool XvfbServer::start()
{
    stop();
    m_display.clear();
    m_error.clear();
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("pipe: ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    const QByteArray dpi = QByteArray::number(m_dotsPerInch); // made before fork(): no malloc after
    m_pid = fork();
    if (m_pid < 0) {
        m_error = QStringLiteral("fork: ") + QString::fromLocal8Bit(std::strerror(errno));
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (m_pid == 0) {
        // A test that aborts (a fatal failure) must not leave its server running.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // -displayfd makes the server choose a free display and write its number on that
        // descriptor once it accepts clients, so nothing has to guess a number or wait for a
        // socket. The write end becomes descriptor 3 (without close-on-exec) for it.
        if (dup2(fds[1], 3) < 0)
            _exit(127);
        // The server's chatter stays out of the test's output.
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 0);
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        // -noreset keeps it serving between clients: by default it resets when the last one
        // leaves, and a client connecting during the reset is refused.
        if (m_dotsPerInch > 0)
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-dpi",
                dpi.constData(), "-nolisten", "tcp", "-noreset", static_cast<char *>(nullptr));
        else
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                "tcp", "-noreset", static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    QByteArray number;
    char c;
    for (;;) {
        const ssize_t n = read(fds[0], &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        number += c;
    }
    close(fds[0]);
    bool ok = false;
    number.toUInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb did not report a display number (is it installed?)");
        stop();
        return false;
    }
    m_display = QLatin1Char(':') + QString::fromLatin1(number);
    return true;
}

namespace {

// Qt's X11 platform loads Mesa's OpenGL driver as it starts, although the wizard draws
// nothing with OpenGL. On some processors Mesa's software driver keeps memory from its
// one-time set-up and is unloaded before the leak check, which then reports a leak without
// names that the sanitizer run can neither mend nor suppress; "none" loads no driver at all.
const char *const ClientSettings[][2] = {
    { "QT_QPA_PLATFORM", "xcb" },
    { "QT_XCB_GL_INTEGRATION", "none" },
};

} // namespace

bool XvfbServer::startForThisProcess()
{
    if (!start())
        return false;
    setenv("DISPLAY", m_display.toLatin1().constData(), 1);
    for (const auto &setting : ClientSettings)
        setenv(setting[0], setting[1], 1);
    return true;
}

QProcessEnvironment XvfbServer::clientEnvironment(QProcessEnvironment env) const
{
    env.insert(QStringLiteral("DISPLAY"), m_display);
    for (const auto &setting : ClientSettings)
        env.insert(QString::fromLatin1(setting[0]), QString::fromLatin1(setting[1]));
    return env;
}

void XvfbServer::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    // A server that ignores the request is killed after half a minute rather than holding the
    // test forever.
    int status = 0;
    for (int waited = 0; waited < 3000; ++waited) {
        const pid_t r = waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR)) {
            m_pid = -1;
            return;
        }
        const timespec tick { 0, 10 * 1000 * 1000 };
        nanosleep(&tick, nullptr);
    }
    kill(m_pid, SIGKILL);
    while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) { }
    m_pid = -1;
}

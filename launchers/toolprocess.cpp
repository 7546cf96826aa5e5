#include "toolprocess.h"

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

ToolProcess::ToolProcess(QObject *parent)
    : QProcess(parent)
{
}

ToolProcess::~ToolProcess()
{
    if (state() == NotRunning)
        return;
    signalGroup(SIGKILL);
    if (!waitForFinished(KillWaitMs)) {
        // A child that does not die even of SIGKILL hangs in the kernel (a dead network
        // file system); QProcess's own destructor would wait for it again. It is left to
        // the kernel and reaped whenever it ends.
        setProcessState(NotRunning);
    }
}

void ToolProcess::setupChildProcess()
{
    // Runs in the child between fork and exec: only async-signal-safe calls. A session
    // of its own also leaves the tool without a controlling terminal, so nothing it runs
    // can stop on reading one.
    ::setsid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void ToolProcess::signalGroup(int sig)
{
    const auto pid = static_cast<pid_t>(processId());
    if (pid <= 0)
        return;
    if (::kill(-pid, sig) != 0)
        ::kill(pid, sig); // the child has not called setsid() yet
}

bool ToolProcess::endGroup(int graceMs)
{
    const auto pid = static_cast<pid_t>(processId());
    if (pid <= 0)
        return true;
    // The tool alone is asked first, so that it can end what it started in its own order
    // (flatpak-builder stops its sandbox and unmounts its build directory); asking the
    // whole group at once ends those helpers under it and leaves it stuck.
    ::kill(pid, SIGTERM);
    bool ended = waitForFinished(graceMs);
    if (!ended) {
        signalGroup(SIGKILL);
        ended = waitForFinished(KillWaitMs);
    }
    // A tool that ended when asked ends what it started itself (flatpak-builder stops its
    // sandbox and unmounts its build directory through helpers of its group); signalling
    // the group after it would cut that clean-up short and leave a mount behind.
    return ended;
}

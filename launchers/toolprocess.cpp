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
    signalGroup(SIGTERM);
    bool ended = waitForFinished(graceMs);
    if (!ended) {
        signalGroup(SIGKILL);
        ended = waitForFinished(KillWaitMs);
    }
    // What the tool started and left behind (a child that ignored SIGTERM while the tool
    // ended) goes with it. The group's number stays taken while any member lives.
    if (ended)
        ::kill(-pid, SIGKILL);
    return ended;
}

#ifndef TOOLPROCESS_H
#define TOOLPROCESS_H

#include <QProcess>

// A QProcess for external tools. The child starts a session (and so a process group) of
// its own, so that ending it reaches every process the tool started, even when the tool
// ignores SIGTERM; it is told to end when the thread that started it goes (a wizard that
// dies no longer takes its tools along through the terminal's process group). No wait of
// this class is without a bound, not even the one in its destructor.
class ToolProcess : public QProcess {
    Q_OBJECT

public:
    // How long a child gets to end after SIGKILL before it is given up on.
    static constexpr int KillWaitMs = 3000;

    explicit ToolProcess(QObject *parent = nullptr);
    ~ToolProcess() override;

    // Sends sig to the child's whole process group; to the child alone while it has not
    // made its group yet. Does nothing when no child runs.
    void signalGroup(int sig);
    // SIGTERM to the group, up to graceMs for the child to end, then SIGKILL to the group
    // and up to KillWaitMs more. True when the child has ended (or none ran).
    bool endGroup(int graceMs);

protected:
    void setupChildProcess() override;

private:
    Q_DISABLE_COPY(ToolProcess)
};

#endif // TOOLPROCESS_H

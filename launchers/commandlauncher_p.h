#ifndef COMMANDLAUNCHER_P_H
#define COMMANDLAUNCHER_P_H

#include "commandlauncher.h"
#include "toolprocess.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// State of a CommandLauncher: the child process and what the next run needs.
class CommandLauncherPrivate : public QObject {
    Q_OBJECT

public:
    // Codes carried by privateEvent().
    enum PrivateEvent {
        CuiFinished = 1, // the child process has ended
        CuiStartFailed = 2, // the child process could not be started
    };

    explicit CommandLauncherPrivate(CommandLauncher *launcher);
    ~CommandLauncherPrivate() override;

    // Starts a run. Output of the previous run that nobody has read yet is kept for
    // readOutput(), since QProcess drops its buffers on a new start. When
    // reportStartFailure is set, a start failure raises CuiStartFailed from the event loop.
    void startProcess(const QString &program, const QStringList &args, bool applyWorkingDir,
        bool reportStartFailure);
    bool isIdle() const { return process.state() == QProcess::NotRunning; }
    // True when the last run has finished, normally and with exit code 0.
    bool lastRunSucceeded() const
    {
        return lastRunFinished && lastExitStatus == QProcess::NormalExit && lastExitCode == 0;
    }

    CommandLauncher *q;
    ToolProcess process;
    QString programPath;
    QString workingDir;
    QStringList arguments;

    QByteArray unreadOutput; // earlier runs' output not read yet, stdout then stderr
    int lastExitCode = 0;
    QProcess::ExitStatus lastExitStatus = QProcess::NormalExit;
    bool lastRunFinished = false;
    quint64 runId = 0; // tells a stale start failure from one of the current run
    bool reportStartFailure = false;

signals:
    void privateEvent(int eventType);

private slots:
    void onCuiFinished();
    void onCuiError(QProcess::ProcessError error);
};

#endif // COMMANDLAUNCHER_P_H

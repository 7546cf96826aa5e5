#include "commandlauncher.h"
#include "commandlauncher_p.h"

#include <QFileInfo>
#include <QTimer>

CommandLauncherPrivate::CommandLauncherPrivate(CommandLauncher *launcher)
    : q(launcher)
{
    connect(&process, SIGNAL(finished(int, QProcess::ExitStatus)), this, SLOT(onCuiFinished()));
    connect(&process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
        SLOT(onCuiError(QProcess::ProcessError)));
}

CommandLauncherPrivate::~CommandLauncherPrivate()
{
    // The end of a child stopped here must not reach a launcher that is being destroyed.
    process.disconnect(this);
    // Asked first, so that the tool can end its own children and clean up (a closed
    // wizard leaves nothing running); its whole process group is killed when it does not
    // end in time.
    process.endGroup(5000);
}

void CommandLauncherPrivate::startProcess(
    const QString &program, const QStringList &args, bool applyWorkingDir, bool report)
{
    if (process.isOpen()) {
        unreadOutput += process.readAllStandardOutput();
        unreadOutput += process.readAllStandardError();
    }
    ++runId;
    lastRunFinished = false;
    reportStartFailure = report;
    if (applyWorkingDir)
        process.setWorkingDirectory(workingDir);
    process.start(program, args, QIODevice::ReadWrite);
}

void CommandLauncherPrivate::onCuiFinished()
{
    lastExitCode = process.exitCode();
    lastExitStatus = process.exitStatus();
    lastRunFinished = true;
    emit privateEvent(CuiFinished);
}

void CommandLauncherPrivate::onCuiError(QProcess::ProcessError error)
{
    if (error != QProcess::FailedToStart || !reportStartFailure)
        return;
    reportStartFailure = false;
    // QProcess reports some start failures inside start() and others later; deferring
    // them all means the caller's operation has returned before the report arrives.
    const quint64 failedRun = runId;
    QTimer::singleShot(0, this, [this, failedRun] {
        if (failedRun == runId)
            emit privateEvent(CuiStartFailed);
    });
}

CommandLauncher::CommandLauncher()
    : d(new CommandLauncherPrivate(this))
{
    // Lets receivers use queued connections and signal spies on the status.
    qRegisterMetaType<CommandLauncher::launcher_status>("CommandLauncher::launcher_status");
    connect(d, SIGNAL(privateEvent(int)), this, SLOT(onPrivateEvent(int)));
}

CommandLauncher::~CommandLauncher()
{
    d->disconnect(this);
    delete d;
}

void CommandLauncher::replacePrivate(CommandLauncherPrivate *newPrivate)
{
    d->disconnect(this);
    delete d;
    d = newPrivate;
    connect(d, SIGNAL(privateEvent(int)), this, SLOT(onPrivateEvent(int)));
}

QString CommandLauncher::programPath() const
{
    return d->programPath;
}

bool CommandLauncher::setProgramPath(const QString &path)
{
    if (!QFileInfo::exists(path))
        return false;
    d->programPath = path;
    return true;
}

QStringList CommandLauncher::arguments() const
{
    return d->arguments;
}

void CommandLauncher::setArguments(const QStringList &args)
{
    d->arguments = args;
}

QString CommandLauncher::workingDir() const
{
    return d->workingDir;
}

void CommandLauncher::setWorkingDir(const QString &dir)
{
    d->workingDir = dir;
}

bool CommandLauncher::launch(bool wait)
{
    // Starting a QProcess that is still running does nothing; say so instead of
    // pretending a new run began.
    if (!d->isIdle())
        return false;
    d->startProcess(d->programPath, d->arguments, true, !wait);
    if (!wait)
        return true;
    if (!d->process.waitForStarted(30000))
        return false;
    return d->process.waitForFinished(-1);
}

int CommandLauncher::exitCode() const
{
    return d->lastExitCode;
}

QProcess::ExitStatus CommandLauncher::exitStatus() const
{
    return d->lastExitStatus;
}

bool CommandLauncher::succeeded() const
{
    return d->lastRunSucceeded();
}

QByteArray CommandLauncher::readOutput()
{
    QByteArray result = d->unreadOutput;
    if (d->process.isOpen()) {
        const QByteArray err = d->process.readAllStandardError();
        const QByteArray out = d->process.readAllStandardOutput();
        result += out + err;
    }
    d->unreadOutput.clear();
    return result;
}

void CommandLauncher::onPrivateEvent(int eventType)
{
    if (eventType == CommandLauncherPrivate::CuiFinished)
        emit launcher_status_changed(Finished);
    else if (eventType == CommandLauncherPrivate::CuiStartFailed)
        emit launcher_start_failed();
}

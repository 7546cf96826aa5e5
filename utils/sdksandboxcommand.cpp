#include "sdksandboxcommand.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

SdkSandboxCommand::SdkSandboxCommand(QObject *parent)
    : QObject(parent)
{
}

SdkSandboxCommand::~SdkSandboxCommand()
{
    stopProcess();
    delete scratch;
}

QString SdkSandboxCommand::newScratch()
{
    cancel();
    scratch = new QTemporaryDir();
    return scratch->isValid() ? scratch->path() : QString();
}

void SdkSandboxCommand::start(const QString &flatpak, const QString &sdk, const QString &program,
    const QString &sourceDir, const QStringList &arguments, int timeoutMs)
{
    stopProcess();
    ok = false;
    status = -1;
    limitMs = timeoutMs;
    errorOutput.clear();
    problemText.clear();
    earlyProblem.clear();

    const QString source = QFileInfo(sourceDir).absoluteFilePath();
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, SIGNAL(timeout()), this, SLOT(onTimeout()));
    // flatpak reads "PATH:ro" and splits on nothing else, but a ":" inside the path would be
    // taken for the start of that suffix.
    if (sdk.isEmpty()) {
        earlyProblem = tr("no SDK is installed");
    } else if (source.contains(QLatin1Char(':')) || !scratch || !scratch->isValid()
        || scratch->path().contains(QLatin1Char(':'))) {
        earlyProblem = tr("the folder cannot be shown to it");
    }
    if (!earlyProblem.isEmpty()) {
        // Reported from the event loop, as every other outcome is.
        timer->start(0);
        return;
    }

    process = new QProcess(this);
    process->setProgram(flatpak);
    QStringList words { QStringLiteral("run"), QStringLiteral("--sandbox"),
        QStringLiteral("--die-with-parent"), QStringLiteral("--unshare=network"),
        QStringLiteral("--filesystem=") + source + QStringLiteral(":ro"),
        QStringLiteral("--filesystem=") + scratch->path(),
        QStringLiteral("--cwd=") + scratch->path(), QStringLiteral("--command=") + program, sdk };
    words << arguments;
    process->setArguments(words);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
        SLOT(onProcessFinished(int, QProcess::ExitStatus)));
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
        SLOT(onProcessError(QProcess::ProcessError)));
    timer->start(timeoutMs);
    process->start();
}

void SdkSandboxCommand::cancel()
{
    stopProcess();
    delete scratch;
    scratch = nullptr;
}

bool SdkSandboxCommand::isRunning() const
{
    return process != nullptr;
}

void SdkSandboxCommand::stopProcess()
{
    if (timer) {
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }
    if (!process)
        return;
    process->disconnect(this);
    if (process->state() != QProcess::NotRunning) {
        process->kill();
        process->waitForFinished(5000);
    }
    process->deleteLater();
    process = nullptr;
}

void SdkSandboxCommand::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    errorOutput = process->readAllStandardError();
    status = exitStatus == QProcess::NormalExit ? exitCode : -1;
    if (exitStatus != QProcess::NormalExit)
        finish(false, tr("%1 ended abnormally").arg(process->program()));
    else
        finish(
            exitCode == 0, exitCode == 0 ? QString() : tr("it ended with status %1").arg(exitCode));
}

void SdkSandboxCommand::onProcessError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        finish(false, tr("%1 could not be started").arg(process->program()));
}

void SdkSandboxCommand::onTimeout()
{
    finish(false,
        earlyProblem.isEmpty() ? tr("it took longer than %1 seconds").arg(limitMs / 1000)
                               : earlyProblem);
}

void SdkSandboxCommand::finish(bool success, const QString &why)
{
    stopProcess();
    ok = success;
    problemText = why;
    emit finished();
}

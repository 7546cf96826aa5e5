#include "qmakeevaluator.h"

#include "qmakeevaluation.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

QmakeEvaluator::QmakeEvaluator(QObject *parent)
    : QObject(parent)
{
}

QmakeEvaluator::~QmakeEvaluator()
{
    stopProcess();
    delete scratch;
}

void QmakeEvaluator::start(
    const QString &flatpak, const QString &sdk, const QString &proFile, const QString &sourceDir)
{
    cancel();
    ok = false;
    projectList.clear();
    installList.clear();
    problemText.clear();
    earlyProblem.clear();
    sdkRef = sdk;

    const QString source = QFileInfo(sourceDir).absoluteFilePath();
    const QString project = QFileInfo(proFile).absoluteFilePath();
    scratch = new QTemporaryDir();
    // flatpak reads "PATH:ro" and splits on nothing else, but a ":" inside the path would be
    // taken for the start of that suffix.
    timer = new QTimer(this);
    timer->setSingleShot(true);
    connect(timer, SIGNAL(timeout()), this, SLOT(onTimeout()));
    if (sdk.isEmpty() || source.contains(QLatin1Char(':')) || !scratch->isValid()) {
        // Reported from the event loop, as every other outcome is.
        earlyProblem
            = sdk.isEmpty() ? tr("no SDK is installed") : tr("the folder cannot be shown to it");
        timer->start(0);
        return;
    }

    process = new QProcess(this);
    process->setProgram(flatpak);
    QStringList arguments { QStringLiteral("run"), QStringLiteral("--sandbox"),
        QStringLiteral("--die-with-parent"), QStringLiteral("--unshare=network"),
        QStringLiteral("--filesystem=") + source + QStringLiteral(":ro"),
        QStringLiteral("--filesystem=") + scratch->path(),
        QStringLiteral("--cwd=") + scratch->path(), QStringLiteral("--command=qmake"), sdk,
        // The same mode and prefix as the build's own qmake line, so that the same scopes
        // hold; the Makefiles go to the scratch folder.
        QStringLiteral("-r"), QStringLiteral("-config"), QStringLiteral("release"),
        QStringLiteral("PREFIX=/app"), project, QStringLiteral("-after") };
    arguments << QmakeEvaluation::afterStatements();
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, SIGNAL(finished(int, QProcess::ExitStatus)), this,
        SLOT(onProcessFinished(int, QProcess::ExitStatus)));
    connect(process, SIGNAL(errorOccurred(QProcess::ProcessError)), this,
        SLOT(onProcessError(QProcess::ProcessError)));
    timer->start(timeoutMs);
    process->start();
}

void QmakeEvaluator::cancel()
{
    stopProcess();
    delete scratch;
    scratch = nullptr;
}

bool QmakeEvaluator::isRunning() const
{
    return process != nullptr;
}

void QmakeEvaluator::stopProcess()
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

void QmakeEvaluator::onProcessFinished(int exitCode, QProcess::ExitStatus status)
{
    const QByteArray output = process->readAllStandardError();
    QList<QmakeProjectFile> projects;
    QList<QmakeInstallEntry> installs;
    const bool read = QmakeEvaluation::parse(output, &projects, &installs);
    if (status == QProcess::NormalExit && exitCode == 0 && read) {
        projectList = projects;
        installList = installs;
        finish(true, QString());
        return;
    }
    // The last line qmake wrote says why (a project file error, an SDK that is not there).
    QString why;
    const QList<QByteArray> lines = output.trimmed().split('\n');
    if (!lines.isEmpty())
        why = QString::fromUtf8(lines.last()).trimmed().left(200);
    finish(false, why.isEmpty() ? tr("qmake ended with status %1").arg(exitCode) : why);
}

void QmakeEvaluator::onProcessError(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart)
        finish(false, tr("%1 could not be started").arg(process->program()));
}

void QmakeEvaluator::onTimeout()
{
    finish(false,
        earlyProblem.isEmpty() ? tr("it took longer than %1 seconds").arg(timeoutMs / 1000)
                               : earlyProblem);
}

void QmakeEvaluator::finish(bool success, const QString &why)
{
    stopProcess();
    delete scratch;
    scratch = nullptr;
    ok = success;
    problemText = why;
    emit finished();
}

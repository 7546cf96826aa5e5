#include "qmakeevaluator.h"

#include "qmakeevaluation.h"
#include "sdksandboxcommand.h"

#include <QFileInfo>

QmakeEvaluator::QmakeEvaluator(QObject *parent)
    : QObject(parent)
    , command(new SdkSandboxCommand(this))
{
    connect(command, SIGNAL(finished()), this, SLOT(onCommandFinished()));
}

QmakeEvaluator::~QmakeEvaluator() = default;

void QmakeEvaluator::start(
    const QString &flatpak, const QString &sdk, const QString &proFile, const QString &sourceDir)
{
    ok = false;
    projectList.clear();
    installList.clear();
    problemText.clear();
    sdkRef = sdk;
    command->newScratch();
    // The same mode and prefix as the build's own qmake line, so that the same scopes hold;
    // the Makefiles go to the scratch folder.
    QStringList arguments { QStringLiteral("-r"), QStringLiteral("-config"),
        QStringLiteral("release"), QStringLiteral("PREFIX=/app"),
        QFileInfo(proFile).absoluteFilePath(), QStringLiteral("-after") };
    arguments << QmakeEvaluation::afterStatements();
    command->start(flatpak, sdk, QStringLiteral("qmake"), sourceDir, arguments, timeoutMs);
}

void QmakeEvaluator::cancel()
{
    command->cancel();
}

bool QmakeEvaluator::isRunning() const
{
    return command->isRunning();
}

void QmakeEvaluator::onCommandFinished()
{
    const QByteArray output = command->standardError();
    QList<QmakeProjectFile> projects;
    QList<QmakeInstallEntry> installs;
    const bool read = QmakeEvaluation::parse(output, &projects, &installs);
    command->cancel(); // the Makefiles are not needed
    ok = command->succeeded() && read;
    if (ok) {
        projectList = projects;
        installList = installs;
    } else if (command->exitCode() > 0) {
        // The last line qmake wrote says why (a project file error, an SDK that is not there).
        const QList<QByteArray> lines = output.trimmed().split('\n');
        const QString why
            = lines.isEmpty() ? QString() : QString::fromUtf8(lines.last()).trimmed().left(200);
        problemText
            = why.isEmpty() ? tr("qmake ended with status %1").arg(command->exitCode()) : why;
    } else {
        problemText
            = command->problem().isEmpty() ? tr("qmake read no project") : command->problem();
    }
    emit finished();
}

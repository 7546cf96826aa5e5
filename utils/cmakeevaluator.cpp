#include "cmakeevaluator.h"

#include "cmakeevaluation.h"
#include "sdksandboxcommand.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

CmakeEvaluator::CmakeEvaluator(QObject *parent)
    : QObject(parent)
    , command(new SdkSandboxCommand(this))
{
    connect(command, SIGNAL(finished()), this, SLOT(onCommandFinished()));
}

CmakeEvaluator::~CmakeEvaluator() = default;

void CmakeEvaluator::start(
    const QString &flatpak, const QString &sdk, const QString &listFile, const QString &sourceDir)
{
    ok = false;
    result = CmakeProject();
    problemText.clear();
    sdkRef = sdk;
    projectDir = QFileInfo(listFile).absolutePath();
    const QString scratch = command->newScratch();
    buildDir = scratch.isEmpty() ? QString() : scratch + QStringLiteral("/build");
    if (!buildDir.isEmpty()) {
        const QString query = CmakeEvaluation::queryFile(buildDir);
        QFile queryFile(query);
        if (!QDir().mkpath(QFileInfo(query).absolutePath())
            || !queryFile.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            buildDir.clear();
    }
    // An empty build folder leaves the scratch unmade: SdkSandboxCommand says so.
    if (buildDir.isEmpty())
        command->cancel();
    command->start(flatpak, sdk, QStringLiteral("cmake"), sourceDir,
        CmakeEvaluation::configureArguments(projectDir, buildDir), timeoutMs);
}

void CmakeEvaluator::cancel()
{
    command->cancel();
}

bool CmakeEvaluator::isRunning() const
{
    return command->isRunning();
}

void CmakeEvaluator::onCommandFinished()
{
    if (command->succeeded())
        result = CmakeEvaluation::readReply(buildDir, projectDir);
    command->cancel(); // the build folder is not needed any more
    ok = command->succeeded() && result.readable;
    if (ok) {
        emit finished();
        return;
    }
    result = CmakeProject();
    if (command->exitCode() > 0) {
        // cmake's first error says why (a package the SDK lacks, a mistake in the project).
        const QList<QByteArray> lines = command->standardError().split('\n');
        for (int i = 0; i < lines.size() && problemText.isEmpty(); ++i) {
            if (!lines.at(i).startsWith("CMake Error"))
                continue;
            // The message follows on the next non-empty line.
            QString message;
            for (int j = i + 1; j < lines.size() && message.isEmpty(); ++j)
                message = QString::fromUtf8(lines.at(j)).trimmed();
            problemText = message.left(200);
        }
        // Otherwise its last line (cmake missing from the SDK, for one).
        const QByteArray last = command->standardError().trimmed().split('\n').last();
        if (problemText.isEmpty())
            problemText = QString::fromUtf8(last).trimmed().left(200);
        if (problemText.isEmpty())
            problemText = tr("cmake ended with status %1").arg(command->exitCode());
    } else {
        problemText
            = command->problem().isEmpty() ? tr("cmake left no code model") : command->problem();
    }
    emit finished();
}

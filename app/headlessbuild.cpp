#include "headlessbuild.h"

#include "errortext.h"
#include "stagetext.h"
#include "updatetext.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

void writeTo(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

HeadlessBuild::HeadlessBuild(BuilderInstance *builder, bool verbose, QObject *parent)
    : QObject(parent)
    , builder(builder)
    , verbose(verbose)
    , loop(nullptr)
    , logReadPos(0)
    , status(-1)
{
    connect(builder, SIGNAL(builder_staged(BuilderInstance::BuilderStage)), this,
        SLOT(onBuilderStaged(BuilderInstance::BuilderStage)));
    connect(builder, SIGNAL(builder_error(BuilderInstance::BuilderErrorCode)), this,
        SLOT(onBuilderError(BuilderInstance::BuilderErrorCode)));
    connect(builder, SIGNAL(output_updated()), this, SLOT(onBuilderOutputUpdated()));
    connect(builder, SIGNAL(builder_finished()), this, SLOT(onBuilderFinished()));
}

HeadlessBuild::~HeadlessBuild() = default;

int HeadlessBuild::run()
{
    status = -1;
    logReadPos = 0;
    QEventLoop eventLoop;
    loop = &eventLoop;
    // The first stages are reported, and a refusal may end the build, before startBuild()
    // returns.
    builder->startBuild();
    if (status < 0)
        eventLoop.exec();
    loop = nullptr;
    return status;
}

int HeadlessBuild::exitStatus(BuilderInstance::BuilderErrorCode errCode)
{
    switch (errCode) {
    case BuilderInstance::NoError:
    case BuilderInstance::PermissionDenied:
    case BuilderInstance::BuildPathMissing:
    case BuilderInstance::RepoDirEmpty:
    case BuilderInstance::BuildDirEmpty:
        return int(errCode);
    case BuilderInstance::ProgramNotFound:
    case BuilderInstance::ProgramBusy:
    case BuilderInstance::BundleExportFailed:
    case BuilderInstance::CompilerFailed:
    case BuilderInstance::CompressorFailed:
    case BuilderInstance::RepositoryBuildFailed:
    case BuilderInstance::ExecutableNotWritten:
    case BuilderInstance::SourceNotAFile:
    case BuilderInstance::DesktopFilesFailed:
    case BuilderInstance::NotOwnFile:
    case BuilderInstance::RepositoryUpdateFailed:
    case BuilderInstance::SigningKeyFailed:
        // 129 and above: the same last two digits, 29 and above.
        return int(errCode) - 100;
    case BuilderInstance::UnknownError:
        break;
    }
    // Apart from every other status, and still below 126.
    return 99;
}

void HeadlessBuild::onBuilderStaged(BuilderInstance::BuilderStage stage)
{
    copyNewOutput();
    writeTo(stderr,
        QStringLiteral("[%1/%2] %3\n")
            .arg(int(stage))
            .arg(stageCount(builder->buildExecutable()))
            .arg(stageText(stage))
            .toLocal8Bit());
}

void HeadlessBuild::onBuilderOutputUpdated()
{
    copyNewOutput();
}

void HeadlessBuild::onBuilderError(BuilderInstance::BuilderErrorCode errCode)
{
    copyNewOutput();
    // An error that names no cause still ends the build: it must not pass for success.
    const int exitCode
        = exitStatus(errCode == BuilderInstance::NoError ? BuilderInstance::UnknownError : errCode);
    QString cause = buildErrorLine(errCode);
    if (!builder->failureReason().isEmpty())
        cause += QStringLiteral(": ") + builder->failureReason();
    QString message = tr("crateforge: build failed: %1 (exit status %2)").arg(cause).arg(exitCode);
    if (!builder->partialFile().isEmpty())
        message += tr("; a partly written file is left at %1").arg(builder->partialFile());
    if (!verbose && QFileInfo::exists(builder->logFile()))
        message += tr("; the tools' output is in %1").arg(builder->logFile());
    writeTo(stderr, message.toLocal8Bit() + '\n');
    end(exitCode);
}

void HeadlessBuild::onBuilderFinished()
{
    copyNewOutput();
    const QString package = builder->bundleFile();
    if (!QFileInfo(package).isFile()) {
        // A build with nothing to build ends without a package.
        writeTo(stderr, tr("crateforge: the build made no package\n").toLocal8Bit());
        end(exitStatus(BuilderInstance::UnknownError));
        return;
    }
    if (!builder->updateUrl().isEmpty())
        writeTo(stderr,
            updateNote(builder->repoDir(), builder->updateUrl(), builder->appID()).toLocal8Bit()
                + '\n');
    writeTo(stdout, QFileInfo(package).absoluteFilePath().toLocal8Bit() + '\n');
    end(0);
}

void HeadlessBuild::copyNewOutput()
{
    if (!verbose)
        return;
    QFile log(builder->logFile());
    if (!log.open(QIODevice::ReadOnly) || !log.seek(logReadPos))
        return;
    const QByteArray chunk = log.readAll();
    logReadPos += chunk.size();
    writeTo(stderr, chunk);
}

void HeadlessBuild::end(int processStatus)
{
    if (builder->logIncomplete())
        writeTo(stderr,
            tr("crateforge: the build log %1 is incomplete: some of the tools' output could not "
               "be written\n")
                .arg(builder->logFile())
                .toLocal8Bit());
    status = processStatus;
    if (loop)
        loop->quit();
}

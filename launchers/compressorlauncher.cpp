#include "compressorlauncher.h"
#include "compressorlauncher_p.h"

CompressorLauncherPrivate::~CompressorLauncherPrivate() = default;

CompressorLauncher::CompressorLauncher()
{
    qRegisterMetaType<CompressorLauncher::ErrorCode>("CompressorLauncher::ErrorCode");
    replacePrivate(new CompressorLauncherPrivate(this));
}

CompressorLauncher::~CompressorLauncher() = default;

bool CompressorLauncher::compress(const QString &source, const QString &archiveFile, int type,
    const QString &directory, const QStringList &excluded)
{
    if (d->programPath.isEmpty())
        d->programPath = QStringLiteral("tar");
    // A QProcess that is still running ignores a new start: the archive would never be made.
    if (!d->isIdle()) {
        emit compressorError(CompressFailed);
        return false;
    }

    QStringList args;
    if (!excluded.isEmpty()) {
        // Anchored and literal: an excluded "./out" is that entry, not every "out" below, and
        // a "*" or "[" in a folder's name is no pattern.
        args << QStringLiteral("--anchored") << QStringLiteral("--no-wildcards");
        for (const QString &entry : excluded)
            args << QStringLiteral("--exclude=") + entry;
    }
    switch (type) {
    case ZCompress:
        args << QStringLiteral("-Z");
        break;
    case Bzip2:
        args << QStringLiteral("-j");
        break;
    case Xz:
        args << QStringLiteral("-J");
        break;
    default:
        break;
    }
    args << QStringLiteral("-c") << QStringLiteral("-f") + archiveFile;
    if (!directory.isEmpty())
        args << QStringLiteral("-C") << directory;
    args << source;
    d->startProcess(d->programPath, args, true, true);
    return true;
}

void CompressorLauncher::onPrivateEvent(int eventType)
{
    if (eventType == CommandLauncherPrivate::CuiStartFailed
        || (eventType == CommandLauncherPrivate::CuiFinished && !d->lastRunSucceeded()))
        emit compressorError(CompressFailed);
    else
        CommandLauncher::onPrivateEvent(eventType);
}

#include "manifestdesktopfiles.h"

#include "appmodule.h"
#include "appsource.h"
#include "desktopfileset.h"
#include "manifestcontainer.h"
#include "shellquote.h"

#include <QFileInfo>
#include <QList>

ManifestDesktopFiles::Outcome ManifestDesktopFiles::add(
    ManifestContainer *manifest, const AppDesktopInfo &info, const QString &workingDir)
{
    manifest->setRenameDesktopFile(info.projectDesktopFile);
    const QString ownIcon = info.projectIconName;
    manifest->setRenameIcon(
        info.projectDesktopFile.isEmpty() || ownIcon == manifest->appID() ? QString() : ownIcon);
    manifest->setRenameAppDataFile(
        DesktopFileSet::appDataRename(manifest->appID(), info.projectAppDataFile));

    QList<DesktopFileSet::File> files;
    const DesktopFileSet::Result written
        = DesktopFileSet::write(workingDir + QStringLiteral("/desktop-files"), manifest->appID(),
            manifest->command(), info, &files);
    Outcome outcome;
    switch (written) {
    case DesktopFileSet::Written:
        break;
    case DesktopFileSet::BadAppId:
        outcome.reason
            = QStringLiteral("the application ID \"%1\" cannot name a file").arg(manifest->appID());
        outcome.result = NoneForId;
        break;
    case DesktopFileSet::IconUnreadable:
        outcome.reason
            = QStringLiteral("the icon \"%1\" cannot be read as a picture or an SVG file")
                  .arg(info.iconFile);
        outcome.result = IconRefused;
        break;
    case DesktopFileSet::IconNotAFile:
        outcome.reason
            = QStringLiteral("the icon \"%1\" is not a regular file (a folder, FIFO or device)")
                  .arg(info.iconFile);
        outcome.failureReason = outcome.reason;
        outcome.result = IconRefused;
        break;
    case DesktopFileSet::IconFileTooLarge:
        outcome.reason = QStringLiteral("the icon \"%1\" is larger than %2 MiB")
                             .arg(info.iconFile)
                             .arg(DesktopFileSet::MaxIconFileSize / (1024 * 1024));
        outcome.failureReason = outcome.reason;
        outcome.result = IconRefused;
        break;
    case DesktopFileSet::IconPictureTooLarge:
        outcome.reason
            = QStringLiteral("the icon \"%1\" declares a picture of more than %2 pixels a side")
                  .arg(info.iconFile)
                  .arg(DesktopFileSet::MaxIconSide);
        outcome.failureReason = outcome.reason;
        outcome.result = IconRefused;
        break;
    case DesktopFileSet::NotWritable:
        outcome.reason
            = QStringLiteral("they cannot be written into %1/desktop-files").arg(workingDir);
        outcome.result = NotWritten;
        break;
    }
    if (outcome.result != Added)
        return outcome;

    // The files become sources of the application's module, next to its own files, and are
    // installed once the project has installed itself.
    QList<AppModule> modules = manifest->modules();
    AppModule &module = modules.last();
    for (const DesktopFileSet::File &file : qAsConst(files)) {
        AppSource source;
        source.type = QStringLiteral("file");
        source.url = file.path;
        source.destFilename = QFileInfo(file.path).fileName();
        // post-install runs in the module's own folder, or with builddir in the folder
        // flatpak-builder makes inside it for the build (_flatpak_build).
        source.dest = module.subdir;
        module.sources.append(source);
        const QString from
            = module.builddir ? QStringLiteral("../") + source.destFilename : source.destFilename;
        module.postInstall.append(QStringLiteral("install -Dm644 ") + shellQuote(from)
            + QLatin1Char(' ') + shellQuote(file.installPath));
    }
    manifest->clearModules();
    for (const AppModule &m : qAsConst(modules))
        manifest->addModule(m);
    return outcome;
}

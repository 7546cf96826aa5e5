#include "errortext.h"

#include "buildpathfiles.h"

#include <QCoreApplication>

namespace {

QString wizardText(const char *text)
{
    return QCoreApplication::translate("BuildWizard", text);
}

QString headlessText(const char *text)
{
    return QCoreApplication::translate("HeadlessBuild", text);
}

} // namespace

BuildErrorBox buildErrorBox(BuilderInstance::BuilderErrorCode errCode,
    const BuilderInstance &builder, const QString &buildPath)
{
    switch (errCode) {
    case BuilderInstance::ProgramBusy:
        return { wizardText("Build tool busy"),
            wizardText("A build tool was asked to start while it was still running an earlier "
                       "step. The build was stopped; please start it again."),
            false };
    case BuilderInstance::RepoDirEmpty:
    case BuilderInstance::BuildDirEmpty:
        return { wizardText("Build folder missing"),
            wizardText("The build was given no folder for its %1 under the build path:\n%2\nThe "
                       "build was stopped; please start it again.")
                .arg(errCode == BuilderInstance::RepoDirEmpty ? wizardText("repository")
                                                              : wizardText("build directory"),
                    buildPath),
            false };
    case BuilderInstance::PermissionDenied:
        return { wizardText("Permission denied"),
            wizardText("Failed to create files or directories under build path:\n%1\nPlease "
                       "make sure that you have the right permission.")
                .arg(buildPath),
            false };
    case BuilderInstance::BuildPathMissing:
        return { wizardText("Build path missing"),
            wizardText("The build path you selected does not exist."), false };
    case BuilderInstance::ProgramNotFound:
        return { wizardText("Missing component"),
            wizardText("A program needed for the build could not be found or started. Please "
                       "make sure that flatpak-builder and flatpak are installed, and check the "
                       "build log for more information."),
            true };
    case BuilderInstance::BundleExportFailed:
        return { wizardText("Bundle exporting failed"),
            wizardText("Failed to export built repository as flatpak bundle file. Aborted."),
            true };
    case BuilderInstance::CompilerFailed:
        return { wizardText("Compiler failed"),
            wizardText("Failed to build additional sources with compiler in the host system."),
            true };
    case BuilderInstance::CompressorFailed:
        return { wizardText("Compressor failed"),
            wizardText(
                "Failed to prepare build sources with compressor in the host system. Aborted."),
            true };
    case BuilderInstance::DesktopFilesFailed:
        // The builder names what is wrong with a FIFO, a device or a huge picture.
        return { wizardText("Icon unreadable"),
            builder.failureReason().isEmpty()
                ? wizardText("The icon you picked for the application cannot be read as a "
                             "picture or an SVG file. Please pick another one.")
                : wizardText("The icon you picked for the application cannot be used: %1. "
                             "Please pick another one.")
                      .arg(builder.failureReason()),
            false };
    case BuilderInstance::RepositoryBuildFailed:
        return { wizardText("Repository building failed"),
            wizardText("flatpak-builder failed to build the repository. Please check the build "
                       "log for the reason."),
            true };
    case BuilderInstance::SourceNotAFile:
        return { wizardText("Source not usable"),
            wizardText("%1.\nAn archive, file or patch source must be a regular file; the build "
                       "would wait on this one forever. Please choose the file itself.")
                .arg(builder.failureReason()),
            false };
    case BuilderInstance::ExecutableNotWritten:
        return { wizardText("Installer not written"),
            wizardText("The self-installing executable could not take the place of the "
                       "bundle:\n%1\n\nThe bundle is kept unchanged at %2.")
                    .arg(builder.failureReason(), builder.bundleFile())
                + QLatin1Char('\n')
                + (builder.partialFile().isEmpty()
                        ? wizardText("The partly written executable was removed.")
                        : wizardText("A partly written executable is left at %1; you may delete "
                                     "it.")
                              .arg(builder.partialFile())),
            false };
    case BuilderInstance::NotOwnFile:
        return { wizardText("Not the build's own"), builder.failureReason(), false };
    case BuilderInstance::RepositoryUpdateFailed:
        return { wizardText("Web folder not made"),
            wizardText("flatpak build-update-repo failed to make the repository ready for the "
                       "web folder. Please check the build log for the reason."),
            true };
    case BuilderInstance::SigningKeyFailed:
        return { wizardText("Signing key not exported"),
            wizardText("The public part of the signing key could not be exported for the "
                       "package: %1.")
                .arg(builder.failureReason()),
            false };
    case BuilderInstance::NoError: // an error signal that names no cause still ends the build
    case BuilderInstance::UnknownError:
        break;
    }
    return { wizardText("Unknown error"),
        wizardText("An unknown error occurred; the build cannot go on. Please check the build "
                   "log for more information."),
        true };
}

QString buildErrorLine(BuilderInstance::BuilderErrorCode errCode)
{
    switch (errCode) {
    case BuilderInstance::PermissionDenied:
        return headlessText("files or directories could not be created under the build path");
    case BuilderInstance::RepoDirEmpty:
        return headlessText("no repository directory was set");
    case BuilderInstance::BuildDirEmpty:
        return headlessText("no build directory was set");
    case BuilderInstance::BuildPathMissing:
        return headlessText("the build path does not exist");
    case BuilderInstance::ProgramNotFound:
        return headlessText("a program of the build (flatpak-builder, flatpak, tar or gcc) could "
                            "not be found or started");
    case BuilderInstance::ProgramBusy:
        return headlessText("a program of the build was still running");
    case BuilderInstance::BundleExportFailed:
        return headlessText("flatpak build-bundle failed to export the bundle");
    case BuilderInstance::CompilerFailed:
        return headlessText("the installer could not be compiled");
    case BuilderInstance::CompressorFailed:
        return headlessText("tar failed to pack a directory source");
    case BuilderInstance::RepositoryBuildFailed:
        return headlessText("flatpak-builder failed to build the repository");
    case BuilderInstance::SourceNotAFile:
        return headlessText("a local archive, file or patch source is no regular file");
    case BuilderInstance::ExecutableNotWritten:
        return headlessText(
            "the self-installing executable could not replace the bundle, which was kept");
    case BuilderInstance::DesktopFilesFailed:
        return headlessText("the application's icon could not be read as a picture or an SVG file");
    case BuilderInstance::NotOwnFile:
        return headlessText("a folder the build would empty, or a file the package would "
                            "replace, was not made by Crateforge and was left as it is");
    case BuilderInstance::RepositoryUpdateFailed:
        return headlessText("flatpak build-update-repo failed to make the web folder's repository");
    case BuilderInstance::SigningKeyFailed:
        return headlessText("the signing key's public part could not be exported for the package");
    case BuilderInstance::NoError:
    case BuilderInstance::UnknownError:
        break;
    }
    return headlessText("the build stopped with an unknown error");
}

QString packageFileProblem(const QString &buildPath, const QString &packageFile)
{
    const QString clash = BuildPathFiles::collision(buildPath, packageFile);
    if (clash.isEmpty())
        return QString();
    return QCoreApplication::translate("BuildWizard",
        "The package file %1 would be overwritten by the build's own files (%2) in the build "
        "path.")
        .arg(packageFile, clash);
}

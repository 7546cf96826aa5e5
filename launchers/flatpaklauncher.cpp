#include "flatpaklauncher.h"
#include "flatpaklauncher_p.h"

#include <QFileInfo>
#include <QRegularExpression>

FlatpakLauncherPrivate::~FlatpakLauncherPrivate() = default;

// Option and value as one argument; the key's form is checked here as well, the last step
// before a command line.
bool FlatpakLauncher::appendSigning(QStringList &args) const
{
    if (priv()->gpgKey.isEmpty())
        return true;
    static const QRegularExpression keyForm(
        QStringLiteral("\\A(?:[0-9A-Fa-f]{16}|[0-9A-Fa-f]{40})\\z"));
    if (!keyForm.match(priv()->gpgKey).hasMatch())
        return false;
    args << QStringLiteral("--gpg-sign=") + priv()->gpgKey;
    if (!priv()->gpgHomeDir.isEmpty())
        args << QStringLiteral("--gpg-homedir=") + QFileInfo(priv()->gpgHomeDir).absoluteFilePath();
    return true;
}

FlatpakLauncherPrivate *FlatpakLauncher::priv() const
{
    return static_cast<FlatpakLauncherPrivate *>(d);
}

FlatpakLauncher::FlatpakLauncher()
{
    qRegisterMetaType<FlatpakLauncher::launcher_error_code>("FlatpakLauncher::launcher_error_code");
    replacePrivate(new FlatpakLauncherPrivate(this));
}

FlatpakLauncher::~FlatpakLauncher() = default;

QString FlatpakLauncher::flatpakPath() const
{
    return priv()->flatpakPath;
}

void FlatpakLauncher::setFlatpakPath(const QString &path)
{
    priv()->flatpakPath = path;
}

QString FlatpakLauncher::builderToolPath() const
{
    return priv()->builderToolPath;
}

void FlatpakLauncher::setBuilderToolPath(const QString &path)
{
    priv()->builderToolPath = path;
}

QString FlatpakLauncher::appID() const
{
    return priv()->appID;
}

void FlatpakLauncher::setAppID(const QString &appID)
{
    priv()->appID = appID;
}

QString FlatpakLauncher::repoDir() const
{
    return priv()->repoDir;
}

void FlatpakLauncher::setRepoDir(const QString &dir)
{
    priv()->repoDir = dir;
}

QString FlatpakLauncher::runtimeRepo() const
{
    return priv()->runtimeRepo;
}

void FlatpakLauncher::setRuntimeRepo(const QString &url)
{
    priv()->runtimeRepo = url;
}

bool FlatpakLauncher::buildRepo(const QString &manifestFile, const QString &buildDir)
{
    if (!QFileInfo::exists(priv()->builderToolPath)) {
        emit launcher_error(ProgramNotFound);
        return false;
    }
    // --ccache keeps a compiler cache in flatpak-builder's state directory, which is
    // .flatpak-builder in the working directory (the build path), so a rebuild after a
    // small change compiles only what changed.
    QStringList args { QStringLiteral("--force-clean"), QStringLiteral("--ccache") };
    if (!appendSigning(args))
        return false;
    if (priv()->repoDir.isEmpty()) {
        emit launcher_error(RepoDirEmpty);
        return false;
    }
    args << QStringLiteral("--repo") << priv()->repoDir;
    if (buildDir.isEmpty()) {
        emit launcher_error(BuildDirEmpty);
        return false;
    }
    args << buildDir;
    if (manifestFile.isEmpty())
        return false;
    args << manifestFile;
    return startTool(priv()->builderToolPath, args, true);
}

QString FlatpakLauncher::branch() const
{
    return priv()->branch;
}

void FlatpakLauncher::setBranch(const QString &branch)
{
    priv()->branch = branch;
}

QString FlatpakLauncher::repoUrl() const
{
    return priv()->repoUrl;
}

void FlatpakLauncher::setRepoUrl(const QString &url)
{
    priv()->repoUrl = url;
}

QString FlatpakLauncher::gpgKey() const
{
    return priv()->gpgKey;
}

void FlatpakLauncher::setGpgKey(const QString &key)
{
    priv()->gpgKey = key;
}

QString FlatpakLauncher::gpgHomeDir() const
{
    return priv()->gpgHomeDir;
}

void FlatpakLauncher::setGpgHomeDir(const QString &dir)
{
    priv()->gpgHomeDir = dir;
}

QString FlatpakLauncher::gpgKeysFile() const
{
    return priv()->gpgKeysFile;
}

void FlatpakLauncher::setGpgKeysFile(const QString &file)
{
    priv()->gpgKeysFile = file;
}

bool FlatpakLauncher::exportBundle(const QString &bundleFile)
{
    if (!QFileInfo::exists(priv()->flatpakPath)) {
        emit launcher_error(ProgramNotFound);
        return false;
    }
    QStringList args { QStringLiteral("build-bundle") };
    // One argument, option and value joined, so that no URL can pass for another option.
    if (!priv()->runtimeRepo.isEmpty())
        args << QStringLiteral("--runtime-repo=") + priv()->runtimeRepo;
    if (!priv()->repoUrl.isEmpty())
        args << QStringLiteral("--repo-url=") + priv()->repoUrl;
    if (!priv()->gpgKeysFile.isEmpty())
        args << QStringLiteral("--gpg-keys=") + QFileInfo(priv()->gpgKeysFile).absoluteFilePath();
    if (priv()->repoDir.isEmpty()) {
        emit launcher_error(RepoDirEmpty);
        return false;
    }
    args << priv()->repoDir;
    if (bundleFile.isEmpty())
        return false;
    args << bundleFile;
    if (priv()->appID.isEmpty()) {
        emit launcher_error(AppIdEmpty);
        return false;
    }
    args << priv()->appID;
    // Without it build-bundle exports "master", whatever branch the build made.
    if (!priv()->branch.isEmpty()) {
        // The characters flatpak allows in a branch; a leading "-" would pass for an option.
        static const QRegularExpression branchName(
            QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]*\\z"));
        if (!branchName.match(priv()->branch).hasMatch())
            return false;
        args << priv()->branch;
    }
    // The bundle export runs where the last repository build ran.
    return startTool(priv()->flatpakPath, args, false);
}

bool FlatpakLauncher::updateRepo()
{
    if (!QFileInfo::exists(priv()->flatpakPath)) {
        emit launcher_error(ProgramNotFound);
        return false;
    }
    if (priv()->repoDir.isEmpty()) {
        emit launcher_error(RepoDirEmpty);
        return false;
    }
    // Signed with the commits' key, so that a client checking signatures takes the summary
    // (the list of what the folder offers, read first). The path is absolute, so that no
    // folder name passes for an option.
    QStringList args { QStringLiteral("build-update-repo"),
        QStringLiteral("--generate-static-deltas") };
    if (!appendSigning(args))
        return false;
    args << QFileInfo(priv()->repoDir).absoluteFilePath();
    return startTool(priv()->flatpakPath, args, false);
}

bool FlatpakLauncher::runInBuild(
    const QString &manifestFile, const QString &buildDir, const QStringList &commandLine)
{
    if (!QFileInfo::exists(priv()->builderToolPath)) {
        emit launcher_error(ProgramNotFound);
        return false;
    }
    if (buildDir.isEmpty()) {
        emit launcher_error(BuildDirEmpty);
        return false;
    }
    // flatpak-builder reads its own options only up to the build directory; what follows the
    // manifest is the command and its arguments, whatever they look like.
    if (manifestFile.isEmpty() || commandLine.isEmpty() || commandLine.first().isEmpty())
        return false;
    QStringList args { QStringLiteral("--run"), QFileInfo(buildDir).absoluteFilePath(),
        QFileInfo(manifestFile).absoluteFilePath() };
    args << commandLine;
    return startTool(priv()->builderToolPath, args, true);
}

bool FlatpakLauncher::installBundle(const QString &bundleFile, bool forUser)
{
    if (!QFileInfo::exists(priv()->flatpakPath)) {
        emit launcher_error(ProgramNotFound);
        return false;
    }
    if (bundleFile.isEmpty())
        return false;
    // -y: without a terminal flatpak would answer its own question with "n". The path is
    // absolute, so that no file name passes for an option.
    const QStringList args { QStringLiteral("install"),
        forUser ? QStringLiteral("--user") : QStringLiteral("--system"), QStringLiteral("-y"),
        QStringLiteral("--noninteractive"), QStringLiteral("--bundle"),
        QFileInfo(bundleFile).absoluteFilePath() };
    return startTool(priv()->flatpakPath, args, false);
}

bool FlatpakLauncher::startTool(
    const QString &program, const QStringList &args, bool applyWorkingDir)
{
    // A QProcess that is still running ignores a new start; without this check the caller
    // would wait for a Finished that belongs to the earlier run.
    if (!priv()->isIdle()) {
        emit launcher_error(ProgramBusy);
        return false;
    }
    priv()->startProcess(program, args, applyWorkingDir, true);
    emit launcher_status_changed(Running);
    priv()->arguments = args;
    return true;
}

void FlatpakLauncher::onPrivateEvent(int eventType)
{
    if (eventType == CommandLauncherPrivate::CuiStartFailed)
        emit launcher_error(ProgramNotFound);
    else
        CommandLauncher::onPrivateEvent(eventType);
}

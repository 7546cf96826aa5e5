#ifndef BUILDERINSTANCE_H
#define BUILDERINSTANCE_H

#include "appbuildoptions.h"
#include "appdesktopinfo.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class BuilderInstancePrivate;

// The build pipeline: settings, the module and source list, and the step machine
// that prepares sources, writes the manifest, runs flatpak-builder and flatpak
// build-bundle and, on request, makes a self-installing executable.
class BuilderInstance : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString flatpakPath READ flatpakPath WRITE setFlatpakPath)
    Q_PROPERTY(QString builderToolPath READ builderToolPath WRITE setBuilderToolPath)
    Q_PROPERTY(
        QString installerCompilerPath READ installerCompilerPath WRITE setInstallerCompilerPath)
    Q_PROPERTY(QString workingDir READ workingDir WRITE setWorkingDir)
    Q_PROPERTY(QString buildDir READ buildDir WRITE setBuildDir)
    Q_PROPERTY(QString repoDir READ repoDir WRITE setRepoDir)
    Q_PROPERTY(QString runtimeRepo READ runtimeRepo WRITE setRuntimeRepo)
    Q_PROPERTY(QString updateUrl READ updateUrl WRITE setUpdateUrl)
    Q_PROPERTY(QString bundleFile READ bundleFile WRITE setBundleFile)
    Q_PROPERTY(QString logFile READ logFile WRITE setLogFile)
    Q_PROPERTY(QString appID READ appID WRITE setAppID)
    Q_PROPERTY(QString branch READ branch WRITE setBranch)
    Q_PROPERTY(QString runtime READ runtime WRITE setRuntime)
    Q_PROPERTY(QString runtimeVer READ runtimeVer WRITE setRuntimeVer)
    Q_PROPERTY(QString sdkName READ sdkName WRITE setSdkName)
    Q_PROPERTY(QString runCmd READ runCmd WRITE setRunCmd)
    Q_PROPERTY(QString ownName READ ownName WRITE setOwnName)
    Q_PROPERTY(AppPermissions permission READ permission WRITE setPermission)
    Q_PROPERTY(InstallScope installScope READ installScope WRITE setInstallScope)
    Q_PROPERTY(QString gpgKey READ gpgKey WRITE setGpgKey)

public:
    // What the sandbox lets the application reach (flatpak's finish-args). The rule from
    // these to the manifest's arguments, and from older settings files' flags, is
    // SandboxPermissions (sandboxpermissions.h).
    enum AppPermission {
        ShareIpc = 0x001,
        SocketX11 = 0x002, // X11 even on Wayland; the wizard offers Wayland with X11 fallback
        SocketPulseAudio = 0x004,
        ShareNetwork = 0x008,
        SocketSystemBus = 0x010,
        DeviceDri = 0x020,
        // Read only from older settings files: made FilesystemHome or FilesystemHost
        // writable; now each folder has a writable flag of its own.
        FilesystemWritable = 0x040,
        FilesystemHome = 0x080,
        FilesystemHost = 0x100,
        SocketWayland = 0x200,
        SocketFallbackX11 = 0x400, // X11 only where there is no Wayland
        TalkNotifications = 0x800, // org.freedesktop.Notifications
        TalkStatusNotifier = 0x1000, // org.kde.StatusNotifierWatcher: a tray icon
        FilesystemDocuments = 0x2000,
        FilesystemPictures = 0x4000,
        FilesystemMusic = 0x8000,
        FilesystemVideos = 0x10000,
        FilesystemDownload = 0x20000,
        // A folder above given read/write rather than read-only.
        FilesystemDocumentsWritable = 0x40000,
        FilesystemPicturesWritable = 0x80000,
        FilesystemMusicWritable = 0x100000,
        FilesystemVideosWritable = 0x200000,
        FilesystemDownloadWritable = 0x400000,
        FilesystemHomeWritable = 0x800000,
        FilesystemHostWritable = 0x1000000,
    };
    Q_DECLARE_FLAGS(AppPermissions, AppPermission)
    Q_FLAG(AppPermissions)

    // Where the self-installing executable installs when its user names no scope
    // (--user, --system on its command line).
    enum InstallScope {
        SystemInstall = 0, // for all users
        UserInstall = 1, // for the user who runs it
    };
    Q_ENUM(InstallScope)

    enum BuilderStage {
        PreparingSources = 1,
        BuildingManifest = 2,
        BuildingRepository = 3,
        ExportingBundle = 4,
        BuildingExecutable = 5,
    };
    Q_ENUM(BuilderStage)

    enum BuilderErrorCode {
        NoError = 0,
        PermissionDenied = 1,
        BuildPathMissing = 2,
        RepoDirEmpty = 3,
        BuildDirEmpty = 4,
        ProgramNotFound = 129, // a program of the build is missing or cannot be started
        ProgramBusy = 130,
        BundleExportFailed = 131,
        CompilerFailed = 132,
        CompressorFailed = 133,
        RepositoryBuildFailed = 134, // flatpak-builder ended with an error
        // The self-installing executable could not replace the bundle; the bundle is kept
        // (failureReason() says why, partialFile() names a part left behind).
        ExecutableNotWritten = 135,
        // A local archive, file or patch source is no regular file (a FIFO, a device, a
        // folder); failureReason() names it.
        SourceNotAFile = 136,
        DesktopFilesFailed = 137, // the desktop files could not be made (reason in the log)
        // A folder the build would empty or a file the package would replace was not made
        // by the builder; it was left as it is (failureReason() names it).
        NotOwnFile = 138,
        // flatpak build-update-repo could not make the repository ready for a web folder.
        RepositoryUpdateFailed = 139,
        // The signing key's public part could not be exported for the bundle (failureReason()
        // says why: gpg missing or failing, no such key).
        SigningKeyFailed = 140,
        UnknownError = 255,
    };
    Q_ENUM(BuilderErrorCode)

    enum SourceType {
        UnknownSource = 0,
        ArchiveSource = 1,
        GitSource = 2,
        BzrSource = 3,
        FileSource = 4,
        ScriptSource = 5,
        ShellSource = 6,
        PatchSource = 7,
        DirectorySource = 8,
    };
    Q_ENUM(SourceType)

    BuilderInstance();
    ~BuilderInstance() override;

    QString flatpakPath() const;
    void setFlatpakPath(const QString &path);
    QString builderToolPath() const;
    void setBuilderToolPath(const QString &path);
    // The C compiler of the self-installing executable's stub: musl-gcc links it statically,
    // any other gcc against glibc. Empty (the default): musl-gcc where it is installed, else
    // gcc.
    QString installerCompilerPath() const;
    void setInstallerCompilerPath(const QString &path);
    QString workingDir() const;
    void setWorkingDir(const QString &dir);
    QString buildDir() const;
    void setBuildDir(const QString &dir);
    QString repoDir() const;
    void setRepoDir(const QString &dir);
    // URL of the .flatpakrepo file that provides the runtime, stored in the bundle so that
    // installing it can fetch the runtime; empty: the bundle names no runtime repository.
    QString runtimeRepo() const;
    void setRuntimeRepo(const QString &url);
    // The public address (http or https) of the web folder the repository is uploaded to;
    // empty: none. When set, the build also makes the repository servable from there (summary
    // and static deltas), writes ID.flatpakref and ID.flatpakrepo into it (WebFolder), and the
    // bundle names it as the origin updates come from.
    QString updateUrl() const;
    void setUpdateUrl(const QString &url);
    QString bundleFile() const;
    void setBundleFile(const QString &file);
    QString logFile() const;
    void setLogFile(const QString &file);
    QString appID() const;
    void setAppID(const QString &appID);
    QString branch() const;
    void setBranch(const QString &branch);
    QString runtime() const;
    void setRuntime(const QString &runtime);
    QString runtimeVer() const;
    void setRuntimeVer(const QString &version);
    QString sdkName() const;
    void setSdkName(const QString &sdkName);
    QString runCmd() const;
    void setRunCmd(const QString &command);
    QString ownName() const;
    void setOwnName(const QString &name);
    AppPermissions permission() const;
    void setPermission(AppPermissions permission);

    bool buildExecutable() const;
    void setBuildExecutable(bool build);
    // The key the package is signed with: a fingerprint (40 hexadecimal digits) or long key
    // ID (16) of one of the user's secret keys (GNUPGHOME's keyring when it is set). With one,
    // flatpak-builder signs the repository's commit, the key's public part is exported into
    // the build path (signingKeyFileName()) and the bundle carries it, so that installing the
    // bundle checks the signature; the self-installing executable names the key. With a web
    // folder (updateUrl()) its summary is signed too, and ID.flatpakref and ID.flatpakrepo
    // carry the public key, so that a remote added from either checks signatures. Empty (the
    // default): nothing is signed.
    QString gpgKey() const;
    void setGpgKey(const QString &key);
    // The public key file's name in the build path.
    static QString signingKeyFileName();
    InstallScope installScope() const;
    void setInstallScope(InstallScope scope);

    // The manifest's build options; their compiler and linker flags reach the build.
    AppBuildOptions buildOptions() const;
    void setBuildOptions(const AppBuildOptions &options);
    // With desktopFiles on, the build writes the application's desktop entry, icon and
    // metainfo into the working directory and installs them from its last module (or has
    // flatpak-builder rename the project's own desktop file and icon). Off by default.
    bool desktopFiles() const;
    void setDesktopFiles(bool make);
    AppDesktopInfo desktopInfo() const;
    void setDesktopInfo(const AppDesktopInfo &info);

    // Module and source list; ids stay valid while other entries come and go.
    int addModule();
    void removeModule(int moduleId);
    // Drops every module and source; ids start again at 1.
    void clearModules();
    QVector<int> getModuleList() const;
    QString getModuleName(int moduleId) const;
    void setModuleName(int moduleId, const QString &name);
    // The folder inside the sources that the module is configured, built and installed in
    // (flatpak-builder's "subdir"); empty: the top.
    QString getModuleSubdir(int moduleId) const;
    void setModuleSubdir(int moduleId, const QString &subdir);
    // flatpak-builder's "buildsystem" (empty: its default, a configure script and make),
    // "builddir" (built in a folder of its own) and "config-opts" of the module.
    QString getModuleBuildsystem(int moduleId) const;
    void setModuleBuildsystem(int moduleId, const QString &buildsystem);
    bool getModuleBuilddir(int moduleId) const;
    void setModuleBuilddir(int moduleId, bool builddir);
    QStringList getModuleConfigOpts(int moduleId) const;
    void setModuleConfigOpts(int moduleId, const QStringList &options);
    // "build-commands" (the simple build system's) and "no-autogen" (true unless set).
    QStringList getModuleBuildCommands(int moduleId) const;
    void setModuleBuildCommands(int moduleId, const QStringList &commands);
    bool getModuleNoAutogen(int moduleId) const;
    void setModuleNoAutogen(int moduleId, bool noAutogen);
    int addSource(int moduleId);
    void removeSource(int sourceId);
    QVector<int> getSourceList(int moduleId) const;
    SourceType getSourceType(int sourceId) const;
    void setSourceType(int sourceId, SourceType type);
    QString getSourceLocation(int sourceId) const;
    void setSourceLocation(int sourceId, const QString &location);
    QString getSourceVersion(int sourceId) const;
    void setSourceVersion(int sourceId, const QString &version);
    // A git source's commit (40 hexadecimal digits) or else tag, in place of a branch.
    QString getSourceGitReference(int sourceId) const;
    void setSourceGitReference(int sourceId, const QString &reference);
    QString getSourceCommands(int sourceId) const;
    void setSourceCommands(int sourceId, const QString &commands);
    // An archive's or file's SHA-256 (hexadecimal), and the folder inside the build
    // directory a source goes to; both written into the manifest when set.
    QString getSourceSha256(int sourceId) const;
    void setSourceSha256(int sourceId, const QString &sha256);
    QString getSourceDest(int sourceId) const;
    void setSourceDest(int sourceId, const QString &dest);
    static QString sourceTypeName(SourceType type);

    // Starts a build. A call while a build runs has no effect: that build goes on.
    void startBuild();
    // The manifest the last build wrote; empty before one did.
    QString manifestFile() const;

    // What the system said about the last failure that has a reason of its own (empty
    // otherwise), and a partly written file that failure left behind (empty when none).
    QString failureReason() const;
    QString partialFile() const;
    // Whether some of the tools' output of the last build is not in the log file (it could
    // not be written; what was held in memory is written at the next flush that succeeds).
    bool logIncomplete() const;

signals:
    void builder_error(BuilderInstance::BuilderErrorCode errCode);
    void builder_staged(BuilderInstance::BuilderStage stage);
    void builder_finished();
    void output_updated();

private slots:
    void onPrivateEvent(int eventType);

private:
    // Moves the build on by one step: from idle, the start; then, as each asynchronous
    // step ends, the next.
    void advanceBuild();

    Q_DISABLE_COPY(BuilderInstance)
    friend class BuilderInstancePrivate;
    BuilderInstancePrivate *d;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(BuilderInstance::AppPermissions)

#endif // BUILDERINSTANCE_H

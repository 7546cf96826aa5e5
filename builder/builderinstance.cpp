/*
 * Drives a package build from one program to the next without blocking on them. startBuild()
 * enters advanceBuild(), which starts the work of a step and returns; when a launched program
 * ends, the private object's signal brings in onPrivateEvent(), which checks the result and calls
 * advanceBuild() again. Both methods share d->step, which guards against a second start and
 * decides which finished events count, so it must name a step before that step's program starts.
 * The remaining methods hand settings and the module and source list to the private object, where
 * the steps read them as they are reached, so they belong before startBuild().
 */
#include "builderinstance.h"
#include "builderinstance_p.h"

#include "launchererrors.h"

#include <QFileInfo>

// ---------------------------------------------------------------------------------------
// Construction

BuilderInstance::BuilderInstance()
    : d(new BuilderInstancePrivate(this))
{
    // The string form is matched by name and argument types at run time. Renaming the signal or
    // the slot on one side still compiles, but the build would then stop after its first program.
    connect(d, SIGNAL(privateEvent(int)), this, SLOT(onPrivateEvent(int)));
}

BuilderInstance::~BuilderInstance()
{
    // Done in the destructor body, so d goes while the QObject base it was given a pointer to
    // still exists.
    delete d;
}

// ---------------------------------------------------------------------------------------
// The step machine

void BuilderInstance::startBuild()
{
    // A second start would run the steps of the running build again, from wherever it is.
    if (d->step != BuilderInstancePrivate::Idle)
        return;
    advanceBuild();
}

// On entry d->step names the step that has just ended, not the one to begin. Each case sets the
// next step, starts its work and returns; an optional step that is not wanted is skipped by
// falling through. With no signing key and no update URL, for example, RunningBuilder falls
// through two cases and goes straight to RunningBundleExport.
void BuilderInstance::advanceBuild()
{
    using Step = BuilderInstancePrivate::BuildStep;
    switch (d->step) {
    case Step::Idle:
        // The results of the previous build are cleared only here, so they stay readable until the
        // next start.
        d->failureReason.clear();
        d->partialFile.clear();
        d->summedSources.clear();
        d->signingFingerprint.clear();
        d->signingUserId.clear();
        d->signingPublicKey.clear();
        // Tested before the log or any other file is touched. An empty path, a missing folder or a
        // plain file in its place all end the build here.
        if (!QFileInfo(d->workingDir).isDir()) {
            d->fail(BuildPathMissing);
            return;
        }
        // The log is started first, so that a build path that cannot be written shows as an
        // incomplete log as well as in the error.
        d->flushLog(false);
        // On false nothing more is started and no error is raised at this point. The step has not
        // been moved on from Idle yet.
        if (!d->claimOwnFiles())
            return;
        d->timer.start();
        // Set before prepareSources(), because onPrivateEvent() drops every event while the step
        // is Idle and accepts CompressorFinished only in PackingSources.
        d->step = Step::PackingSources;
        emit builder_staged(PreparingSources);
        // The manifest object outlives a build, so its modules are emptied before each one. The
        // list the caller filled in through addModule() is a separate object and stays as it is.
        d->manifest.clearModules();
        // True means the build can go on at once, in this same call. On false this call ends, and
        // a CompressorFinished event that reports success calls prepareSources() again.
        if (!d->prepareSources())
            return;
        Q_FALLTHROUGH();
    // Reached in two ways: by falling through when no packing has to be waited for, or from
    // onPrivateEvent() after the last source was packed.
    case Step::PackingSources:
        d->step = Step::WritingManifest;
        emit builder_staged(BuildingManifest);
        // The manifest is made within this call, so its outcome is handled here and not through an
        // event. Having nothing to build ends the build through finish(), not as a failure.
        switch (d->buildManifest()) {
        case BuilderInstancePrivate::NothingToBuild:
            d->finish();
            return;
        case BuilderInstancePrivate::ManifestNotWritten:
            d->fail(PermissionDenied);
            return;
        case BuilderInstancePrivate::DesktopFilesNotMade:
            d->fail(DesktopFilesFailed);
            return;
        case BuilderInstancePrivate::ManifestWritten:
            break;
        }
        // The step changes before the program is started, since a FlatpakFinished event that
        // arrived under WritingManifest would be ignored.
        d->step = Step::RunningBuilder;
        emit builder_staged(BuildingRepository);
        d->buildRepository();
        return;
    case Step::WritingManifest:
        d->step = Step::RunningBuilder;
        emit builder_staged(BuildingRepository);
        d->buildRepository();
        return;
    case Step::RunningBuilder:
        // The key's public part, for the web folder's files and the bundle; like the web
        // folder, part of building the repository.
        if (!d->gpgKey.isEmpty()) {
            // No stage is announced for this step, and onPrivateEvent() accepts no finished event
            // in it, so the private class has to move the build on from here.
            d->step = Step::ExportingKey;
            d->exportKey();
            return;
        }
        Q_FALLTHROUGH();
    case Step::ExportingKey:
        // The web folder is the repository itself.
        if (!d->updateUrl.isEmpty()) {
            // When the program of this step ends, onPrivateEvent() also writes the web folder's
            // files before the bundle is exported.
            d->step = Step::UpdatingRepository;
            d->updateRepository();
            return;
        }
        Q_FALLTHROUGH();
    case Step::UpdatingRepository:
        d->step = Step::RunningBundleExport;
        emit builder_staged(ExportingBundle);
        d->buildBundle();
        return;
    case Step::RunningBundleExport:
        // Read only now, so a change made through setBuildExecutable() during the earlier steps
        // still decides whether the build ends with the bundle.
        if (!d->buildExecutable) {
            d->finish();
            return;
        }
        // The stub is compiled twice, with true and then with false. Each pass has a step of its
        // own, because both end with the same CompilerFinished event and only the step tells which
        // pass is over.
        d->step = Step::CompilingStub;
        emit builder_staged(BuildingExecutable);
        d->buildInstaller(true);
        return;
    case Step::CompilingStub:
        d->step = Step::CompilingSizedStub;
        d->buildInstaller(false);
        return;
    case Step::CompilingSizedStub:
        // Like ExportingKey, this step has no finished event in onPrivateEvent(); the next call of
        // advanceBuild() ends the build.
        d->step = Step::JoiningBundle;
        d->appendBundle();
        return;
    case Step::JoiningBundle:
        d->finish();
        return;
    }
}

void BuilderInstance::onPrivateEvent(int eventType)
{
    // Launcher events reach only a running build, and only the step whose program they
    // report on.
    using Step = BuilderInstancePrivate::BuildStep;
    // Copied once, so that the checks after the log flush and the helper calls all judge the step
    // in which the event arrived, even if d->step has changed by then.
    const Step step = d->step;
    if (step == Step::Idle)
        return;

    switch (eventType) {
    // Three steps share this event, so the step picks the error code: a failed program gives
    // RepositoryUpdateFailed in UpdatingRepository, but BundleExportFailed in RunningBundleExport.
    case BuilderInstancePrivate::FlatpakFinished:
        if (step != Step::RunningBuilder && step != Step::UpdatingRepository
            && step != Step::RunningBundleExport)
            return;
        // The finished program's last output reaches the log before the next stage starts.
        d->flushLog(true);
        if (!d->flatpakCui.succeeded()) {
            d->fail(step == Step::RunningBuilder       ? RepositoryBuildFailed
                    : step == Step::UpdatingRepository ? RepositoryUpdateFailed
                                                       : BundleExportFailed);
            return;
        }
        // On false the build does not advance, and no error is raised at this point.
        if (step == Step::UpdatingRepository && !d->writeWebFolder())
            return;
        // A successful exit is not enough for the bundle: bundleExported() must agree as well,
        // before a later step builds on the file.
        if (step == Step::RunningBundleExport && !d->bundleExported()) {
            d->fail(BundleExportFailed);
            return;
        }
        advanceBuild();
        return;
    case BuilderInstancePrivate::CompilerFinished:
        if (step != Step::CompilingStub && step != Step::CompilingSizedStub)
            return;
        d->flushLog(true);
        if (!d->gccCui.succeeded()) {
            d->fail(CompilerFailed);
            return;
        }
        advanceBuild();
        return;
    case BuilderInstancePrivate::CompressorFinished:
        // A negative packingIndex means that no source is being packed, so the event has nothing
        // to report on.
        if (step != Step::PackingSources || d->packingIndex < 0)
            return;
        d->flushLog(true);
        if (!d->compressor.succeeded()) {
            d->fail(CompressorFailed);
            return;
        }
        // The finished source is dealt with before prepareSources() looks at what is left. Only
        // when that returns true does the build leave PackingSources for the manifest.
        d->sourcePacked();
        if (d->prepareSources())
            advanceBuild();
        return;
    // The three error events are not compared with the step: in any step but Idle they fail the
    // build, with the launcher's own error translated to a BuilderErrorCode.
    case BuilderInstancePrivate::FlatpakError:
        d->fail(builderError(d->flatpakError));
        return;
    case BuilderInstancePrivate::CompilerError:
        d->fail(builderError(d->gccError));
        return;
    case BuilderInstancePrivate::CompressorError:
        d->fail(builderError(d->compressorError));
        return;
    default:
        // An event number without a case fails the running build, so a new private event needs a
        // case here.
        d->fail(UnknownError);
        return;
    }
}

// ---------------------------------------------------------------------------------------
// Results of the last build

QString BuilderInstance::failureReason() const
{
    return d->failureReason;
}

QString BuilderInstance::partialFile() const
{
    return d->partialFile;
}

bool BuilderInstance::logIncomplete() const
{
    return d->log.incomplete();
}

QString BuilderInstance::manifestFile() const
{
    // Not among the results that advanceBuild() clears at the start of a build.
    return d->manifestFile;
}

// ---------------------------------------------------------------------------------------
// Properties, modules and sources

QString BuilderInstance::flatpakPath() const
{
    // Settings live in three places: the tool paths and runtime repository in flatpakCui, what
    // describes the application in the manifest, and the rest directly in the private object.
    return d->flatpakCui.flatpakPath();
}
void BuilderInstance::setFlatpakPath(const QString &path)
{
    d->flatpakCui.setFlatpakPath(path);
}
QString BuilderInstance::builderToolPath() const
{
    return d->flatpakCui.builderToolPath();
}
void BuilderInstance::setBuilderToolPath(const QString &path)
{
    d->flatpakCui.setBuilderToolPath(path);
}
QString BuilderInstance::installerCompilerPath() const
{
    return d->installerCompilerPath;
}
void BuilderInstance::setInstallerCompilerPath(const QString &path)
{
    d->installerCompilerPath = path;
}
QString BuilderInstance::workingDir() const
{
    return d->workingDir;
}
void BuilderInstance::setWorkingDir(const QString &dir)
{
    // Stored without a check; a path that is no folder shows only when a build starts, as
    // BuildPathMissing.
    d->workingDir = dir;
}
QString BuilderInstance::buildDir() const
{
    return d->buildDir;
}
void BuilderInstance::setBuildDir(const QString &dir)
{
    d->buildDir = dir;
}
QString BuilderInstance::repoDir() const
{
    return d->repoDir;
}
void BuilderInstance::setRepoDir(const QString &dir)
{
    d->repoDir = dir;
}
QString BuilderInstance::runtimeRepo() const
{
    return d->flatpakCui.runtimeRepo();
}
void BuilderInstance::setRuntimeRepo(const QString &url)
{
    d->flatpakCui.setRuntimeRepo(url);
}
QString BuilderInstance::updateUrl() const
{
    return d->updateUrl;
}
void BuilderInstance::setUpdateUrl(const QString &url)
{
    // A non-empty address adds the UpdatingRepository step; it is looked at once the repository is
    // built and any key exported.
    d->updateUrl = url;
}
QString BuilderInstance::bundleFile() const
{
    return d->bundleFile;
}
void BuilderInstance::setBundleFile(const QString &file)
{
    d->bundleFile = file;
}
QString BuilderInstance::logFile() const
{
    return d->logFile;
}
void BuilderInstance::setLogFile(const QString &file)
{
    d->logFile = file;
}
QString BuilderInstance::appID() const
{
    return d->manifest.appID();
}
void BuilderInstance::setAppID(const QString &appID)
{
    d->manifest.setAppID(appID);
}
QString BuilderInstance::branch() const
{
    return d->manifest.branch();
}
void BuilderInstance::setBranch(const QString &branch)
{
    d->manifest.setBranch(branch);
}
QString BuilderInstance::runtime() const
{
    return d->manifest.runtime();
}
void BuilderInstance::setRuntime(const QString &runtime)
{
    d->manifest.setRuntime(runtime);
}
QString BuilderInstance::runtimeVer() const
{
    return d->manifest.runtimeVer();
}
void BuilderInstance::setRuntimeVer(const QString &version)
{
    d->manifest.setRuntimeVer(version);
}
QString BuilderInstance::sdkName() const
{
    return d->manifest.sdkName();
}
void BuilderInstance::setSdkName(const QString &sdkName)
{
    d->manifest.setSdkName(sdkName);
}
QString BuilderInstance::runCmd() const
{
    return d->manifest.command();
}
void BuilderInstance::setRunCmd(const QString &command)
{
    d->manifest.setCommand(command);
}
QString BuilderInstance::ownName() const
{
    return d->ownName;
}
void BuilderInstance::setOwnName(const QString &name)
{
    d->ownName = name;
}
BuilderInstance::AppPermissions BuilderInstance::permission() const
{
    return AppPermissions(d->permission);
}
void BuilderInstance::setPermission(AppPermissions permission)
{
    // Held as a plain int, which keeps every bit, so permission() returns the same set: ShareIpc
    // with ShareNetwork is stored as 0x009.
    d->permission = static_cast<int>(permission);
}
QString BuilderInstance::gpgKey() const
{
    return d->gpgKey;
}
void BuilderInstance::setGpgKey(const QString &key)
{
    // A non-empty key adds the ExportingKey step after the repository is built.
    d->gpgKey = key;
}
QString BuilderInstance::signingKeyFileName()
{
    return QStringLiteral("signing-key.gpg");
}
bool BuilderInstance::buildExecutable() const
{
    return d->buildExecutable;
}
void BuilderInstance::setBuildExecutable(bool build)
{
    d->buildExecutable = build;
}
BuilderInstance::InstallScope BuilderInstance::installScope() const
{
    return d->installScope;
}
void BuilderInstance::setInstallScope(InstallScope scope)
{
    d->installScope = scope;
}
AppBuildOptions BuilderInstance::buildOptions() const
{
    return d->manifest.buildOptions();
}
void BuilderInstance::setBuildOptions(const AppBuildOptions &options)
{
    d->manifest.setBuildOptions(options);
}
bool BuilderInstance::desktopFiles() const
{
    return d->desktopFiles;
}
void BuilderInstance::setDesktopFiles(bool make)
{
    d->desktopFiles = make;
}
AppDesktopInfo BuilderInstance::desktopInfo() const
{
    return d->desktopInfo;
}
void BuilderInstance::setDesktopInfo(const AppDesktopInfo &info)
{
    d->desktopInfo = info;
}
int BuilderInstance::addModule()
{
    return d->modules.addModule();
}
void BuilderInstance::removeModule(int moduleId)
{
    d->modules.removeModule(moduleId);
}
void BuilderInstance::clearModules()
{
    d->modules.clear();
}
QVector<int> BuilderInstance::getModuleList() const
{
    return d->modules.moduleIds();
}
QString BuilderInstance::getModuleName(int moduleId) const
{
    return d->modules.moduleName(moduleId);
}
void BuilderInstance::setModuleName(int moduleId, const QString &name)
{
    d->modules.setModuleName(moduleId, name);
}
QString BuilderInstance::getModuleSubdir(int moduleId) const
{
    return d->modules.moduleSubdir(moduleId);
}
void BuilderInstance::setModuleSubdir(int moduleId, const QString &subdir)
{
    d->modules.setModuleSubdir(moduleId, subdir);
}
QString BuilderInstance::getModuleBuildsystem(int moduleId) const
{
    return d->modules.moduleBuildsystem(moduleId);
}
void BuilderInstance::setModuleBuildsystem(int moduleId, const QString &buildsystem)
{
    d->modules.setModuleBuildsystem(moduleId, buildsystem);
}
bool BuilderInstance::getModuleBuilddir(int moduleId) const
{
    return d->modules.moduleBuilddir(moduleId);
}
void BuilderInstance::setModuleBuilddir(int moduleId, bool builddir)
{
    d->modules.setModuleBuilddir(moduleId, builddir);
}
QStringList BuilderInstance::getModuleConfigOpts(int moduleId) const
{
    return d->modules.moduleConfigOpts(moduleId);
}
void BuilderInstance::setModuleConfigOpts(int moduleId, const QStringList &options)
{
    d->modules.setModuleConfigOpts(moduleId, options);
}
QStringList BuilderInstance::getModuleBuildCommands(int moduleId) const
{
    return d->modules.moduleBuildCommands(moduleId);
}
void BuilderInstance::setModuleBuildCommands(int moduleId, const QStringList &commands)
{
    d->modules.setModuleBuildCommands(moduleId, commands);
}
bool BuilderInstance::getModuleNoAutogen(int moduleId) const
{
    return d->modules.moduleNoAutogen(moduleId);
}
void BuilderInstance::setModuleNoAutogen(int moduleId, bool noAutogen)
{
    d->modules.setModuleNoAutogen(moduleId, noAutogen);
}
// Takes a module id, while the other source calls, apart from getSourceList(), take the source id
// returned here. Both are plain ints, so the compiler does not catch a mix-up.
int BuilderInstance::addSource(int moduleId)
{
    return d->modules.addSource(moduleId);
}
void BuilderInstance::removeSource(int sourceId)
{
    d->modules.removeSource(sourceId);
}
QVector<int> BuilderInstance::getSourceList(int moduleId) const
{
    return d->modules.sourceIds(moduleId);
}
BuilderInstance::SourceType BuilderInstance::getSourceType(int sourceId) const
{
    return d->modules.sourceType(sourceId);
}
void BuilderInstance::setSourceType(int sourceId, SourceType type)
{
    d->modules.setSourceType(sourceId, type);
}
QString BuilderInstance::getSourceLocation(int sourceId) const
{
    return d->modules.sourceLocation(sourceId);
}
void BuilderInstance::setSourceLocation(int sourceId, const QString &location)
{
    d->modules.setSourceLocation(sourceId, location);
}
QString BuilderInstance::getSourceVersion(int sourceId) const
{
    return d->modules.sourceVersion(sourceId);
}
void BuilderInstance::setSourceVersion(int sourceId, const QString &version)
{
    d->modules.setSourceVersion(sourceId, version);
}
QString BuilderInstance::getSourceGitReference(int sourceId) const
{
    return d->modules.sourceGitReference(sourceId);
}
void BuilderInstance::setSourceGitReference(int sourceId, const QString &reference)
{
    d->modules.setSourceGitReference(sourceId, reference);
}
QString BuilderInstance::getSourceCommands(int sourceId) const
{
    return d->modules.sourceCommands(sourceId);
}
void BuilderInstance::setSourceCommands(int sourceId, const QString &commands)
{
    d->modules.setSourceCommands(sourceId, commands);
}
QString BuilderInstance::getSourceSha256(int sourceId) const
{
    return d->modules.sourceSha256(sourceId);
}
void BuilderInstance::setSourceSha256(int sourceId, const QString &sha256)
{
    d->modules.setSourceSha256(sourceId, sha256);
}
QString BuilderInstance::getSourceDest(int sourceId) const
{
    return d->modules.sourceDest(sourceId);
}
void BuilderInstance::setSourceDest(int sourceId, const QString &dest)
{
    d->modules.setSourceDest(sourceId, dest);
}
QString BuilderInstance::sourceTypeName(SourceType type)
{
    // There is no default case, so a compiler that warns about unhandled enum values can point out
    // a new SourceType that has no name yet.
    switch (type) {
    case ArchiveSource:
        return QStringLiteral("Archive File");
    case GitSource:
        return QStringLiteral("Git Repo");
    case BzrSource:
        return QStringLiteral("Bzr Repo");
    case FileSource:
        return QStringLiteral("Single File");
    case ScriptSource:
        return QStringLiteral("Script File");
    case ShellSource:
        return QStringLiteral("Shell Command");
    case PatchSource:
        return QStringLiteral("Patch File");
    case DirectorySource:
        return QStringLiteral("Directory");
    case UnknownSource:
        break;
    }
    // Reached for UnknownSource and for a number outside the enum, such as 9 cast to SourceType.
    return QStringLiteral("Unknown");
}

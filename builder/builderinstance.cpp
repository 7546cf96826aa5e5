#include "builderinstance.h"
#include "builderinstance_p.h"

#include "exportedcommit.h"
#include "launchererrors.h"
#include "manifestdesktopfiles.h"

#include "filechecksum.h"
#include "gpgkeyring.h"
#include "installerstubcompile.h"
#include "installertemplate.h"
#include "ownfiles.h"
#include "pathrules.h"
#include "payloadjoiner.h"
#include "safefile.h"
#include "sandboxpermissions.h"
#include "webfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

// The signing key's public part goes whole into the web folder's files; one key with its
// signatures is far smaller.
const qint64 MaxPublicKeySize = 1 << 20;

// What a local source that must be a file is instead ("a FIFO"), or an empty text when it
// is a regular file or not there at all (flatpak-builder reports a missing one). stat()
// never waits on what it looks at; opening a FIFO waits for a writer, and a device may
// never end.
QString nonFileKind(const QString &path)
{
    struct stat info { };
    if (!path.startsWith(QLatin1Char('/'))
        || ::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode))
        return QString();
    if (S_ISFIFO(info.st_mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(info.st_mode))
        return QStringLiteral("a socket");
    if (S_ISDIR(info.st_mode))
        return QStringLiteral("a folder");
    return QStringLiteral("no regular file");
}

bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

} // namespace

// ---------------------------------------------------------------------------------------
// Construction

BuilderInstance::BuilderInstance()
    : d(new BuilderInstancePrivate(this))
{
    connect(d, SIGNAL(privateEvent(int)), this, SLOT(onPrivateEvent(int)));
}

BuilderInstance::~BuilderInstance()
{
    delete d;
}

BuilderInstancePrivate::BuilderInstancePrivate(BuilderInstance *builder)
    : q(builder)
{
    timer.setInterval(2000);
    connect(&compressor, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)), this,
        SLOT(onCompressorStatusChanged(CommandLauncher::launcher_status)));
    connect(&compressor, SIGNAL(compressorError(CompressorLauncher::ErrorCode)), this,
        SLOT(onCompressorError(CompressorLauncher::ErrorCode)));
    connect(&flatpakCui, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)), this,
        SLOT(onFlatpakCuiStatusChanged(CommandLauncher::launcher_status)));
    connect(&flatpakCui, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)), this,
        SLOT(onFlatpakCuiError(FlatpakLauncher::launcher_error_code)));
    connect(&gccCui, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)), this,
        SLOT(onGCCCuiStatusChanged(CommandLauncher::launcher_status)));
    connect(&gccCui, SIGNAL(launcherError(GCCLauncher::ErrorCode)), this,
        SLOT(onGCCCuiError(GCCLauncher::ErrorCode)));
    connect(&timer, SIGNAL(timeout()), this, SLOT(onTimerTimeout()));
}

BuilderInstancePrivate::~BuilderInstancePrivate()
{
    // A child still running is killed when its launcher goes; its end must not reach a
    // builder that is being destroyed.
    timer.stop();
    stopWorker();
    compressor.disconnect(this);
    flatpakCui.disconnect(this);
    gccCui.disconnect(this);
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

void BuilderInstance::advanceBuild()
{
    using Step = BuilderInstancePrivate::BuildStep;
    switch (d->step) {
    case Step::Idle:
        d->failureReason.clear();
        d->partialFile.clear();
        d->summedSources.clear();
        d->signingFingerprint.clear();
        d->signingUserId.clear();
        d->signingPublicKey.clear();
        if (!QFileInfo(d->workingDir).isDir()) {
            d->fail(BuildPathMissing);
            return;
        }
        // The log is started first, so that a build path that cannot be written shows as an
        // incomplete log as well as in the error.
        d->flushLog(false);
        if (!d->claimOwnFiles())
            return;
        d->timer.start();
        d->step = Step::PackingSources;
        emit builder_staged(PreparingSources);
        d->manifest.clearModules();
        if (!d->prepareSources())
            return;
        Q_FALLTHROUGH();
    case Step::PackingSources:
        d->step = Step::WritingManifest;
        emit builder_staged(BuildingManifest);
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
            d->step = Step::ExportingKey;
            d->exportKey();
            return;
        }
        Q_FALLTHROUGH();
    case Step::ExportingKey:
        // The web folder is the repository itself.
        if (!d->updateUrl.isEmpty()) {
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
        if (!d->buildExecutable) {
            d->finish();
            return;
        }
        d->step = Step::CompilingStub;
        emit builder_staged(BuildingExecutable);
        d->buildInstaller(true);
        return;
    case Step::CompilingStub:
        d->step = Step::CompilingSizedStub;
        d->buildInstaller(false);
        return;
    case Step::CompilingSizedStub:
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
    const Step step = d->step;
    if (step == Step::Idle)
        return;

    switch (eventType) {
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
        if (step == Step::UpdatingRepository && !d->writeWebFolder())
            return;
        if (step == Step::RunningBundleExport && !isNonEmptyFile(d->bundleFile)) {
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
        if (step != Step::PackingSources || d->packingIndex < 0)
            return;
        d->flushLog(true);
        if (!d->compressor.succeeded()) {
            d->fail(CompressorFailed);
            return;
        }
        d->sourcePacked();
        if (d->prepareSources())
            advanceBuild();
        return;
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
        d->fail(UnknownError);
        return;
    }
}

// ---------------------------------------------------------------------------------------
// The steps

bool BuilderInstancePrivate::prepareSources()
{
    QList<AppSource> &sourceList = modules.sourceList;
    if (sourceList.isEmpty())
        return true;

    for (int i = 0; i < sourceList.size(); ++i) {
        AppSource &source = sourceList[i];
        const QString localPath = QString(source.url).remove(QStringLiteral("file://"));
        // flatpak-builder reads these as files: a FIFO or a device would hold the build (and
        // the checksum below) forever.
        if (source.type == QLatin1String("archive") || source.type == QLatin1String("file")
            || source.type == QLatin1String("patch")) {
            for (const QString &path : { localPath, source.path }) {
                const QString kind = nonFileKind(path);
                if (!kind.isEmpty()) {
                    failureReason = QStringLiteral("%1 is %2, not a file").arg(path, kind);
                    log.keep(failureReason.toUtf8() + '\n'); // the log tells it too
                    fail(BuilderInstance::SourceNotAFile);
                    return false;
                }
            }
        }
        // A checksum the user gave stands; otherwise a local archive is checked by its
        // SHA-256 sum (flatpak-builder and app stores no longer trust MD5), made on the worker
        // (onWorkerFinished() comes back here). An archive that cannot be read here (a download)
        // gets none rather than an empty one, which flatpak-builder refuses.
        if (source.type == QLatin1String("archive") && source.checksum.isEmpty()
            && source.sha256.isEmpty() && !summedSources.contains(i)) {
            summedSources.insert(i);
            summingIndex = i;
            startChecksum(localPath, Sha256);
            return false;
        }
        if (source.type == QLatin1String("custom_directory")) {
            // A build path inside the folder would be packed into itself: the archive being
            // written, and from the second build on the build and the repository.
            const QString folder = realPath(localPath);
            const QString build = realPath(workingDir);
            QStringList excluded;
            if (build == folder) {
                failureReason = QStringLiteral(
                    "the build path is the directory source %1 itself, so the build would be "
                    "packed into its own source; choose a build path in a folder of its own")
                                    .arg(localPath);
                fail(BuilderInstance::CompressorFailed);
                return false;
            }
            if (isWithinDirectory(build, folder))
                excluded << QStringLiteral("./") + QDir(folder).relativeFilePath(build);
            packingIndex = i;
            packingArchive = workingDir + QStringLiteral("/source_%1.tar").arg(i + 1);
            // tar would write through a link standing at the archive's name.
            QFile::remove(packingArchive);
            // tar enters the folder itself: one that is missing or closed is its own error,
            // with the folder's name, in the log.
            compressor.setWorkingDir(workingDir);
            compressor.compress(QStringLiteral("."), packingArchive, 0, localPath, excluded);
            return false;
        }
    }

    if (!manifest.modules().isEmpty())
        return true;

    const QList<AppModule> withSources = modules.modulesWithSources();
    for (const AppModule &module : withSources)
        manifest.addModule(module);
    return true;
}

bool BuilderInstancePrivate::claimOwnFiles()
{
    // flatpak-builder empties the build folder (--force-clean) and fills the repository;
    // the export and the join replace the package file. Checked before anything is written.
    QString problem;
    bool unwritable = false;
    for (const QString &dir : { buildDir, repoDir }) {
        if (problem.isEmpty() && !dir.isEmpty()) {
            const QFileInfo info(dir);
            problem = OwnFiles::claimFolder(info.absolutePath(), info.fileName(), &unwritable);
        }
    }
    if (problem.isEmpty() && !bundleFile.isEmpty())
        problem = OwnFiles::packageFileProblem(bundleFile);
    if (problem.isEmpty())
        return true;
    failureReason = problem;
    log.keep(problem.toUtf8() + '\n');
    // A build path that cannot be written is reported as such, as any other write into it is.
    fail(unwritable ? BuilderInstance::PermissionDenied : BuilderInstance::NotOwnFile);
    return false;
}

void BuilderInstancePrivate::sourcePacked()
{
    if (packingIndex < 0 || packingIndex >= modules.sourceList.size())
        return;
    AppSource &source = modules.sourceList[packingIndex];
    source.url = QStringLiteral("file://") + packingArchive;
    source.type = QStringLiteral("archive");
    packingIndex = -1;
}

BuilderInstancePrivate::ManifestResult BuilderInstancePrivate::addDesktopFiles()
{
    const ManifestDesktopFiles::Outcome outcome
        = ManifestDesktopFiles::add(&manifest, desktopInfo, workingDir);
    if (!outcome.failureReason.isEmpty())
        failureReason = outcome.failureReason;
    if (!outcome.reason.isEmpty()) {
        // Written with the tools' output, at the flush of the failure that follows.
        log.keep(QStringLiteral("Desktop files not made: %1.\n").arg(outcome.reason).toUtf8());
    }
    switch (outcome.result) {
    case ManifestDesktopFiles::Added:
    case ManifestDesktopFiles::NoneForId:
        return ManifestWritten;
    case ManifestDesktopFiles::IconRefused:
        return DesktopFilesNotMade;
    case ManifestDesktopFiles::NotWritten:
        return ManifestNotWritten;
    }
    return ManifestNotWritten;
}

BuilderInstancePrivate::ManifestResult BuilderInstancePrivate::buildManifest()
{
    if (modules.moduleList.isEmpty() || modules.sourceList.isEmpty())
        return NothingToBuild;
    if (desktopFiles && !manifest.modules().isEmpty()) {
        const ManifestResult desktop = addDesktopFiles();
        if (desktop != ManifestWritten)
            return desktop;
    }

    manifest.setFinishArgs(SandboxPermissions::finishArgs(
        BuilderInstance::AppPermissions(permission), ownName, manifest.appID()));
    manifestFile = workingDir + QStringLiteral("/manifest.json");

    const QByteArray json = manifest.toJson();
    QFile file;
    if (!openForWriting(file, manifestFile, false))
        return ManifestNotWritten;
    const bool written = file.write(json) == json.size() && file.flush();
    file.close();
    return written ? ManifestWritten : ManifestNotWritten;
}

void BuilderInstancePrivate::buildRepository()
{
    flatpakCui.setRepoDir(repoDir);
    flatpakCui.setWorkingDir(workingDir);
    // flatpak-builder signs from the keyring gpg itself uses here.
    flatpakCui.setGpgKey(gpgKey);
    flatpakCui.setGpgHomeDir(qEnvironmentVariable("GNUPGHOME"));
    flatpakCui.setGpgKeysFile(QString());
    if (!gpgKey.isEmpty() && !GpgKeyList::isKeyForm(gpgKey)) {
        failureReason = QStringLiteral("\"%1\" is no key fingerprint (40 hexadecimal digits) or "
                                       "long key ID (16)")
                            .arg(gpgKey);
        fail(BuilderInstance::SigningKeyFailed);
        return;
    }
    const int errorsBefore = errorCount;
    // A refusal without an error signal of its own must not leave the build waiting.
    if (!flatpakCui.buildRepo(manifestFile, buildDir) && errorCount == errorsBefore)
        fail(BuilderInstance::RepositoryBuildFailed);
}

void BuilderInstancePrivate::updateRepository()
{
    flatpakCui.setRepoDir(repoDir);
    const int errorsBefore = errorCount;
    if (!flatpakCui.updateRepo() && errorCount == errorsBefore)
        fail(BuilderInstance::RepositoryUpdateFailed);
}

bool BuilderInstancePrivate::writeWebFolder()
{
    WebFolder::Values values;
    values.url = updateUrl;
    values.appId = manifest.appID();
    values.branch = manifest.branch();
    values.title = desktopInfo.name;
    values.runtimeRepo = flatpakCui.runtimeRepo();
    // The key the repository is signed with, for the remote that installing from either file
    // adds: flatpak checks the summary and each commit against it.
    if (!gpgKey.isEmpty())
        values.gpgKey = QString::fromLatin1(signingPublicKey.toBase64());
    QString reason;
    if (WebFolder::write(repoDir, values, &reason))
        return true;
    failureReason = reason;
    log.keep(QStringLiteral("The web folder's files were not written: %1.\n").arg(reason).toUtf8());
    fail(BuilderInstance::PermissionDenied);
    return false;
}

void BuilderInstancePrivate::exportKey()
{
    const QString key = gpgKey;
    const QString file = workingDir + QLatin1Char('/') + BuilderInstance::signingKeyFileName();
    workerKeyFingerprint.clear();
    workerKeyUserId.clear();
    workerKeyData.clear();
    workerReason.clear();
    startWorker([this, key, file] {
        GpgKey carried;
        if (!GpgKeyring::exportPublicKey(key, file, &carried, &workerReason, &workerStop))
            return;
        // The very bytes the bundle carries go into the web folder's files as well.
        QFile exported(file);
        if (exported.open(QIODevice::ReadOnly))
            workerKeyData = exported.read(MaxPublicKeySize + 1);
        if (workerKeyData.isEmpty() || workerKeyData.size() > MaxPublicKeySize) {
            workerReason = QStringLiteral("%1 could not be read back").arg(file);
            return;
        }
        workerKeyFingerprint = carried.fingerprint;
        workerKeyUserId = carried.userId;
    });
}

void BuilderInstancePrivate::buildBundle()
{
    flatpakCui.setRepoUrl(updateUrl);
    flatpakCui.setAppID(manifest.appID());
    flatpakCui.setBranch(manifest.branch());
    const int errorsBefore = errorCount;
    if (!flatpakCui.exportBundle(bundleFile) && errorCount == errorsBefore)
        fail(BuilderInstance::BundleExportFailed);
}

void BuilderInstancePrivate::buildInstaller(bool firstPass)
{
    if (!isNonEmptyFile(bundleFile)) {
        fail(BuilderInstance::BundleExportFailed);
        return;
    }
    if (!InstallerTemplate::writeTo(workingDir)) {
        fail(BuilderInstance::PermissionDenied);
        return;
    }
    if (firstPass) {
        stubSize = -1;
        bundleSha256.clear();
        startChecksum(bundleFile, Sha256);
        return;
    }
    compileStub(false);
}

void BuilderInstancePrivate::startWorker(const std::function<void()> &job)
{
    stopWorker();
    workerStop = false;
    worker = QThread::create(job);
    connect(worker, SIGNAL(finished()), this, SLOT(onWorkerFinished()));
    worker->start();
}

void BuilderInstancePrivate::startChecksum(const QString &path, int type)
{
    workerDigest.clear();
    startWorker([this, path, type] { workerDigest = fileChecksum(path, type, &workerStop); });
}

void BuilderInstancePrivate::stopWorker()
{
    if (!worker)
        return;
    workerStop = true;
    worker->wait();
    delete worker;
    worker = nullptr;
}

void BuilderInstancePrivate::onWorkerFinished()
{
    // A thread stopped and deleted may still have its finished() on the way.
    if (!worker || sender() != worker)
        return;
    worker->wait();
    delete worker;
    worker = nullptr;
    switch (step) {
    case PackingSources:
        if (summingIndex >= 0 && summingIndex < modules.sourceList.size()
            && !workerDigest.isEmpty()) {
            AppSource &source = modules.sourceList[summingIndex];
            source.checksumType = QStringLiteral("sha256");
            source.checksum = workerDigest;
        }
        summingIndex = -1;
        if (prepareSources())
            q->advanceBuild();
        return;
    case CompilingStub:
        bundleSha256 = QString::fromLatin1(workerDigest.toHex());
        if (bundleSha256.isEmpty()) {
            fail(BuilderInstance::BundleExportFailed);
            return;
        }
        compileStub(true);
        return;
    case ExportingKey:
        if (workerKeyFingerprint.isEmpty()) {
            failureReason = workerReason;
            log.keep(QStringLiteral("Signing key not exported: %1.\n").arg(workerReason).toUtf8());
            fail(BuilderInstance::SigningKeyFailed);
            return;
        }
        signingFingerprint = workerKeyFingerprint;
        signingUserId = workerKeyUserId;
        signingPublicKey = workerKeyData;
        log.keep(QStringLiteral("Signed with %1 (%2); the bundle carries its public key.\n")
                     .arg(signingFingerprint, signingUserId)
                     .toUtf8());
        flatpakCui.setGpgKeysFile(
            workingDir + QLatin1Char('/') + BuilderInstance::signingKeyFileName());
        q->advanceBuild();
        return;
    case JoiningBundle:
        joinedChunks = workerChunks;
        if (joinedChunks < 0) {
            failureReason = workerReason;
            partialFile = workerLeftOver;
            fail(BuilderInstance::ExecutableNotWritten);
            return;
        }
        QFile::remove(workingDir + QStringLiteral("/header"));
        q->advanceBuild();
        return;
    default:
        return;
    }
}

void BuilderInstancePrivate::compileStub(bool firstPass)
{
    InstallerStubCompile::Values values;
    values.compiler = installerCompilerPath;
    const QString stub = workingDir + QStringLiteral("/header");
    if (!firstPass) {
        const QFileInfo firstStub(stub);
        if (!firstStub.isFile()) {
            fail(BuilderInstance::CompilerFailed);
            return;
        }
        stubSize = firstStub.size();
        values.headerSize = stubSize;
    }
    exportedCommit(repoDir, manifest.appID(), manifest.branch(), &values.ref, &values.commit);
    values.appId = manifest.appID();
    values.sha256 = bundleSha256;
    values.bundleSize = QFileInfo(bundleFile).size();
    values.userInstall = installScope == BuilderInstance::UserInstall;
    values.keyFingerprint = signingFingerprint;
    values.keyUserId = signingUserId;
    InstallerStubCompile::configure(&gccCui, values);
    // An earlier stub must never stand in for the output of a compiler that failed, and
    // the compiler must not write through a link at that name.
    QFile::remove(stub);
    gccCui.setWorkingDir(workingDir);
    const int errorsBefore = errorCount;
    if (!gccCui.compile(QStringLiteral("header")) && errorCount == errorsBefore)
        fail(BuilderInstance::CompilerFailed);
}

void BuilderInstancePrivate::appendBundle()
{
    const QString stub = workingDir + QStringLiteral("/header");
    const QFileInfo stubInfo(stub);
    // The payload offset compiled into the stub is its first pass's length; a stub of
    // another length would look for the bundle in the wrong place.
    if (!stubInfo.isFile() || stubInfo.size() != stubSize) {
        fail(BuilderInstance::CompilerFailed);
        return;
    }
    // The joined file is written beside the bundle, on the worker, and takes its place in one
    // rename: at no moment is there no bundle, and a failure leaves it as it was.
    workerChunks = -1;
    workerReason.clear();
    workerLeftOver.clear();
    const QString bundle = bundleFile;
    startWorker([this, stub, bundle] {
        workerChunks
            = PayloadJoiner::replace(stub, bundle, &workerReason, &workerLeftOver, &workerStop);
    });
}

void BuilderInstancePrivate::fail(BuilderInstance::BuilderErrorCode errCode)
{
    ++errorCount;
    summingIndex = -1;
    flushLog(true);
    timer.stop();
    step = Idle;
    packingIndex = -1;
    emit q->builder_error(errCode);
}

void BuilderInstancePrivate::finish()
{
    timer.stop();
    step = Idle;
    flushLog(true);
    emit q->builder_finished();
}

// ---------------------------------------------------------------------------------------
// Log and launcher reports

bool BuilderInstancePrivate::flushLog(bool append)
{
    if (!append)
        log.clear();
    // Taken from the tools' buffers in any case: kept here, the amount is bounded.
    log.keep(compressor.readOutput());
    log.keep(flatpakCui.readOutput());
    log.keep(gccCui.readOutput());
    const qint64 written = log.writeTo(logFile, append);
    if (written > 0)
        emit q->output_updated();
    return written >= 0 && log.isWritten();
}

void BuilderInstancePrivate::onCompressorError(CompressorLauncher::ErrorCode errCode)
{
    compressorError = errCode;
    emit privateEvent(CompressorError);
}

void BuilderInstancePrivate::onCompressorStatusChanged(CommandLauncher::launcher_status status)
{
    if (status == CommandLauncher::Finished)
        emit privateEvent(CompressorFinished);
}

void BuilderInstancePrivate::onFlatpakCuiError(FlatpakLauncher::launcher_error_code errCode)
{
    flatpakError = errCode;
    emit privateEvent(FlatpakError);
}

void BuilderInstancePrivate::onFlatpakCuiStatusChanged(CommandLauncher::launcher_status status)
{
    if (status == CommandLauncher::Finished)
        emit privateEvent(FlatpakFinished);
}

void BuilderInstancePrivate::onGCCCuiError(GCCLauncher::ErrorCode errCode)
{
    gccError = errCode;
    emit privateEvent(CompilerError);
}

void BuilderInstancePrivate::onGCCCuiStatusChanged(CommandLauncher::launcher_status status)
{
    if (status == CommandLauncher::Finished)
        emit privateEvent(CompilerFinished);
}

void BuilderInstancePrivate::onTimerTimeout()
{
    flushLog(true);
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
    return d->manifestFile;
}

// ---------------------------------------------------------------------------------------
// Properties, modules and sources

QString BuilderInstance::flatpakPath() const
{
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
    d->permission = static_cast<int>(permission);
}
QString BuilderInstance::gpgKey() const
{
    return d->gpgKey;
}
void BuilderInstance::setGpgKey(const QString &key)
{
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
    return QStringLiteral("Unknown");
}

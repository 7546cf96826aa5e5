#include "builderinstance_p.h"

#include "exportedcommit.h"
#include "manifestdesktopfiles.h"
#include "sourcestep.h"

#include "filechecksum.h"
#include "gpgkeyring.h"
#include "installerstubcompile.h"
#include "installertemplate.h"
#include "ownfiles.h"
#include "payloadjoiner.h"
#include "safefile.h"
#include "sandboxpermissions.h"
#include "webfolder.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The signing key's public part goes whole into the web folder's files; one key with its
// signatures is far smaller.
const qint64 MaxPublicKeySize = 1 << 20;

} // namespace

// ---------------------------------------------------------------------------------------
// Construction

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
// The steps

bool BuilderInstancePrivate::prepareSources()
{
    QList<AppSource> &sourceList = modules.sourceList;
    if (sourceList.isEmpty())
        return true;

    for (int i = 0; i < sourceList.size(); ++i) {
        const SourceStep next
            = SourceStep::next(sourceList.at(i), workingDir, summedSources.contains(i));
        switch (next.action) {
        case SourceStep::Ready:
            continue;
        case SourceStep::RefuseNotAFile:
            failureReason = next.reason;
            log.keep(failureReason.toUtf8() + '\n'); // the log tells it too
            fail(BuilderInstance::SourceNotAFile);
            return false;
        case SourceStep::RefusePackedIntoItself:
            failureReason = next.reason;
            fail(BuilderInstance::CompressorFailed);
            return false;
        case SourceStep::Sum:
            // On the worker; onWorkerFinished() comes back here.
            summedSources.insert(i);
            summingIndex = i;
            startChecksum(next.path, Sha256);
            return false;
        case SourceStep::Pack:
            packingIndex = i;
            packingArchive = workingDir + QStringLiteral("/source_%1.tar").arg(i + 1);
            // tar would write through a link standing at the archive's name.
            QFile::remove(packingArchive);
            // tar enters the folder itself: one that is missing or closed is its own error,
            // with the folder's name, in the log.
            compressor.setWorkingDir(workingDir);
            compressor.compress(QStringLiteral("."), packingArchive, 0, next.path, next.excluded);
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

bool BuilderInstancePrivate::bundleExported() const
{
    const QFileInfo info(bundleFile);
    return info.isFile() && info.size() > 0;
}

void BuilderInstancePrivate::buildInstaller(bool firstPass)
{
    if (!bundleExported()) {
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

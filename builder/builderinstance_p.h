#ifndef BUILDERINSTANCE_P_H
#define BUILDERINSTANCE_P_H

#include "appdesktopinfo.h"
#include "appmodule.h"
#include "appsource.h"
#include "builderinstance.h"
#include "compressorlauncher.h"
#include "flatpaklauncher.h"
#include "gcclauncher.h"
#include "logbuffer.h"
#include "manifestcontainer.h"
#include "modulelist.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>

// The whole state of a BuilderInstance: the manifest being built, one launcher of each
// kind, the log timer, the build step, the settings and the module and source lists.
class BuilderInstancePrivate : public QObject {
    Q_OBJECT

public:
    // Codes carried by privateEvent().
    enum PrivateEvent {
        FlatpakFinished = 1,
        FlatpakError = 2,
        CompilerFinished = 3,
        CompilerError = 4,
        CompressorFinished = 5,
        CompressorError = 6,
    };

    // Where a build stands; BuilderInstance::advanceBuild() moves it on by one. The stages
    // reported to the user are coarser: both compiler passes and the joining belong to
    // BuildingExecutable.
    enum BuildStep {
        Idle = 0,
        PackingSources = 1, // tar packs a directory source
        WritingManifest = 2,
        RunningBuilder = 3, // flatpak-builder fills the repository
        RunningBundleExport = 4, // flatpak build-bundle
        CompilingStub = 5, // first compiler pass: the stub's length is not known yet
        CompilingSizedStub = 6, // second pass, with the first pass's length compiled in
        JoiningBundle = 7, // the bundle appended to the stub
        UpdatingRepository = 8, // flatpak build-update-repo, for the web folder
        ExportingKey = 9, // the signing key's public part exported for the web folder's files
                          // and the bundle (worker)
    };

    enum ManifestResult {
        ManifestWritten,
        NothingToBuild, // no module or no source: the build ends without an error
        ManifestNotWritten,
        DesktopFilesNotMade, // the icon cannot be read
    };

    explicit BuilderInstancePrivate(BuilderInstance *builder);
    ~BuilderInstancePrivate() override;

    static BuilderInstancePrivate *get(BuilderInstance *builder) { return builder->d; }

    // Takes the launchers' pending output and appends what log keeps to the log file (or
    // empties the file, and forgets what an earlier build kept, when append is false); true
    // when the file could be opened and holds everything taken so far. What cannot be written stays
    // in log for the next flush.
    bool flushLog(bool append);

    // Makes the build and repository folders the build's own (see OwnFiles) and checks that
    // the package file is an earlier package or not there; false when something in the way
    // is another's (the build has failed then, with the reason).
    bool claimOwnFiles();
    // Packs the next directory source, sums local archives and fills the manifest's
    // modules; false while tar packs a directory or the worker sums an archive, or when a
    // source was refused (the build has failed then).
    bool prepareSources();
    // Turns the directory source that tar has just packed into an archive source.
    void sourcePacked();
    // Writes the desktop files and adds them to the manifest's last module, or sets the
    // renames of the project's own (ManifestDesktopFiles). An ID that cannot name a file gets
    // none (flatpak-builder judges the ID itself); the other failures are returned, with the
    // reason in the log.
    ManifestResult addDesktopFiles();
    ManifestResult buildManifest();
    void buildRepository();
    // Makes the repository ready for the web folder; its files follow when it ends
    // (writeWebFolder()).
    void updateRepository();
    // Writes ID.flatpakref and ID.flatpakrepo into the repository; false when they cannot be
    // written (the build has failed then, with the reason).
    bool writeWebFolder();
    // Exports the signing key's public part into the build path and reads it back, on the
    // worker.
    void exportKey();
    void buildBundle();
    // Whether flatpak build-bundle left a package file that is not empty.
    bool bundleExported() const;
    // Checks the bundle and writes the stub's source; the first pass then hashes the bundle
    // on the worker, the second compiles at once.
    void buildInstaller(bool firstPass);
    // Runs job on a thread of its own, so that reading or copying a file of gigabytes (an
    // archive's and the bundle's SHA-256, the joining of stub and bundle) does not freeze the
    // window; onWorkerFinished() goes on with the step the build is at.
    void startWorker(const std::function<void()> &job);
    // The digest of a file into workerDigest on the worker; type is a ChecksumType
    // (filechecksum.h): SHA-256 for a local archive and for the bundle.
    void startChecksum(const QString &path, int type);
    // Asks a running job to end and waits for it (at most one chunk's reading or copying).
    void stopWorker();
    void compileStub(bool firstPass);
    void appendBundle();

    // Ends the build with an error: last log flush, timer stopped, idle again, then
    // builder_error.
    void fail(BuilderInstance::BuilderErrorCode errCode);
    // Ends a build that ran through: timer stopped, idle again, last flush, builder_finished.
    void finish();

    BuilderInstance *q;
    ManifestContainer manifest;
    CompressorLauncher compressor;
    CompressorLauncher::ErrorCode compressorError = CompressorLauncher::NoError;
    FlatpakLauncher flatpakCui;
    FlatpakLauncher::launcher_error_code flatpakError = FlatpakLauncher::NoError;
    GCCLauncher gccCui;
    GCCLauncher::ErrorCode gccError = GCCLauncher::NoError;
    QString installerCompilerPath;
    QTimer timer;
    BuildStep step = Idle;
    bool buildExecutable = false;
    BuilderInstance::InstallScope installScope = BuilderInstance::SystemInstall;
    bool desktopFiles = false;
    AppDesktopInfo desktopInfo;
    QString workingDir;
    QString buildDir;
    QString repoDir;
    QString updateUrl; // the web folder's public address; empty: none
    QString manifestFile;
    QString bundleFile;
    QString logFile;
    QString ownName;
    QString gpgKey;
    // The key as the exported file holds it (what the bundle carries): its fingerprint and
    // user ID; empty when unsigned.
    QString signingFingerprint;
    QString signingUserId;
    QByteArray signingPublicKey; // as exported (binary), for the web folder's files
    int permission = 0;
    ModuleList modules;

    // The directory source being packed (position in sourceList) and its archive; the
    // source becomes an archive source only once tar has succeeded.
    int packingIndex = -1;
    QString packingArchive;
    // Output taken from the tools on its way to the log file.
    LogBuffer log;
    // The worker thread, its stop flag and its results (read only once the thread has
    // ended): a file's digest, or the joining's chunk count, reason and part left behind.
    QThread *worker = nullptr;
    std::atomic<bool> workerStop { false };
    QByteArray workerDigest;
    int workerChunks = -1;
    QString workerReason;
    QString workerLeftOver;
    QString workerKeyFingerprint;
    QString workerKeyUserId;
    QByteArray workerKeyData;
    // The local archive (position in sourceList) whose SHA-256 the worker computes, and those
    // this build has summed already, or tried to (a download cannot be summed here).
    int summingIndex = -1;
    QSet<int> summedSources;
    // The bundle's SHA-256 and the stub length the second compile pass was given.
    QString bundleSha256;
    qint64 stubSize = -1;
    // Chunks copied by the last joining of stub and bundle, -1 before any.
    int joinedChunks = -1;
    // See BuilderInstance::failureReason() and partialFile().
    QString failureReason;
    QString partialFile;
    // Counts fail() calls, so that a refusal that already raised an error is not
    // reported twice.
    int errorCount = 0;

signals:
    void privateEvent(int eventType);

public slots:
    void onCompressorError(CompressorLauncher::ErrorCode errCode);
    void onCompressorStatusChanged(CommandLauncher::launcher_status status);
    void onFlatpakCuiError(FlatpakLauncher::launcher_error_code errCode);
    void onFlatpakCuiStatusChanged(CommandLauncher::launcher_status status);
    void onGCCCuiError(GCCLauncher::ErrorCode errCode);
    void onGCCCuiStatusChanged(CommandLauncher::launcher_status status);
    void onTimerTimeout();
    void onWorkerFinished();
};

#endif // BUILDERINSTANCE_P_H

// The builder with fake flatpak tools (tests/tools faketool), real tar and the real gcc.

#include "builderinstance.h"
#include "builderinstance_p.h"
#include "buildsettings.h"
#include "buildwatch.h"
#include "configurebuilder.h"
#include "demobuildsettings.h"
#include "faketool.h"
#include "hostilesupport.h"
#include "ownfiles.h"
#include "sandboxpermissions.h"
#include "storerules.h"
#include "testfiles.h"
#include "testgpg.h"
#include "testsetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <limits>
#include <tuple>

#include <sys/stat.h>

namespace {

// A bound for a build that hangs, not a time the build must keep: hashing the 1 GiB bundle of
// the hashing rows took over a minute on a busy core (the sanitizer run beside other builds).
const int BuildTimeout = 300000;
// What the fake build-bundle writes by default: a bundle's first bytes, so that a later build
// takes it for an earlier package of its own and replaces it.
const QByteArray FakeBundle("flatpak\0bundle-bytes", 20);

// A builder set up through configureBuilder(), as the wizard sets it up, with fake flatpak
// tools that record their runs: flatpak-builder prints a line on each channel, flatpak
// build-bundle prints one on each and writes the bundle file.
struct Rig {
    QTemporaryDir tmp;
    QString work;
    QString tools;
    QString builderTool;
    QString flatpakTool;
    QString builderRecord;
    QString flatpakRecord;
    BuildSettings settings;
    BuilderInstance builder;
    BuilderInstancePrivate *d = BuilderInstancePrivate::get(&builder);
    int moduleId = 0;
    int gitSource = 0;
    int scriptSource = 0;

    Rig()
    {
        work = tmp.path() + QStringLiteral("/work");
        tools = tmp.path() + QStringLiteral("/tools");
        QDir().mkpath(work);
        QDir().mkpath(tools);
        builderRecord = tmp.path() + QStringLiteral("/flatpak-builder.rec");
        flatpakRecord = tmp.path() + QStringLiteral("/flatpak.rec");
        builderTool
            = FakeTool::install(tools, QStringLiteral("flatpak-builder"), builderSettings());
        flatpakTool = FakeTool::install(tools, QStringLiteral("flatpak"), flatpakSettings());

        builder.setBuilderToolPath(builderTool);
        builder.setFlatpakPath(flatpakTool);
        settings = demoBuildSettings(work, QStringLiteral("org.example.Demo"));
        settings.permissions = SandboxPermissions::defaults();
        settings.sources[0].version = QStringLiteral("master");
        // No project file yet: the configure script comes only with addScriptSource().
        moduleId = configureBuilder(builder, settings);
        gitSource = builder.getSourceList(moduleId).constFirst();
    }

    // A builder of its own on the heap, for the tests that delete one while it works: the
    // rig's fake tools and paths, one module with an empty source.
    BuilderInstance *newBuilder()
    {
        auto *other = new BuilderInstance;
        other->setBuilderToolPath(builderTool);
        other->setFlatpakPath(flatpakTool);
        other->setWorkingDir(work);
        other->setBuildDir(path("build"));
        other->setRepoDir(path("repo"));
        other->setBundleFile(path("demo"));
        other->setLogFile(path("build_log.txt"));
        other->setAppID(QStringLiteral("org.example.Demo"));
        other->addSource(other->addModule());
        return other;
    }

    void addScriptSource()
    {
        scriptSource = builder.addSource(moduleId);
        builder.setSourceType(scriptSource, BuilderInstance::ScriptSource);
        builder.setSourceLocation(scriptSource, QStringLiteral("configure"));
        builder.setSourceCommands(
            scriptSource, qmakeConfigureCommand(QStringLiteral("demo.pro"), {}));
    }

    // A directory source with one file, added to the main module.
    int addDirectorySource(const QString &name)
    {
        const QString dir = tmp.path() + QLatin1Char('/') + name;
        QDir().mkpath(dir);
        writeFile(dir + QLatin1Char('/') + name + QStringLiteral(".txt"), name.toUtf8());
        const int id = builder.addSource(moduleId);
        builder.setSourceType(id, BuilderInstance::DirectorySource);
        builder.setSourceLocation(id, dir);
        return id;
    }

    QMap<QString, QString> builderSettings() const
    {
        return { { QStringLiteral("record"), builderRecord },
            { QStringLiteral("stdout"), QStringLiteral("fb-out\\n") },
            { QStringLiteral("stderr"), QStringLiteral("fb-err\\n") } };
    }

    QMap<QString, QString> flatpakSettings() const
    {
        return { { QStringLiteral("record"), flatpakRecord },
            { QStringLiteral("stdout"), QStringLiteral("bb-out\\n") },
            { QStringLiteral("stderr"), QStringLiteral("bb-err\\n") },
            { QStringLiteral("touch-arg"), QStringLiteral("3") },
            { QStringLiteral("content"), QStringLiteral("flatpak\\0bundle-bytes") } };
    }

    // The fake build-bundle writes exactly these bytes as the bundle.
    void setBundleContent(const QByteArray &bytes)
    {
        QByteArray conf = "record=" + flatpakRecord.toUtf8() + "\ntouch-arg=3\ncontent=";
        conf += FakeTool::escapedSetting(bytes) + '\n';
        writeFile(flatpakTool + QStringLiteral(".fake"), conf);
    }

    QString path(const QString &name) const { return work + QLatin1Char('/') + name; }
    QByteArray log() const { return readFile(path(QStringLiteral("build_log.txt"))); }
};

using Conf = QMap<QString, QString>;
// A row's fault: changes the rig and the fake tools' settings before the build.
using Fault = std::function<void(Rig &rig, Conf &builderConf, Conf &flatpakConf)>;

// Starts a build and waits until it has finished or failed.
bool runBuild(Rig &rig, BuildWatch &watch)
{
    rig.builder.startBuild();
    return QTest::qWaitFor([&]() { return watch.ended(); }, BuildTimeout);
}

QJsonObject manifestJson(const Rig &rig)
{
    return QJsonDocument::fromJson(readFile(rig.path(QStringLiteral("manifest.json")))).object();
}

// A row's way to the location its source names, from a path of the test (the archive it
// names, or the folder to make what it names in); empty when that could not be made.
using SourceLocation = std::function<QString(const QString &path)>;

// How a row keeps the self-installing executable from replacing the bundle, once the bundle is
// written; attributed receives a path whose file attributes must be cleared afterwards.
using JoinFault = bool (*)(
    TestMounts &mounts, const QString &shelf, const QString &bundle, QString &attributed);
// Why the machine cannot make a row's fault (TestMounts::unavailableReason or
// fileAttributesUnavailableReason): each row checks only what its fault needs.
using Unavailable = QString (*)();
bool bundleImmutable(TestMounts &, const QString &, const QString &bundle, QString &attributed)
{
    attributed = bundle;
    return setImmutable(bundle, true);
}
bool bundleMountPoint(TestMounts &mounts, const QString &, const QString &bundle, QString &)
{
    return mounts.bindReadOnly(bundle);
}
bool shelfReadOnly(TestMounts &mounts, const QString &shelf, const QString &, QString &)
{
    return mounts.bindReadOnly(shelf);
}
bool shelfFull(TestMounts &, const QString &shelf, const QString &, QString &)
{
    return TestMounts::fillUp(shelf);
}
bool shelfAppendOnly(TestMounts &, const QString &shelf, const QString &, QString &attributed)
{
    attributed = shelf;
    return setAppendOnly(shelf, true);
}

// How a row keeps the desktop files from being written: false when the set-up failed.
using DesktopFault = bool (*)(Rig &rig, AppDesktopInfo &info);
bool iconNotAPicture(Rig &rig, AppDesktopInfo &info)
{
    info.iconFile = rig.path(QStringLiteral("icon.png"));
    return writeFile(info.iconFile, "not a picture");
}
bool iconIsAFifo(Rig &rig, AppDesktopInfo &info)
{
    info.iconFile = rig.path(QStringLiteral("icon.png"));
    return ::mkfifo(QFile::encodeName(info.iconFile).constData(), 0600) == 0;
}
bool folderBlockedByAFile(Rig &rig, AppDesktopInfo &)
{
    return writeFile(rig.path(QStringLiteral("desktop-files")), "a file");
}
bool idNamesNoFile(Rig &rig, AppDesktopInfo &)
{
    rig.builder.setAppID(QStringLiteral("org.example/../../Demo"));
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(SourceLocation)
Q_DECLARE_METATYPE(JoinFault)
Q_DECLARE_METATYPE(Unavailable)
Q_DECLARE_METATYPE(DesktopFault)
Q_DECLARE_METATYPE(BuilderInstancePrivate::BuildStep)

// What a row leaves in the build path before the build: false when it could not.
using BuildPathSetup = std::function<bool(Rig &rig)>;
Q_DECLARE_METATYPE(BuildPathSetup)

class TestBuilderInstance : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    // Desktop files
    void desktopFilesInstalledFromLastModule();
    void desktopFilesOfTheProjectRenamed_data();
    void desktopFilesOfTheProjectRenamed();
    void desktopFilesRefused_data();
    void desktopFilesRefused();

    // Module and source list
    void newBuilderHasNoModule();
    void moduleIdsAreReused();
    void sourceIdsAndOwners();
    void sourceTypes_data();
    void sourceTypes();
    void sourceTypeFromText_data();
    void sourceTypeFromText();
    void sourceLocation_data();
    void sourceLocation();
    void sourceCommands_data();
    void sourceCommands();
    void unknownIds();

    // Properties
    void propertiesForward();

    // Manifest stage
    void finishArguments_data();
    void finishArguments();
    void defaultManifestBreaksNoStoreRule();
    void noSourceWritesNoManifest();

    // Source preparation
    void prepareArchiveSources_data();
    void prepareArchiveSources();
    void modulesReachManifest();
    void sourcesThatAreNoFiles_data();
    void sourcesThatAreNoFiles();

    // Step machine
    void stageSequence_data();
    void stageSequence();
    void secondStartWhileRunningIsIgnored_data();
    void secondStartWhileRunningIsIgnored();
    void commandLines();
    void runtimeRepoReachesBundle_data();
    void runtimeRepoReachesBundle();
    void webFolderPublished_data();
    void webFolderPublished();
    void failures_data();
    void failures();
    void newBuildAfterError();
    void directorySourcesPacked();
    void failedPackingKeepsDirectorySource();
    void linksNotFollowed_data();
    void linksNotFollowed();
    void onlyOwnFoldersAndPackages_data();
    void onlyOwnFoldersAndPackages();
    void destroyedDuringBuild();

    // Build log
    void logHoldsRawOutput();
    void logBlocksInFixedOrder();
    void flushWithoutOutput();
    void unopenableLogDoesNotStopBuild();
    void logFlushedWhileToolRuns();
    void outputUpdated_data();
    void outputUpdated();
    void logOnFullFileSystem_data();
    void logOnFullFileSystem();
    void logMemoryBounded();

    // Self-installing executable
    void installerLayout();
    void installerKnowsScopeAndCommit_data();
    void installerKnowsScopeAndCommit();
    void branchThatIsNoBranchNotExported();
    void noInstallerFilesWithoutExecutable();
    void installerFailures_data();
    void installerFailures();
    void stubLengthMismatch();
    void bundleHashedWhileEventsFlow();
    void destroyedWhileHashing();
    void archiveSummedWhileEventsFlow();
    void destroyedWhileWorking_data();
    void destroyedWhileWorking();
    void executableNeverLosesBundle_data();
    void executableNeverLosesBundle();

    // Signing
    void signedBuildCarriesKey();
    void signingKeyRefused_data();
    void signingKeyRefused();

private:
    // A throw-away key in a keyring of the test's own, made at the first call; empty (the
    // test is skipped) without gpg.
    QString signingKey();

    TestGpgHome gpgHome;
    QString testKey;
};

void TestBuilderInstance::initTestCase()
{
    qRegisterMetaType<CommandLauncher::launcher_status>();
}

// ---------------------------------------------------------------------------------------
// Module and source list

void TestBuilderInstance::newBuilderHasNoModule()
{
    BuilderInstance builder;
    QVERIFY(builder.getModuleList().isEmpty());
    QCOMPARE(builder.getSourceList(1), QVector<int>());
}

void TestBuilderInstance::moduleIdsAreReused()
{
    BuilderInstance builder;
    QCOMPARE(builder.addModule(), 1);
    QCOMPARE(builder.addModule(), 2);
    const int source = builder.addSource(2);
    builder.removeModule(2);
    QCOMPARE(builder.getModuleList(), QVector<int>({ 1 }));
    // The source of the removed module stays, and the module that takes its id owns it.
    QCOMPARE(builder.addModule(), 2);
    QCOMPARE(builder.getSourceList(2), QVector<int>({ source }));
    builder.removeModule(7);
    QCOMPARE(builder.getModuleList(), QVector<int>({ 1, 2 }));
}

void TestBuilderInstance::sourceIdsAndOwners()
{
    BuilderInstance builder;
    BuilderInstancePrivate *d = BuilderInstancePrivate::get(&builder);
    builder.addModule();
    builder.addModule();
    QCOMPARE(builder.addSource(1), 1);
    QCOMPARE(builder.addSource(2), 2);
    QCOMPARE(builder.addSource(1), 3);
    builder.setSourceVersion(3, QStringLiteral("three"));
    QCOMPARE(builder.getSourceList(1), QVector<int>({ 1, 3 }));

    builder.removeSource(1);
    QCOMPARE(builder.getSourceList(1), QVector<int>({ 3 }));
    QCOMPARE(d->modules.sourceIndex(3), 1);
    QCOMPARE(d->modules.sourceList.at(1).branch, QStringLiteral("three"));

    builder.removeSource(42);
    QCOMPARE(d->modules.sourceList.size(), 2);
    // The highest id, once removed, is handed out again.
    builder.removeSource(3);
    QCOMPARE(builder.addSource(1), 3);
}

void TestBuilderInstance::sourceTypes_data()
{
    QTest::addColumn<int>("value"); // what a caller passes, in and out of the enum's range
    QTest::addColumn<QString>("storedText");
    QTest::addColumn<BuilderInstance::SourceType>("reported");
    QTest::addColumn<QString>("displayName");

    using B = BuilderInstance;
    // A source starts as "git"; values outside 1 to 8 leave that text.
    QTest::newRow("unknown") << 0 << "git" << B::GitSource << "Unknown";
    QTest::newRow("archive") << 1 << "archive" << B::ArchiveSource << "Archive File";
    QTest::newRow("git") << 2 << "git" << B::GitSource << "Git Repo";
    QTest::newRow("bzr") << 3 << "bzr" << B::BzrSource << "Bzr Repo";
    QTest::newRow("file") << 4 << "file" << B::FileSource << "Single File";
    QTest::newRow("script") << 5 << "script" << B::ScriptSource << "Script File";
    QTest::newRow("shell") << 6 << "shell" << B::ShellSource << "Shell Command";
    QTest::newRow("patch") << 7 << "patch" << B::PatchSource << "Patch File";
    QTest::newRow("directory") << 8 << "custom_directory" << B::DirectorySource << "Directory";
    QTest::newRow("nine") << 9 << "git" << B::GitSource << "Unknown";
}

void TestBuilderInstance::sourceTypes()
{
    QFETCH(int, value);
    QFETCH(QString, storedText);
    QFETCH(BuilderInstance::SourceType, reported);
    QFETCH(QString, displayName);

    BuilderInstance builder;
    const int id = builder.addSource(builder.addModule());
    builder.setSourceType(id, BuilderInstance::GitSource);
    builder.setSourceType(id, static_cast<BuilderInstance::SourceType>(value));
    QCOMPARE(BuilderInstancePrivate::get(&builder)->modules.sourceList.at(0).type, storedText);
    QCOMPARE(builder.getSourceType(id), reported);
    QCOMPARE(BuilderInstance::sourceTypeName(static_cast<BuilderInstance::SourceType>(value)),
        displayName);
}

void TestBuilderInstance::sourceTypeFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<BuilderInstance::SourceType>("reported");
    using B = BuilderInstance;
    QTest::newRow("archive") << "archive" << B::ArchiveSource;
    QTest::newRow("letter case differs") << "Archive" << B::UnknownSource;
    QTest::newRow("empty") << "" << B::UnknownSource;
    QTest::newRow("kind not offered") << "extra-data" << B::UnknownSource;
    QTest::newRow("directory") << "custom_directory" << B::DirectorySource;
    QTest::newRow("directory, other case") << "Custom_Directory" << B::UnknownSource;
}

void TestBuilderInstance::sourceTypeFromText()
{
    QFETCH(QString, text);
    QFETCH(BuilderInstance::SourceType, reported);
    BuilderInstance builder;
    const int id = builder.addSource(builder.addModule());
    BuilderInstancePrivate::get(&builder)->modules.sourceList[0].type = text;
    QCOMPARE(builder.getSourceType(id), reported);
}

void TestBuilderInstance::sourceLocation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("inDestFilename");
    for (int kind = 0; kind <= 8; ++kind)
        QTest::addRow("%s",
            qPrintable(
                BuilderInstance::sourceTypeName(static_cast<BuilderInstance::SourceType>(kind))))
            << kind
            << (kind == BuilderInstance::ScriptSource || kind == BuilderInstance::ShellSource);
}

void TestBuilderInstance::sourceLocation()
{
    QFETCH(int, kind);
    QFETCH(bool, inDestFilename);
    BuilderInstance builder;
    const int id = builder.addSource(builder.addModule());
    builder.setSourceType(id, static_cast<BuilderInstance::SourceType>(kind));
    builder.setSourceLocation(id, QStringLiteral("place"));
    const AppSource &source = BuilderInstancePrivate::get(&builder)->modules.sourceList.at(0);
    QCOMPARE(source.destFilename, inDestFilename ? QStringLiteral("place") : QString());
    QCOMPARE(source.url, inDestFilename ? QString() : QStringLiteral("place"));
    QCOMPARE(builder.getSourceLocation(id), QStringLiteral("place"));

    // The location follows the kind: after a change of kind the other field is reported.
    builder.setSourceType(
        id, inDestFilename ? BuilderInstance::GitSource : BuilderInstance::ScriptSource);
    QCOMPARE(builder.getSourceLocation(id), QString());
}

void TestBuilderInstance::sourceCommands_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("reported");
    QTest::newRow("empty lines dropped") << "a\n\nb\n" << QStringList { "a", "b" } << "a\nb";
    QTest::newRow("one command") << "qmake  x.pro" << QStringList { "qmake  x.pro" }
                                 << "qmake  x.pro";
    QTest::newRow("only line feeds") << "\n\n" << QStringList() << "";
    QTest::newRow("nothing") << "" << QStringList() << "";
    QTest::newRow("blanks kept") << " \n" << QStringList { " " } << " ";
}

void TestBuilderInstance::sourceCommands()
{
    QFETCH(QString, text);
    QFETCH(QStringList, stored);
    QFETCH(QString, reported);
    BuilderInstance builder;
    const int id = builder.addSource(builder.addModule());
    builder.setSourceCommands(id, text);
    QCOMPARE(QStringList(BuilderInstancePrivate::get(&builder)->modules.sourceList.at(0).commands),
        stored);
    QCOMPARE(builder.getSourceCommands(id), reported);
}

void TestBuilderInstance::unknownIds()
{
    BuilderInstance builder;
    BuilderInstancePrivate *d = BuilderInstancePrivate::get(&builder);
    const int module = builder.addModule();
    const int source = builder.addSource(module);
    builder.setModuleName(module + 1, QStringLiteral("x"));
    builder.setSourceType(source + 1, BuilderInstance::GitSource);
    builder.setSourceLocation(source + 1, QStringLiteral("x"));
    builder.setSourceVersion(source + 1, QStringLiteral("x"));
    builder.setSourceCommands(source + 1, QStringLiteral("x"));
    QCOMPARE(d->modules.moduleList.at(0).name, QString());
    QCOMPARE(d->modules.sourceList.at(0).type, QString());
    QCOMPARE(d->modules.sourceList.at(0).url, QString());
    QCOMPARE(d->modules.sourceList.at(0).branch, QString());
    QVERIFY(d->modules.sourceList.at(0).commands.isEmpty());
    QCOMPARE(builder.getModuleName(module + 1), QString());
    QCOMPARE(builder.getSourceType(source + 1), BuilderInstance::UnknownSource);
    QCOMPARE(builder.getSourceLocation(source + 1), QString());

    // A source for a module that does not exist is kept, owned by nobody.
    const int orphan = builder.addSource(99);
    QCOMPARE(builder.getSourceList(99), QVector<int>({ orphan }));
    QCOMPARE(builder.getSourceList(module), QVector<int>({ source }));
}

void TestBuilderInstance::propertiesForward()
{
    BuilderInstance builder;
    BuilderInstancePrivate *d = BuilderInstancePrivate::get(&builder);
    builder.setAppID(QStringLiteral("org.example.A"));
    QCOMPARE(d->manifest.appID(), QStringLiteral("org.example.A"));
    d->manifest.setAppID(QStringLiteral("org.example.B"));
    QCOMPARE(builder.appID(), QStringLiteral("org.example.B"));
    builder.setRunCmd(QStringLiteral("demo"));
    QCOMPARE(d->manifest.command(), QStringLiteral("demo"));
    d->manifest.setCommand(QStringLiteral("other"));
    QCOMPARE(builder.runCmd(), QStringLiteral("other"));
    builder.setRuntimeVer(QStringLiteral("5.15"));
    QCOMPARE(d->manifest.runtimeVer(), QStringLiteral("5.15"));
    builder.setBuilderToolPath(QStringLiteral("/opt/fb"));
    QCOMPARE(d->flatpakCui.builderToolPath(), QStringLiteral("/opt/fb"));
    builder.setFlatpakPath(QStringLiteral("/opt/fp"));
    QCOMPARE(d->flatpakCui.flatpakPath(), QStringLiteral("/opt/fp"));
    builder.setProperty("runtimeRepo", QStringLiteral("file:///srv/r.flatpakrepo"));
    QCOMPARE(d->flatpakCui.runtimeRepo(), QStringLiteral("file:///srv/r.flatpakrepo"));
    QCOMPARE(builder.property("permission").toInt(), 0);
    QVERIFY(!builder.buildExecutable());
}

// ---------------------------------------------------------------------------------------
// Manifest stage

void TestBuilderInstance::finishArguments_data()
{
    QTest::addColumn<BuilderInstance::AppPermissions>("permission");
    QTest::addColumn<QString>("ownName");
    QTest::addColumn<QStringList>("expected");

    // The rule itself is SandboxPermissions' (tst_sandboxpermissions); here, that the
    // manifest gets its arguments for the builder's permissions, own name and ID.
    using B = BuilderInstance;
    QTest::newRow("nothing") << B::AppPermissions() << "" << QStringList();
    QTest::newRow("wizard defaults")
        << SandboxPermissions::defaults() << ""
        << QStringList { "--share=ipc", "--socket=wayland", "--socket=fallback-x11", "--device=dri",
               "--socket=pulseaudio", "--share=network" };
    QTest::newRow("own name of the ID is left out")
        << B::AppPermissions(B::ShareIpc) << "org.example.Demo" << QStringList { "--share=ipc" };
    QTest::newRow("other own name last")
        << (B::ShareIpc | B::FilesystemHome | B::FilesystemHomeWritable) << "org.example.Bus"
        << QStringList { "--share=ipc", "--filesystem=home", "--own-name=org.example.Bus" };
}

void TestBuilderInstance::finishArguments()
{
    QFETCH(BuilderInstance::AppPermissions, permission);
    QFETCH(QString, ownName);
    QFETCH(QStringList, expected);

    Rig rig;
    rig.builder.setPermission(permission);
    rig.builder.setOwnName(ownName);
    // Arguments set before are replaced, not extended.
    rig.d->manifest.setFinishArgs({ QStringLiteral("--socket=wayland") });
    QCOMPARE(rig.d->buildManifest(), BuilderInstancePrivate::ManifestWritten);
    QCOMPARE(QStringList(rig.d->manifest.finishArgs()), expected);
    QCOMPARE(rig.d->manifestFile, rig.path(QStringLiteral("manifest.json")));
    QCOMPARE(readFile(rig.d->manifestFile), rig.d->manifest.toJson());
}

// The manifest a build writes with the wizard's sandbox, its own name proposed as the ID and a
// local archive, read as the app store's linter reads it.
void TestBuilderInstance::defaultManifestBreaksNoStoreRule()
{
    Rig rig;
    rig.builder.setOwnName(rig.builder.appID());
    const QString archive = rig.tmp.filePath(QStringLiteral("extra.tar"));
    QVERIFY(writeFile(archive, "archive bytes"));
    const int source = rig.builder.addSource(rig.moduleId);
    rig.builder.setSourceType(source, BuilderInstance::ArchiveSource);
    rig.builder.setSourceLocation(source, archive);
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    const QJsonObject manifest = manifestJson(rig);
    QVERIFY(!manifest.value("finish-args").toArray().isEmpty());
    QCOMPARE(StoreRules::problems(manifest), QStringList());
}

void TestBuilderInstance::noSourceWritesNoManifest()
{
    Rig rig;
    rig.builder.removeSource(rig.gitSource);
    rig.d->manifestFile = QStringLiteral("unchanged");
    QCOMPARE(rig.d->buildManifest(), BuilderInstancePrivate::NothingToBuild);
    QCOMPARE(rig.d->manifestFile, QStringLiteral("unchanged"));
    QVERIFY(!QFile::exists(rig.path(QStringLiteral("manifest.json"))));
}

// ---------------------------------------------------------------------------------------
// Source preparation

void TestBuilderInstance::prepareArchiveSources_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<SourceLocation>("location");
    QTest::addColumn<QByteArray>("presetChecksum");
    QTest::addColumn<QString>("checksumType");
    QTest::addColumn<QByteArray>("checksum"); // what the source carries afterwards

    const SourceLocation fileUrl
        = [](const QString &archive) { return QStringLiteral("file://") + archive; };
    const SourceLocation plainPath = [](const QString &archive) { return archive; };
    const SourceLocation missingFile
        = [](const QString &) { return QStringLiteral("file:///nonexistent/x.tar"); };
    const QByteArray fileSum
        = QCryptographicHash::hash("archive bytes", QCryptographicHash::Sha256);

    QTest::newRow("file url") << "archive" << fileUrl << QByteArray() << "sha256" << fileSum;
    QTest::newRow("plain path") << "archive" << plainPath << QByteArray() << "sha256" << fileSum;
    QTest::newRow("checksum kept") << "archive" << fileUrl << QByteArray("0123456789abcdef") << ""
                                   << QByteArray("0123456789abcdef");
    // A download cannot be summed here; an empty "sha256" member would be refused.
    QTest::newRow("missing file") << "archive" << missingFile << QByteArray() << "" << QByteArray();
    QTest::newRow("other letter case")
        << "Archive" << fileUrl << QByteArray() << "" << QByteArray();
    QTest::newRow("git") << "git" << fileUrl << QByteArray() << "" << QByteArray();
}

void TestBuilderInstance::prepareArchiveSources()
{
    QFETCH(QString, type);
    QFETCH(SourceLocation, location);
    QFETCH(QByteArray, presetChecksum);
    QFETCH(QString, checksumType);
    QFETCH(QByteArray, checksum);

    Rig rig;
    const QString archive = rig.tmp.path() + QStringLiteral("/src.tar");
    writeFile(archive, "archive bytes");
    AppSource &source = rig.d->modules.sourceList[0];
    source.type = type;
    source.url = location(archive);
    source.checksum = presetChecksum;

    // Summed on the worker while the build waits in its first stage.
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    const AppSource &after = rig.d->modules.sourceList.at(0);
    QCOMPARE(after.checksumType, checksumType);
    QCOMPARE(after.checksum, checksum);
    QCOMPARE(rig.d->manifest.modules().size(), 1);
    QCOMPARE(rig.d->manifest.modules().at(0).sources.at(0).checksum, after.checksum);
}

void TestBuilderInstance::sourcesThatAreNoFiles_data()
{
    QTest::addColumn<BuilderInstance::SourceType>("type");
    QTest::addColumn<SourceLocation>("node"); // what stands at the location
    QTest::addColumn<bool>("asUrl"); // named as file://... rather than as a plain path
    QTest::addColumn<QString>("kind"); // how the refusal names it; empty: accepted

    const SourceLocation fifo = [](const QString &dir) {
        const QString path = dir + QStringLiteral("/src.tar");
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0 ? path : QString();
    };
    // Reads from it never end.
    const SourceLocation zeroDevice = [](const QString &) { return QStringLiteral("/dev/zero"); };
    const SourceLocation folder = [](const QString &dir) {
        const QString path = dir + QStringLiteral("/src.tar");
        return QDir().mkpath(path) ? path : QString();
    };
    const SourceLocation file = [](const QString &dir) {
        const QString path = dir + QStringLiteral("/real.tar");
        return writeFile(path, "archive bytes") ? path : QString();
    };
    const SourceLocation linkToFile = [file](const QString &dir) {
        const QString path = dir + QStringLiteral("/src.tar");
        const QString real = file(dir);
        return !real.isEmpty() && QFile::link(real, path) ? path : QString();
    };

    using B = BuilderInstance;
    QTest::newRow("archive is a FIFO") << B::ArchiveSource << fifo << true << "a FIFO";
    QTest::newRow("archive is a FIFO, plain path") << B::ArchiveSource << fifo << false << "a FIFO";
    QTest::newRow("archive is a device that never ends")
        << B::ArchiveSource << zeroDevice << true << "a device";
    QTest::newRow("archive is a folder") << B::ArchiveSource << folder << true << "a folder";
    QTest::newRow("file source is a FIFO") << B::FileSource << fifo << true << "a FIFO";
    QTest::newRow("patch source is a FIFO") << B::PatchSource << fifo << false << "a FIFO";
    QTest::newRow("archive is a link to a file") << B::ArchiveSource << linkToFile << true << "";
    QTest::newRow("archive is a file") << B::ArchiveSource << file << true << "";
}

void TestBuilderInstance::sourcesThatAreNoFiles()
{
    QFETCH(BuilderInstance::SourceType, type);
    QFETCH(SourceLocation, node);
    QFETCH(bool, asUrl);
    QFETCH(QString, kind);

    Rig rig;
    const QString path = node(rig.tmp.path());
    QVERIFY(!path.isEmpty());
    const int id = rig.builder.addSource(rig.moduleId);
    rig.builder.setSourceType(id, type);
    rig.builder.setSourceLocation(id, asUrl ? "file://" + path : path);

    // A FIFO opened for reading would wait for a writer: the build would never end.
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    const AppSource &source = rig.d->modules.sourceList.last();
    if (kind.isEmpty()) {
        QCOMPARE(watch.finishedCount, 1);
        if (type == BuilderInstance::ArchiveSource)
            QCOMPARE(source.checksum,
                QCryptographicHash::hash("archive bytes", QCryptographicHash::Sha256));
        return;
    }
    QCOMPARE(
        watch.text(), QStringLiteral("stage 1 error %1").arg(int(BuilderInstance::SourceNotAFile)));
    QVERIFY2(rig.builder.failureReason().startsWith(path + " is " + kind),
        qPrintable(rig.builder.failureReason()));
    QCOMPARE(source.checksumType, QString());
    QVERIFY(source.checksum.isEmpty());
    QVERIFY(FakeTool::runs(rig.builderRecord).isEmpty());
}

void TestBuilderInstance::modulesReachManifest()
{
    BuilderInstance builder;
    BuilderInstancePrivate *d = BuilderInstancePrivate::get(&builder);
    const int first = builder.addModule();
    const int second = builder.addModule();
    const int gone = builder.addModule();
    builder.setModuleName(first, QStringLiteral("first"));
    builder.setModuleName(second, QStringLiteral("second"));
    const int a = builder.addSource(first);
    const int orphan = builder.addSource(gone);
    const int b = builder.addSource(first);
    builder.setSourceLocation(a, QStringLiteral("a"));
    builder.setSourceLocation(orphan, QStringLiteral("orphan"));
    builder.setSourceLocation(b, QStringLiteral("b"));
    builder.removeModule(gone);
    AppSource own;
    own.url = QStringLiteral("own");
    d->modules.moduleList[0].sources << own;

    QVERIFY(d->prepareSources());
    QVERIFY(d->prepareSources()); // a second call adds nothing
    const QList<AppModule> modules = d->manifest.modules();
    QCOMPARE(modules.size(), 2);
    QCOMPARE(modules.at(0).name, QStringLiteral("first"));
    QStringList urls;
    for (const AppSource &source : modules.at(0).sources)
        urls << source.url;
    QCOMPARE(urls, QStringList({ "own", "a", "b" }));
    QCOMPARE(modules.at(1).name, QStringLiteral("second"));
    QVERIFY(modules.at(1).sources.isEmpty());
}

// ---------------------------------------------------------------------------------------
// Step machine

void TestBuilderInstance::stageSequence_data()
{
    QTest::addColumn<int>("directorySources");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<bool>("withModule");
    QTest::addColumn<QString>("duringStart"); // reported inside the startBuild() call
    QTest::addColumn<QString>("all");

    QTest::newRow("bundle") << 0 << false << true << "stage 1 stage 2 stage 3"
                            << "stage 1 stage 2 stage 3 stage 4 finished";
    QTest::newRow("bundle, directory sources") << 2 << false << true << "stage 1"
                                               << "stage 1 stage 2 stage 3 stage 4 finished";
    QTest::newRow("executable") << 0 << true << true << "stage 1 stage 2 stage 3"
                                << "stage 1 stage 2 stage 3 stage 4 stage 5 finished";
    QTest::newRow("executable, directory sources")
        << 2 << true << true << "stage 1"
        << "stage 1 stage 2 stage 3 stage 4 stage 5 finished";
    QTest::newRow("no module") << 0 << false << false << "stage 1 stage 2 finished"
                               << "stage 1 stage 2 finished";
}

void TestBuilderInstance::stageSequence()
{
    QFETCH(int, directorySources);
    QFETCH(bool, executable);
    QFETCH(bool, withModule);
    QFETCH(QString, duringStart);
    QFETCH(QString, all);

    Rig rig;
    for (int i = 0; i < directorySources; ++i)
        rig.addDirectorySource(QStringLiteral("dir%1").arg(i));
    rig.addScriptSource();
    if (!withModule)
        rig.builder.removeModule(rig.moduleId);
    rig.builder.setBuildExecutable(executable);
    if (executable)
        rig.setBundleContent("not really a bundle");

    BuildWatch watch(&rig.builder);
    rig.builder.startBuild();
    QCOMPARE(watch.text(), duringStart);
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), BuildTimeout);
    QCOMPARE(watch.text(), all);
    QCOMPARE(rig.d->step, BuilderInstancePrivate::Idle);
    QVERIFY(!rig.d->timer.isActive());
    QCOMPARE(QFile::exists(rig.path(QStringLiteral("manifest.json"))), withModule);
    QCOMPARE(FakeTool::runs(rig.builderRecord).size(), withModule ? 1 : 0);
}

void TestBuilderInstance::secondStartWhileRunningIsIgnored_data()
{
    QTest::addColumn<QString>("busyTool"); // the tool still running at the second start
    QTest::addColumn<QString>("reached"); // what the build has reported by then
    QTest::newRow("flatpak-builder") << "flatpak-builder"
                                     << "stage 1 stage 2 stage 3";
    QTest::newRow("build-bundle") << "flatpak"
                                  << "stage 1 stage 2 stage 3 stage 4";
}

void TestBuilderInstance::secondStartWhileRunningIsIgnored()
{
    QFETCH(QString, busyTool);
    QFETCH(QString, reached);

    Rig rig;
    rig.addScriptSource();
    const bool builderBusy = busyTool == QLatin1String("flatpak-builder");
    QMap<QString, QString> busy = builderBusy ? rig.builderSettings() : rig.flatpakSettings();
    busy.insert(QStringLiteral("sleep-ms"), QStringLiteral("1500"));
    FakeTool::configure(builderBusy ? rig.builderTool : rig.flatpakTool, busy);
    BuildWatch watch(&rig.builder);
    rig.builder.startBuild();
    QTRY_COMPARE_WITH_TIMEOUT(watch.text(), reached, BuildTimeout);

    rig.builder.startBuild();
    QCOMPARE(watch.text(), reached);
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), BuildTimeout);
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
    QCOMPARE(FakeTool::runs(rig.builderRecord).size(), 1);
    QCOMPARE(FakeTool::runs(rig.flatpakRecord).size(), 1);
}

void TestBuilderInstance::commandLines()
{
    Rig rig;
    rig.addScriptSource();
    // The bundle is exported from the branch the manifest builds, not flatpak's "master".
    rig.builder.setBranch(QStringLiteral("stable"));
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);

    const QList<FakeTool::Run> builds = FakeTool::runs(rig.builderRecord);
    QCOMPARE(builds.size(), 1);
    QCOMPARE(builds.at(0).cwd, rig.work);
    QCOMPARE(builds.at(0).args,
        QStringList({ "--force-clean", "--ccache", "--repo", rig.path("repo"), rig.path("build"),
            rig.path("manifest.json") }));
    const QList<FakeTool::Run> exports = FakeTool::runs(rig.flatpakRecord);
    QCOMPARE(exports.size(), 1);
    QCOMPARE(exports.at(0).cwd, rig.work);
    QCOMPARE(exports.at(0).args,
        QStringList(
            { "build-bundle", rig.path("repo"), rig.path("demo"), "org.example.Demo", "stable" }));

    // The manifest carries the module with both sources, as flatpak-builder reads it.
    const QJsonObject json = manifestJson(rig);
    QCOMPARE(json.value("app-id").toString(), QStringLiteral("org.example.Demo"));
    QCOMPARE(json.value("branch").toString(), QStringLiteral("stable"));
    const QJsonArray sources
        = json.value("modules").toArray().at(0).toObject().value("sources").toArray();
    QCOMPARE(sources.size(), 2);
    QCOMPARE(sources.at(0).toObject().value("type").toString(), QStringLiteral("git"));
    QCOMPARE(
        sources.at(1).toObject().value("dest-filename").toString(), QStringLiteral("configure"));
}

void TestBuilderInstance::runtimeRepoReachesBundle_data()
{
    QTest::addColumn<bool>("buildExecutable");
    QTest::newRow("bundle") << false;
    QTest::newRow("self-installing executable") << true;
}

void TestBuilderInstance::runtimeRepoReachesBundle()
{
    QFETCH(bool, buildExecutable);
    Rig rig;
    rig.addScriptSource();
    rig.builder.setBuildExecutable(buildExecutable);
    rig.builder.setRuntimeRepo(QStringLiteral("https://dl.flathub.org/repo/flathub.flatpakrepo"));
    // The option comes before the positional arguments, so the bundle is the fourth one.
    FakeTool::configure(rig.flatpakTool,
        { { QStringLiteral("record"), rig.flatpakRecord }, { QStringLiteral("touch-arg"), "4" },
            { QStringLiteral("content"), QStringLiteral("bundle-bytes") } });
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY2(watch.errors.isEmpty(), rig.log().constData());

    const QList<FakeTool::Run> exports = FakeTool::runs(rig.flatpakRecord);
    QCOMPARE(exports.size(), 1);
    QCOMPARE(exports.at(0).args,
        QStringList(
            { "build-bundle", "--runtime-repo=https://dl.flathub.org/repo/flathub.flatpakrepo",
                rig.path("repo"), rig.path("demo"), "org.example.Demo", "master" }));
    // The repository build is not given it.
    QVERIFY(!FakeTool::runs(rig.builderRecord).at(0).args.join(' ').contains("runtime-repo"));
    if (buildExecutable)
        QVERIFY(readFile(rig.path("demo")).endsWith("bundle-bytes"));
}

void TestBuilderInstance::webFolderPublished_data()
{
    QTest::addColumn<bool>("buildExecutable");
    QTest::addColumn<bool>("signedWithKey");
    QTest::newRow("bundle") << false << false;
    QTest::newRow("self-installing executable") << true << false;
    QTest::newRow("signed bundle") << false << true;
}

void TestBuilderInstance::webFolderPublished()
{
    QFETCH(bool, buildExecutable);
    QFETCH(bool, signedWithKey);
    const QString key = signedWithKey ? signingKey() : QString();
    if (signedWithKey && key.isEmpty())
        CF_SKIP_SETUP(QStringLiteral("gpg made no key: ") + gpgHome.error());
    Rig rig;
    rig.settings.buildExecutable = buildExecutable;
    rig.settings.gpgKey = key;
    rig.settings.runtimeRepo = QStringLiteral("https://dl.flathub.org/repo/flathub.flatpakrepo");
    rig.settings.updateUrl = QStringLiteral("https://apps.example.org/demo");
    rig.settings.desktop.name = QStringLiteral("Demo");
    rig.moduleId = configureBuilder(rig.builder, rig.settings);
    rig.addScriptSource();
    // Two options (three with a key) before the positional arguments: the bundle is the fifth
    // (sixth) one.
    FakeTool::configure(rig.flatpakTool,
        { { QStringLiteral("record"), rig.flatpakRecord },
            { QStringLiteral("touch-arg"), key.isEmpty() ? "5" : "6" },
            { QStringLiteral("content"), QStringLiteral("flatpak\\0bundle-bytes") } });
    // The repository flatpak-builder would have made.
    QVERIFY(QDir().mkpath(rig.path("repo")));
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY2(watch.errors.isEmpty(), rig.log().constData());
    // Making the folder servable belongs to building the repository: no stage of its own.
    QCOMPARE(watch.text(),
        buildExecutable ? QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 finished")
                        : QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));

    // The summary and deltas are made once the repository holds the new commit, before the
    // bundle is exported from it with the folder as its origin.
    // With a key the summary is signed as the commit is, and the bundle carries the key.
    const QString keyFile = rig.path(BuilderInstance::signingKeyFileName());
    const QStringList signing = key.isEmpty()
        ? QStringList()
        : QStringList { "--gpg-sign=" + key, "--gpg-homedir=" + gpgHome.path() };
    const QStringList carried
        = key.isEmpty() ? QStringList() : QStringList { "--gpg-keys=" + keyFile };
    const QList<FakeTool::Run> runs = FakeTool::runs(rig.flatpakRecord);
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).args,
        (QStringList { "build-update-repo", "--generate-static-deltas" } + signing
            + QStringList { rig.path("repo") }));
    QCOMPARE(runs.at(1).args,
        (QStringList { "build-bundle",
             "--runtime-repo=https://dl.flathub.org/repo/flathub.flatpakrepo",
             "--repo-url=https://apps.example.org/demo" }
            + carried
            + QStringList { rig.path("repo"), rig.path("demo"), "org.example.Demo", "master" }));
    QVERIFY(readFile(rig.path("demo")).endsWith("bundle-bytes"));
    // The folder is the repository, with the files that install from it beside its own; with
    // a key they carry it (base64 of the binary export), so that the remote they add checks
    // signatures.
    const QByteArray keyLine
        = key.isEmpty() ? QByteArray() : "GPGKey=" + readFile(keyFile).toBase64() + "\n";
    QVERIFY(key.isEmpty() || keyLine.size() > 100);
    QCOMPARE(readFile(rig.path("repo/org.example.Demo.flatpakref")),
        QByteArray("[Flatpak Ref]\nTitle=Demo\nName=org.example.Demo\nBranch=master\n"
                   "Url=https://apps.example.org/demo\nIsRuntime=false\n"
                   "RuntimeRepo=https://dl.flathub.org/repo/flathub.flatpakrepo\n")
            + keyLine);
    QCOMPARE(readFile(rig.path("repo/org.example.Demo.flatpakrepo")),
        QByteArray("[Flatpak Repo]\nTitle=Demo\nUrl=https://apps.example.org/demo\n") + keyLine);
}

void TestBuilderInstance::failures_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<BuilderInstance::BuilderErrorCode>("error");
    QTest::addColumn<QString>("stages"); // stages reported before the error
    QTest::addColumn<QByteArray>("inLog");

    using B = BuilderInstance;
    const QString toRepository = QStringLiteral("stage 1 stage 2 stage 3");
    const QString toExport = QStringLiteral("stage 1 stage 2 stage 3 stage 4");
    QTest::newRow("flatpak-builder exits 1")
        << Fault([](Rig &, Conf &builder, Conf &) { builder.insert("exit", "1"); })
        << B::RepositoryBuildFailed << toRepository << QByteArray("fb-err");
    QTest::newRow("flatpak-builder killed")
        << Fault([](Rig &, Conf &builder, Conf &) { builder.insert("signal", "9"); })
        << B::RepositoryBuildFailed << toRepository << QByteArray("fb-out");
    QTest::newRow("flatpak-builder missing") << Fault([](Rig &rig, Conf &, Conf &) {
        rig.builder.setBuilderToolPath(rig.tools + "/no-such-program");
    }) << B::ProgramNotFound << toRepository << QByteArray();
    QTest::newRow("flatpak-builder not executable") << Fault([](Rig &rig, Conf &, Conf &) {
        QFile::setPermissions(rig.builderTool, QFile::ReadOwner | QFile::WriteOwner);
    }) << B::ProgramNotFound << toRepository << QByteArray();
    QTest::newRow("build-bundle exits 1")
        << Fault([](Rig &, Conf &, Conf &flatpak) { flatpak.insert("exit", "1"); })
        << B::BundleExportFailed << toExport << QByteArray("bb-err");
    QTest::newRow("build-bundle killed")
        << Fault([](Rig &, Conf &, Conf &flatpak) { flatpak.insert("signal", "9"); })
        << B::BundleExportFailed << toExport << QByteArray("bb-out");
    QTest::newRow("build-bundle writes no bundle")
        << Fault([](Rig &, Conf &, Conf &flatpak) { flatpak.remove("touch-arg"); })
        << B::BundleExportFailed << toExport << QByteArray("bb-out");
    QTest::newRow("build-bundle writes an empty bundle")
        << Fault([](Rig &, Conf &, Conf &flatpak) { flatpak.remove("content"); })
        << B::BundleExportFailed << toExport << QByteArray();
    // With a web folder the repository is made servable before the export; a failure there
    // exports nothing, and the folder's files are not written.
    QTest::newRow("build-update-repo exits 1") << Fault([](Rig &rig, Conf &, Conf &flatpak) {
        rig.builder.setUpdateUrl("https://apps.example.org/demo");
        flatpak.insert("exit", "1");
    }) << B::RepositoryUpdateFailed << toRepository
                                               << QByteArray("bb-err");
    QTest::newRow("web folder's files cannot be written")
        << Fault([](Rig &rig, Conf &, Conf &) {
               rig.builder.setUpdateUrl("https://apps.example.org/demo");
               // The build's own repository, from an earlier build, with a folder in the way.
               writeFile(rig.path(OwnFiles::markerName()), "build\nrepo\n");
               QDir().mkpath(rig.path("repo/org.example.Demo.flatpakref/x"));
           })
        << B::PermissionDenied << toRepository
        << QByteArray("The web folder's files were not written");
    QTest::newRow("flatpak missing") << Fault([](Rig &rig, Conf &, Conf &) {
        rig.builder.setFlatpakPath(rig.tools + "/no-such-program");
    }) << B::ProgramNotFound << toExport
                                     << QByteArray("fb-out");
    QTest::newRow("no bundle file name")
        << Fault([](Rig &rig, Conf &, Conf &) { rig.builder.setBundleFile(QString()); })
        << B::BundleExportFailed << toExport << QByteArray();
    QTest::newRow("no application id")
        << Fault([](Rig &rig, Conf &, Conf &) { rig.builder.setAppID(QString()); })
        << B::UnknownError << toExport << QByteArray();
    QTest::newRow("no repository")
        << Fault([](Rig &rig, Conf &, Conf &) { rig.builder.setRepoDir(QString()); })
        << B::RepoDirEmpty << toRepository << QByteArray();
    QTest::newRow("no build directory")
        << Fault([](Rig &rig, Conf &, Conf &) { rig.builder.setBuildDir(QString()); })
        << B::BuildDirEmpty << toRepository << QByteArray();
    QTest::newRow("working directory missing") << Fault([](Rig &rig, Conf &, Conf &) {
        rig.builder.setWorkingDir(rig.tmp.path() + "/gone");
    }) << B::BuildPathMissing << QString() << QByteArray();
    QTest::newRow("manifest cannot be written")
        << Fault([](Rig &rig, Conf &, Conf &) { QDir().mkpath(rig.path("manifest.json/x")); })
        << B::PermissionDenied << QStringLiteral("stage 1 stage 2") << QByteArray();
    QTest::newRow("directory source missing") << Fault([](Rig &rig, Conf &, Conf &) {
        rig.builder.setSourceLocation(rig.addDirectorySource("dir"), rig.tmp.path() + "/gone");
    }) << B::CompressorFailed << QStringLiteral("stage 1")
                                              << QByteArray();
    QTest::newRow("tar fails") << Fault([](Rig &rig, Conf &, Conf &) {
        rig.addDirectorySource("dir");
        QDir().mkpath(rig.path("source_2.tar/x")); // tar cannot write its archive there
    }) << B::CompressorFailed << QStringLiteral("stage 1")
                               << QByteArray("tar: ");
}

void TestBuilderInstance::failures()
{
    QFETCH(Fault, fault);
    QFETCH(BuilderInstance::BuilderErrorCode, error);
    QFETCH(QString, stages);
    QFETCH(QByteArray, inLog);

    Rig rig;
    Conf builderConf = rig.builderSettings();
    Conf flatpakConf = rig.flatpakSettings();
    fault(rig, builderConf, flatpakConf);
    FakeTool::configure(rig.builderTool, builderConf);
    FakeTool::configure(rig.flatpakTool, flatpakConf);
    writeFile(rig.path("build_log.txt"), "log of an earlier build\n");

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    const QString expected = (stages.isEmpty() ? QString() : stages + ' ')
        + QStringLiteral("error %1").arg(int(error));
    QCOMPARE(watch.text(), expected);
    QCOMPARE(watch.finishedCount, 0);
    QCOMPARE(rig.d->step, BuilderInstancePrivate::Idle);
    QVERIFY(!rig.d->timer.isActive());
    if (!inLog.isEmpty())
        QVERIFY2(rig.log().contains(inLog), rig.log().constData());
    // A failed repository build never goes on to the export.
    if (error == BuilderInstance::RepositoryBuildFailed)
        QVERIFY(FakeTool::runs(rig.flatpakRecord).isEmpty());
    if (!rig.builder.updateUrl().isEmpty()) {
        for (const FakeTool::Run &run : FakeTool::runs(rig.flatpakRecord))
            QVERIFY(!run.args.contains("build-bundle"));
        QVERIFY(!QFileInfo(rig.path("repo/org.example.Demo.flatpakref")).isFile());
    }
}

void TestBuilderInstance::newBuildAfterError()
{
    Rig rig;
    rig.addScriptSource();
    QMap<QString, QString> failing = rig.builderSettings();
    failing.insert("exit", "2");
    FakeTool::configure(rig.builderTool, failing);
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.errors, QList<int>({ BuilderInstance::RepositoryBuildFailed }));

    FakeTool::configure(rig.builderTool, rig.builderSettings());
    watch.clear();
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
    // The second build emptied the log first: only its own output is there.
    QCOMPARE(rig.log(), QByteArray("fb-out\nfb-err\nbb-out\nbb-err\n"));
}

void TestBuilderInstance::directorySourcesPacked()
{
    Rig rig;
    const int first = rig.addDirectorySource("one"); // position 2
    rig.builder.removeSource(rig.gitSource);
    const int git = rig.builder.addSource(rig.moduleId); // position 2
    rig.builder.setSourceType(git, BuilderInstance::GitSource);
    rig.builder.setSourceLocation(git, "file:///srv/demo");
    const int second = rig.addDirectorySource("three"); // position 3
    const QString archive1 = rig.path("source_1.tar");
    const QString archive3 = rig.path("source_3.tar");

    BuildWatch watch(&rig.builder);
    bool packedBeforeManifest = false;
    connect(&rig.builder, &BuilderInstance::builder_staged, this,
        [&](BuilderInstance::BuilderStage stage) {
            if (stage == BuilderInstance::BuildingManifest)
                packedBeforeManifest = QFileInfo(archive1).size() > 0
                    && QFileInfo(archive3).size() > 0 && rig.d->packingIndex < 0;
        });
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QVERIFY(packedBeforeManifest);
    QVERIFY(!QFile::exists(rig.path("source_2.tar")));

    for (const auto &[id, archive, member] :
        { std::make_tuple(first, archive1, QStringLiteral("./one.txt")),
            std::make_tuple(second, archive3, QStringLiteral("./three.txt")) }) {
        QCOMPARE(rig.builder.getSourceType(id), BuilderInstance::ArchiveSource);
        QCOMPARE(rig.builder.getSourceLocation(id), "file://" + archive);
        QProcess tar;
        tar.start("tar", { "-tf", archive });
        QVERIFY(tar.waitForFinished(30000));
        QCOMPARE(tar.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tar.exitCode(), 0);
        QVERIFY(QString::fromUtf8(tar.readAllStandardOutput()).split('\n').contains(member));
    }
    const QJsonArray sources
        = manifestJson(rig).value("modules").toArray().at(0).toObject().value("sources").toArray();
    QCOMPARE(sources.size(), 3);
    QCOMPARE(sources.at(0).toObject().value("type").toString(), QStringLiteral("archive"));
    // A local archive is flatpak-builder's "path"; as "url" it would be downloaded.
    QCOMPARE(sources.at(0).toObject().value("path").toString(), archive1);
    QVERIFY(!sources.at(0).toObject().contains("url"));
    QCOMPARE(sources.at(0).toObject().value("sha256").toString().toLatin1(),
        QCryptographicHash::hash(readFile(archive1), QCryptographicHash::Sha256).toHex());
    QVERIFY(!sources.at(0).toObject().contains("md5"));
    QCOMPARE(sources.at(2).toObject().value("path").toString(), archive3);

    // A later build reuses the archives instead of packing the directories again.
    writeFile(rig.tmp.path() + "/one/added.txt", "later");
    const QByteArray packed = readFile(archive1);
    watch.clear();
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(readFile(archive1), packed);
}

void TestBuilderInstance::failedPackingKeepsDirectorySource()
{
    Rig rig;
    const int dir = rig.addDirectorySource("dir");
    QDir().mkpath(rig.path("source_2.tar/x"));
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.errors, QList<int>({ BuilderInstance::CompressorFailed }));
    QCOMPARE(rig.builder.getSourceType(dir), BuilderInstance::DirectorySource);

    // Once the obstacle is gone a new build packs the directory.
    QVERIFY(QDir(rig.path("source_2.tar")).removeRecursively());
    watch.clear();
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(rig.builder.getSourceType(dir), BuilderInstance::ArchiveSource);
    QVERIFY(QFileInfo(rig.path("source_2.tar")).size() > 0);
}

void TestBuilderInstance::linksNotFollowed_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("executable");
    QTest::newRow("manifest") << "manifest.json" << false;
    QTest::newRow("log") << "build_log.txt" << false;
    QTest::newRow("archive") << "source_2.tar" << false;
    QTest::newRow("stub") << "header" << true;
    QTest::newRow("template") << "header.c" << true;
}

void TestBuilderInstance::linksNotFollowed()
{
    QFETCH(QString, name);
    QFETCH(bool, executable);
    Rig rig;
    rig.addDirectorySource("dir");
    rig.builder.setBuildExecutable(executable);
    const QString target = rig.tmp.path() + "/precious";
    writeFile(target, "keep me");
    QVERIFY(QFile::link(target, rig.path(name)));

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(readFile(target), QByteArray("keep me"));
    QVERIFY(!QFileInfo(rig.path(name)).isSymLink());
}

void TestBuilderInstance::onlyOwnFoldersAndPackages_data()
{
    QTest::addColumn<BuildPathSetup>("setup");
    QTest::addColumn<QString>("refusal"); // a part of the reason; empty: the build goes on

    const auto file = [](const char *name, const QByteArray &bytes) {
        return BuildPathSetup([=](Rig &rig) { return writeTree(rig.work, { { name, bytes } }); });
    };
    QTest::newRow("fresh build path") << BuildPathSetup([](Rig &) { return true; }) << "";
    QTest::newRow("folders of an earlier build") << BuildPathSetup([](Rig &rig) {
        return OwnFiles::claimFolder(rig.work, "build").isEmpty()
            && OwnFiles::claimFolder(rig.work, "repo").isEmpty()
            && writeTree(rig.work,
                { { "build/files/bin/demo", "old build" }, { "repo/config", "[core]\n" } });
    }) << "";
    QTest::newRow("empty folders") << BuildPathSetup([](Rig &rig) {
        return QDir().mkpath(rig.path("build")) && QDir().mkpath(rig.path("repo"));
    }) << "";
    QTest::newRow("build folder of another program") << file("build/CMakeCache.txt",
        "the project's own") << "The folder %1/build was not made by Crateforge";
    QTest::newRow("repository of another program")
        << file("repo/config", "[core]\n") << "The folder %1/repo was not made by Crateforge";
    QTest::newRow("build folder a link") << BuildPathSetup([](Rig &rig) {
        return writeTree(rig.tmp.path(), { { "elsewhere/kept", "keep me" } })
            && QFile::link(rig.tmp.path() + "/elsewhere", rig.path("build"));
    }) << "%1/build is a link, not a folder the build made";
    QTest::newRow("earlier bundle") << file("demo", QByteArray("flatpak\0\1\0old", 13)) << "";
    QTest::newRow("earlier self-installing executable") << file("demo",
        QByteArray("\x7f"
                   "ELF\2\1\1 ... .fpinstaller_%s%s ... flatpak"))
                                                        << "";
    QTest::newRow("someone's file at the package's name")
        << file("demo", "my notes") << "%1/demo is no package made by Crateforge";
    QTest::newRow("another program at the package's name") << file("demo",
        "\x7f"
        "ELF\2\1\1 another program") << "%1/demo is no package made by Crateforge";
    QTest::newRow("empty file at the package's name")
        << file("demo", "") << "%1/demo is no package made by Crateforge";
    QTest::newRow("link at the package's name") << BuildPathSetup([](Rig &rig) {
        return writeFile(rig.tmp.path() + "/precious", "keep me")
            && QFile::link(rig.tmp.path() + "/precious", rig.path("demo"));
    }) << "%1/demo is a link: the package was not written over it";
}

void TestBuilderInstance::onlyOwnFoldersAndPackages()
{
    QFETCH(BuildPathSetup, setup);
    QFETCH(QString, refusal);
    Rig rig;
    QVERIFY(setup(rig));
    const TreeSnapshot before(rig.tmp.path(), { rig.tools, rig.path("build_log.txt") });

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    if (refusal.isEmpty()) {
        QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
        QCOMPARE(readFile(rig.path("demo")), FakeBundle);
        // Both folders are the build's own from now on.
        QCOMPARE(readFile(rig.path(OwnFiles::markerName())), QByteArray("build\nrepo\n"));
        return;
    }
    // Refused before any stage: no tool ran, nothing of the build path changed but the log.
    QCOMPARE(watch.text(), QStringLiteral("error %1").arg(int(BuilderInstance::NotOwnFile)));
    QVERIFY2(rig.builder.failureReason().contains(refusal.arg(rig.work)),
        qPrintable(rig.builder.failureReason()));
    QVERIFY(FakeTool::runs(rig.builderRecord).isEmpty());
    QVERIFY(FakeTool::runs(rig.flatpakRecord).isEmpty());
    const QStringList touched = before.differences(
        TreeSnapshot(rig.tmp.path(), { rig.tools, rig.path("build_log.txt") }));
    QVERIFY2(touched.isEmpty() || touched == QStringList { "added work/.crateforge-folders" },
        qPrintable(touched.join(QLatin1Char('\n'))));
}

void TestBuilderInstance::destroyedDuringBuild()
{
    // The running flatpak-builder is killed with the builder; its end must not reach the
    // builder's half-destroyed parts.
    Rig rig;
    QMap<QString, QString> slow = rig.builderSettings();
    slow.insert("sleep-ms", "20000");
    FakeTool::configure(rig.builderTool, slow);
    BuilderInstance *builder = rig.newBuilder();
    BuildWatch watch(builder);
    builder->startBuild();
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3"));
    QTRY_VERIFY_WITH_TIMEOUT(FakeTool::runs(rig.builderRecord).size() == 1, BuildTimeout);
    delete builder;
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3"));
}

// ---------------------------------------------------------------------------------------
// Build log

void TestBuilderInstance::logHoldsRawOutput()
{
    Rig rig;
    writeFile(rig.path("build_log.txt"), "log of an earlier build\n");
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(rig.log(), QByteArray("fb-out\nfb-err\nbb-out\nbb-err\n"));
}

void TestBuilderInstance::logBlocksInFixedOrder()
{
    // Three programs end in the order compiler, flatpak, tar; one flush still writes the
    // tar block first, then flatpak's, then the compiler's, each stdout before stderr.
    Rig rig;
    const QString tar = FakeTool::install(rig.tools, "tar",
        { { "stdout", "tar-out\\n" }, { "stderr", "tar-err\\n" }, { "sleep-ms", "400" } });
    const QString gcc = FakeTool::install(
        rig.tools, "gcc", { { "stdout", "gcc-out\\n" }, { "stderr", "gcc-err\\n" } });
    FakeTool::configure(rig.builderTool,
        { { "stdout", "fp-out\\n" }, { "stderr", "fp-err\\n" }, { "sleep-ms", "200" } });
    QSignalSpy tarEnd(&rig.d->compressor, &CommandLauncher::launcher_status_changed);
    QSignalSpy flatpakEnd(&rig.d->flatpakCui, &CommandLauncher::launcher_status_changed);
    QSignalSpy gccEnd(&rig.d->gccCui, &CommandLauncher::launcher_status_changed);

    QVERIFY(rig.d->gccCui.setProgramPath(gcc));
    rig.d->gccCui.setSourceFiles({ "a.c" });
    rig.d->gccCui.setStripOutput(false);
    rig.d->gccCui.setWorkingDir(rig.work);
    QVERIFY(rig.d->gccCui.compile("a"));
    rig.d->flatpakCui.setRepoDir(rig.path("repo"));
    rig.d->flatpakCui.setWorkingDir(rig.work);
    QVERIFY(rig.d->flatpakCui.buildRepo(rig.path("manifest.json"), rig.path("build")));
    QVERIFY(rig.d->compressor.setProgramPath(tar));
    rig.d->compressor.setWorkingDir(rig.work);
    rig.d->compressor.compress(".", rig.path("x.tar"), 0);

    const auto finished = [](const QSignalSpy &spy) {
        for (const QList<QVariant> &args : spy)
            if (args.at(0).value<CommandLauncher::launcher_status>() == CommandLauncher::Finished)
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(
        finished(tarEnd) && finished(flatpakEnd) && finished(gccEnd), BuildTimeout);
    QVERIFY(rig.d->flushLog(false));
    QCOMPARE(rig.log(), QByteArray("tar-out\ntar-err\nfp-out\nfp-err\ngcc-out\ngcc-err\n"));
}

void TestBuilderInstance::flushWithoutOutput()
{
    Rig rig;
    writeFile(rig.path("build_log.txt"), "old");
    BuildWatch watch(&rig.builder);
    QVERIFY(rig.d->flushLog(false));
    QVERIFY(rig.log().isEmpty());
    QVERIFY(QFile::exists(rig.path("build_log.txt")));
    QCOMPARE(watch.outputUpdates, 0);
    QVERIFY(rig.d->flushLog(true));
    QCOMPARE(watch.outputUpdates, 0);

    rig.builder.setLogFile(rig.tmp.path() + "/gone/build_log.txt");
    QVERIFY(!rig.d->flushLog(true));
    QVERIFY(!rig.d->flushLog(false));
}

void TestBuilderInstance::unopenableLogDoesNotStopBuild()
{
    Rig rig;
    rig.builder.setLogFile(rig.tmp.path() + "/gone/build_log.txt");
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
    QCOMPARE(watch.outputUpdates, 0);
}

void TestBuilderInstance::logFlushedWhileToolRuns()
{
    // The log timer copies output of a program that is still running.
    Rig rig;
    QMap<QString, QString> slow = rig.builderSettings();
    slow.insert("sleep-ms", "6000");
    FakeTool::configure(rig.builderTool, slow);
    BuildWatch watch(&rig.builder);
    rig.builder.startBuild();
    QTRY_VERIFY_WITH_TIMEOUT(rig.log().contains("fb-out"), BuildTimeout);
    QCOMPARE(rig.d->step, BuilderInstancePrivate::RunningBuilder);
    QVERIFY(watch.outputUpdates > 0);
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), BuildTimeout);
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(rig.log(), QByteArray("fb-out\nfb-err\nbb-out\nbb-err\n"));
}

void TestBuilderInstance::outputUpdated_data()
{
    QTest::addColumn<bool>("toolsPrint");
    QTest::addColumn<int>("updates");
    QTest::newRow("silent tools") << false << 0;
    // One block at the end of each of the two programs.
    QTest::newRow("talking tools") << true << 2;
}

void TestBuilderInstance::outputUpdated()
{
    QFETCH(bool, toolsPrint);
    QFETCH(int, updates);
    Rig rig;
    // The log timer stays out of the count: how often it fires during a build depends on the
    // machine's speed. Its own flush is what logFlushedWhileToolRuns checks.
    rig.d->timer.setInterval(std::numeric_limits<int>::max());
    if (!toolsPrint) {
        FakeTool::configure(rig.builderTool, {});
        FakeTool::configure(rig.flatpakTool, { { "touch-arg", "3" }, { "content", "b" } });
    }
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(watch.outputUpdates, updates);
    QCOMPARE(rig.log().isEmpty(), !toolsPrint);
}

void TestBuilderInstance::logOnFullFileSystem_data()
{
    QTest::addColumn<bool>("spaceReturns"); // the disk has room again once the export starts

    QTest::newRow("space returns during the build") << true;
    QTest::newRow("space never returns") << false;
}

void TestBuilderInstance::logOnFullFileSystem()
{
    QFETCH(bool, spaceReturns);
    if (!TestMounts::unavailableReason().isEmpty())
        CF_SKIP_SETUP(TestMounts::unavailableReason());

    // The log alone on a small file system that fills up as flatpak-builder starts; the
    // tool's output, taken while the disk is full, must not be lost.
    Rig rig;
    const QString logs = rig.tmp.path() + "/logs";
    QVERIFY(QDir().mkpath(logs));
    TestMounts mounts;
    QVERIFY(mounts.mountTmpfs(logs, 256));
    const QString log = logs + "/build_log.txt";
    rig.builder.setLogFile(log);
    QMap<QString, QString> slow = rig.builderSettings();
    slow.insert("sleep-ms", "2500"); // the log timer flushes while it runs
    FakeTool::configure(rig.builderTool, slow);
    bool filled = false;
    connect(&rig.builder, &BuilderInstance::builder_staged, &rig.builder,
        [&](BuilderInstance::BuilderStage stage) {
            if (stage == BuilderInstance::BuildingRepository)
                filled = TestMounts::fillUp(logs);
            else if (stage == BuilderInstance::ExportingBundle && spaceReturns)
                QFile::remove(logs + "/filler");
        });

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY(filled);
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
    QCOMPARE(readFile(rig.path("demo")), FakeBundle);
    if (spaceReturns) {
        QCOMPARE(readFile(log), QByteArray("fb-out\nfb-err\nbb-out\nbb-err\n"));
        QVERIFY(!rig.builder.logIncomplete());
    } else {
        QCOMPARE(readFile(log), QByteArray());
        QVERIFY(rig.builder.logIncomplete());
        // Kept in memory, and written by the next flush that finds room.
        QVERIFY(QFile::remove(logs + "/filler"));
        QVERIFY(rig.d->flushLog(true));
        QCOMPARE(readFile(log), QByteArray("fb-out\nfb-err\nbb-out\nbb-err\n"));
        QVERIFY(!rig.builder.logIncomplete());
    }
}

void TestBuilderInstance::logMemoryBounded()
{
    // A log that cannot be written holds at most DefaultMemoryLimit bytes in memory; the
    // oldest go first, and a line in the log says where and how many.
    Rig rig;
    rig.builder.setLogFile(rig.tmp.path() + "/gone/build_log.txt");
    const qint64 limit = LogBuffer::DefaultMemoryLimit;
    const int first = int(limit - 1048576);
    const int second = 3 * 1048576;
    rig.d->log.keep(QByteArray(first, 'a'));
    rig.d->log.keep(QByteArray(second, 'b'));
    QVERIFY(!rig.d->flushLog(true));
    QCOMPARE(rig.d->log.size(), limit);
    QVERIFY(rig.builder.logIncomplete());

    rig.builder.setLogFile(rig.path("build_log.txt"));
    QVERIFY(rig.d->flushLog(true));
    const QByteArray written = readFile(rig.path("build_log.txt"));
    const QByteArray marker = "\n[crateforge: 2097152 bytes of the tools' output were dropped "
                              "here: the log could not be written]\n";
    QVERIFY(written.startsWith(marker));
    QCOMPARE(qint64(written.size()), marker.size() + limit);
    QCOMPARE(written.mid(marker.size()).count('a'), first - 2 * 1048576);
    QVERIFY(written.endsWith(QByteArray(second, 'b')));
    QCOMPARE(rig.d->log.size(), 0);
    // What was dropped stays missing.
    QVERIFY(rig.builder.logIncomplete());
}

// ---------------------------------------------------------------------------------------
// Self-installing executable (real gcc and strip)

void TestBuilderInstance::installerLayout()
{
    Rig rig;
    rig.builder.setBuildExecutable(true);
    rig.builder.setAppID(QStringLiteral("org.example.Quote\"Demo"));
    const QByteArray payload = randomBytes(2 * 1048576 + 524288, 7);
    rig.setBundleContent(payload);

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 finished"));

    const qint64 headerSize = rig.d->stubSize;
    QVERIFY(headerSize > 0);
    const QMap<QString, QVariant> macros = rig.d->gccCui.macros();
    QCOMPARE(macros.value("INSTALLER_HEADER_SIZE").toLongLong(), headerSize);
    QCOMPARE(macros.value("FLATPAK_BUNDLE_SIZE").toLongLong(), qint64(payload.size()));
    QCOMPARE(macros.value("FLATPAK_BUNDLE_NAME").toString(), rig.builder.appID());
    QCOMPARE(macros.value("FLATPAK_BUNDLE_SHA256").toString().toLatin1(),
        QCryptographicHash::hash(payload, QCryptographicHash::Sha256).toHex());

    const QByteArray joined = readFile(rig.path("demo"));
    QCOMPARE(joined.size(), headerSize + payload.size());
    QVERIFY(joined.startsWith("\x7f"
                              "ELF"));
    QVERIFY(joined.mid(headerSize) == payload);
    QCOMPARE(rig.d->joinedChunks, 3);
    QVERIFY(QFileInfo(rig.path("demo")).isExecutable());
    QVERIFY(!QFile::exists(rig.path("header")));
    QCOMPARE(QDir(rig.work).entryList({ "*.part" }, QDir::AllEntries | QDir::Hidden), {});
    QVERIFY(QFile::exists(rig.path("header.c")));
    QVERIFY(QFile::exists(rig.path("header.h")));
}

void TestBuilderInstance::installerKnowsScopeAndCommit_data()
{
    QTest::addColumn<BuilderInstance::InstallScope>("scope");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QStringList>("refs"); // under the repository's refs/heads/app/ID/
    QTest::addColumn<QString>("content"); // of each ref file
    QTest::addColumn<bool>("found");

    const QString commit = QStringLiteral("0123456789abcdef").repeated(4) + QLatin1Char('\n');
    const QStringList one { QStringLiteral("x86_64/master") };
    const BuilderInstance::InstallScope system = BuilderInstance::SystemInstall;
    const BuilderInstance::InstallScope user = BuilderInstance::UserInstall;
    QTest::newRow("for all users") << system << "master" << one << commit << true;
    QTest::newRow("per user") << user << "master" << one << commit << true;
    QTest::newRow("other branch") << system << "stable" << QStringList { "x86_64/stable" } << commit
                                  << true;
    QTest::newRow("nothing exported") << user << "master" << QStringList() << commit << false;
    QTest::newRow("only another branch") << system << "stable" << one << commit << false;
    QTest::newRow("two architectures")
        << system << "master" << QStringList { "x86_64/master", "aarch64/master" } << commit
        << false;
    QTest::newRow("not a commit") << system << "master" << one << "ref: refs/heads/x\n" << false;
}

void TestBuilderInstance::branchThatIsNoBranchNotExported()
{
    // A branch name that would lead out of the repository's refs (or pass for an option) is
    // no branch flatpak could have built: the export refuses it before anything runs.
    Rig rig;
    rig.builder.setBuildExecutable(true);
    rig.builder.setBranch(QStringLiteral("../../../../evil"));
    // The repository of an earlier build.
    QVERIFY(OwnFiles::claimFolder(rig.work, "repo").isEmpty());
    QVERIFY(QDir().mkpath(rig.path("repo/refs")));
    QVERIFY(writeFile(rig.path("repo/refs/evil"), QByteArray(64, 'a')));
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 error 131"));
    QVERIFY(FakeTool::runs(rig.flatpakRecord).isEmpty());
    QVERIFY(!QFile::exists(rig.path("header")));
}

void TestBuilderInstance::installerKnowsScopeAndCommit()
{
    QFETCH(BuilderInstance::InstallScope, scope);
    QFETCH(QString, branch);
    QFETCH(QStringList, refs);
    QFETCH(QString, content);
    QFETCH(bool, found);

    Rig rig;
    rig.builder.setBuildExecutable(true);
    rig.builder.setInstallScope(scope);
    rig.builder.setBranch(branch);
    // The repository of an earlier build.
    QVERIFY(OwnFiles::claimFolder(rig.work, "repo").isEmpty());
    const QString appRefs = rig.path("repo/refs/heads/app/org.example.Demo/");
    for (const QString &ref : refs) {
        QVERIFY(QDir().mkpath(QFileInfo(appRefs + ref).path()));
        QVERIFY(writeFile(appRefs + ref, content.toLatin1()));
    }
    // A commit file that the hostile branch name would lead to from refs/heads/app/ID/ARCH/.
    QVERIFY(QDir().mkpath(rig.path("repo/refs")));
    QVERIFY(writeFile(rig.path("repo/refs/evil"), content.toLatin1()));
    rig.setBundleContent(QByteArray(5000, 'b'));

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 finished"));
    const QMap<QString, QVariant> macros = rig.d->gccCui.macros();
    // The stub reads the scope as the number the enum gives it.
    QCOMPARE(macros.value("FLATPAK_INSTALL_USER").toInt(), int(scope));
    QCOMPARE(
        macros.value("FLATPAK_BUNDLE_COMMIT").toString(), found ? content.trimmed() : QString());
    QCOMPARE(macros.value("FLATPAK_BUNDLE_REF").toString(),
        found ? QStringLiteral("app/org.example.Demo/") + refs.first() : QString());
}

void TestBuilderInstance::noInstallerFilesWithoutExecutable()
{
    Rig rig;
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(readFile(rig.path("demo")), FakeBundle);
    for (const char *name : { "header.c", "header.h", "header" })
        QVERIFY2(!QFile::exists(rig.path(name)), name);
}

void TestBuilderInstance::installerFailures_data()
{
    QTest::addColumn<QString>("blocked"); // a directory stands where a file must be written
    QTest::addColumn<BuilderInstance::BuilderErrorCode>("error");
    QTest::addColumn<QByteArray>("inLog");
    // gcc cannot write its output and ends with an error code.
    QTest::newRow("stub") << "header" << BuilderInstance::CompilerFailed << QByteArray("header");
    QTest::newRow("template") << "header.c" << BuilderInstance::PermissionDenied << QByteArray();
}

void TestBuilderInstance::installerFailures()
{
    QFETCH(QString, blocked);
    QFETCH(BuilderInstance::BuilderErrorCode, error);
    QFETCH(QByteArray, inLog);
    Rig rig;
    rig.builder.setBuildExecutable(true);
    QDir().mkpath(rig.path(blocked + "/x"));
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(),
        QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 error %1").arg(int(error)));
    QCOMPARE(rig.d->step, BuilderInstancePrivate::Idle);
    QVERIFY(!rig.d->timer.isActive());
    QCOMPARE(readFile(rig.path("demo")), FakeBundle);
    QVERIFY2(rig.log().contains(inLog), rig.log().constData());
}

void TestBuilderInstance::stubLengthMismatch()
{
    // A stub whose length differs from the offset compiled into it is not joined.
    Rig rig;
    rig.builder.setBuildExecutable(true);
    writeFile(rig.path("demo"), "bundle-bytes");
    writeFile(rig.path("header"), "stub of eleven");
    rig.d->stubSize = 11;
    rig.d->step = BuilderInstancePrivate::JoiningBundle;
    BuildWatch watch(&rig.builder);
    rig.d->appendBundle();
    QCOMPARE(watch.text(), QStringLiteral("error 132"));
    QCOMPARE(rig.d->step, BuilderInstancePrivate::Idle);
    QCOMPARE(readFile(rig.path("demo")), QByteArray("bundle-bytes"));
    QCOMPARE(readFile(rig.path("header")), QByteArray("stub of eleven"));
}

namespace {

const qint64 OneGiB = qint64(1) << 30;
// SHA-256 of 1 GiB of zero bytes.
const char ZeroGiBSha256[] = "49bc20df15e412a64472421e13fe86ff1c5165e18b2afccf160d4dc19fe68a14";

// Once the export has written the bundle, makes it 1 GiB of zeros (sparse: no disk used).
QMetaObject::Connection growBundleToOneGiB(BuilderInstance *builder, const QString &bundle)
{
    return QObject::connect(builder, &BuilderInstance::builder_staged, builder,
        [bundle](BuilderInstance::BuilderStage stage) {
            if (stage == BuilderInstance::BuildingExecutable)
                QFile::resize(bundle, 0) && QFile::resize(bundle, OneGiB);
        });
}

} // namespace

void TestBuilderInstance::bundleHashedWhileEventsFlow()
{
    // Hashing a 1 GiB bundle and copying it behind the stub take seconds each; a timer of
    // the window's event loop keeps firing all the while.
    Rig rig;
    rig.builder.setBuildExecutable(true);
    growBundleToOneGiB(&rig.builder, rig.path("demo"));
    int ticksWhileHashing = 0;
    int ticksWhileJoining = 0;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, [&] {
        if (rig.d->worker && rig.d->step == BuilderInstancePrivate::CompilingStub)
            ++ticksWhileHashing;
        if (rig.d->worker && rig.d->step == BuilderInstancePrivate::JoiningBundle)
            ++ticksWhileJoining;
    });
    ticker.start();

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 finished"));
    QVERIFY2(ticksWhileHashing > 1, QByteArray::number(ticksWhileHashing).constData());
    QVERIFY2(ticksWhileJoining > 1, QByteArray::number(ticksWhileJoining).constData());
    const QMap<QString, QVariant> macros = rig.d->gccCui.macros();
    QCOMPARE(macros.value("FLATPAK_BUNDLE_SHA256").toString(), QString(ZeroGiBSha256));
    QCOMPARE(macros.value("FLATPAK_BUNDLE_SIZE").toLongLong(), OneGiB);
    QCOMPARE(QFileInfo(rig.path("demo")).size(), rig.d->stubSize + OneGiB);
    QCOMPARE(rig.d->joinedChunks, 1024); // the whole bundle, in pieces of 1 MiB
    QCOMPARE(rig.d->worker, nullptr);
}

void TestBuilderInstance::archiveSummedWhileEventsFlow()
{
    // The SHA-256 of a local archive of 1 GiB takes seconds too, before the manifest is written.
    Rig rig;
    const QString archive = rig.tmp.filePath(QStringLiteral("big.tar"));
    {
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(OneGiB)); // sparse zeros
    }
    const int source = rig.builder.addSource(rig.moduleId);
    rig.builder.setSourceType(source, BuilderInstance::ArchiveSource);
    rig.builder.setSourceLocation(source, archive);
    int ticksWhileSumming = 0;
    QTimer ticker;
    ticker.setInterval(1);
    connect(&ticker, &QTimer::timeout, [&] {
        if (rig.d->worker && rig.d->step == BuilderInstancePrivate::PackingSources)
            ++ticksWhileSumming;
    });
    ticker.start();

    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
    QVERIFY2(ticksWhileSumming > 1, QByteArray::number(ticksWhileSumming).constData());
    const QJsonObject written = manifestJson(rig)
                                    .value("modules")
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value("sources")
                                    .toArray()
                                    .at(1)
                                    .toObject();
    QCOMPARE(written.value("path").toString(), archive);
    QCOMPARE(written.value("sha256").toString(), QString(ZeroGiBSha256));
    QVERIFY(!written.contains("md5"));
}

void TestBuilderInstance::destroyedWhileWorking_data()
{
    QTest::addColumn<bool>("bigArchive"); // the source is a local archive of 1 GiB
    QTest::addColumn<bool>("buildExecutable");
    QTest::addColumn<BuilderInstancePrivate::BuildStep>("step"); // where the worker is stopped
    QTest::newRow("summing a local archive")
        << true << false << BuilderInstancePrivate::PackingSources;
    QTest::newRow("joining stub and bundle")
        << false << true << BuilderInstancePrivate::JoiningBundle;
}

void TestBuilderInstance::destroyedWhileWorking()
{
    // The wizard closed while the worker reads or copies a file of 1 GiB: the job stops
    // within a chunk, nothing more is reported, and the bundle is left whole.
    QFETCH(bool, bigArchive);
    QFETCH(bool, buildExecutable);
    QFETCH(BuilderInstancePrivate::BuildStep, step);
    Rig rig;
    auto *builder = new BuilderInstance;
    builder->setBuilderToolPath(rig.builderTool);
    builder->setFlatpakPath(rig.flatpakTool);
    builder->setWorkingDir(rig.work);
    builder->setBuildDir(rig.path("build"));
    builder->setRepoDir(rig.path("repo"));
    builder->setBundleFile(rig.path("demo"));
    builder->setLogFile(rig.path("build_log.txt"));
    builder->setAppID("org.example.Demo");
    builder->setBuildExecutable(buildExecutable);
    const int source = builder->addSource(builder->addModule());
    if (bigArchive) {
        const QString archive = rig.tmp.filePath(QStringLiteral("big.tar"));
        QFile file(archive);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(OneGiB));
        builder->setSourceType(source, BuilderInstance::ArchiveSource);
        builder->setSourceLocation(source, archive);
    }
    growBundleToOneGiB(builder, rig.path("demo"));
    BuilderInstancePrivate *d = BuilderInstancePrivate::get(builder);
    BuildWatch watch(builder);
    builder->startBuild();
    QTRY_VERIFY_WITH_TIMEOUT((d->worker && d->step == step) || watch.ended(), 4 * BuildTimeout);
    QVERIFY2(!watch.ended(), qPrintable(watch.text()));
    const QString reached = watch.text();
    delete builder;
    QCoreApplication::processEvents();
    QCOMPARE(watch.text(), reached);
    // The bundle stays as the export left it, and no part of a joined file is left beside it.
    if (buildExecutable)
        QCOMPARE(QFileInfo(rig.path("demo")).size(), OneGiB);
    QCOMPARE(QDir(rig.work).entryList({ QStringLiteral(".demo*") }, QDir::Files | QDir::Hidden),
        QStringList());
}

void TestBuilderInstance::destroyedWhileHashing()
{
    // The wizard closed while the bundle is hashed: the hashing stops, nothing more is
    // reported, nothing crashes.
    Rig rig;
    BuilderInstance *builder = rig.newBuilder();
    builder->setBuildExecutable(true);
    growBundleToOneGiB(builder, rig.path("demo"));
    BuildWatch watch(builder);
    builder->startBuild();
    QTRY_VERIFY_WITH_TIMEOUT(
        BuilderInstancePrivate::get(builder)->worker || watch.ended(), BuildTimeout);
    QVERIFY(BuilderInstancePrivate::get(builder)->worker);
    delete builder;
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5"));
    // Events the thread had posted go nowhere.
    QCoreApplication::processEvents();
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5"));
}

void TestBuilderInstance::executableNeverLosesBundle_data()
{
    QTest::addColumn<JoinFault>("fault"); // made once the bundle is there, before the joining
    // Why this machine cannot make the fault (mounting, or file attributes alone), or empty.
    QTest::addColumn<Unavailable>("unavailable");
    QTest::addColumn<bool>("smallFileSystem"); // the folder on a small file system of its own
    QTest::addColumn<bool>("partLeft"); // the partial executable cannot be removed either

    const Unavailable mounting = TestMounts::unavailableReason;
    const Unavailable attributes = fileAttributesUnavailableReason;
    QTest::newRow("bundle immutable: no rename over it")
        << JoinFault(bundleImmutable) << attributes << false << false;
    QTest::newRow("bundle is a mount point: no rename over it")
        << JoinFault(bundleMountPoint) << mounting << false << false;
    QTest::newRow("folder read-only: nothing can be created")
        << JoinFault(shelfReadOnly) << mounting << false << false;
    QTest::newRow("folder on a full file system: the write fails")
        << JoinFault(shelfFull) << mounting << true << false;
    QTest::newRow("folder append-only: no rename, no removal")
        << JoinFault(shelfAppendOnly) << attributes << false << true;
}

void TestBuilderInstance::executableNeverLosesBundle()
{
    QFETCH(JoinFault, fault);
    QFETCH(Unavailable, unavailable);
    QFETCH(bool, smallFileSystem);
    QFETCH(bool, partLeft);
    if (!unavailable().isEmpty())
        CF_SKIP_SETUP(unavailable());

    Rig rig;
    const QString shelf = rig.tmp.path() + "/shelf";
    const QString bundle = shelf + "/demo";
    QVERIFY(QDir().mkpath(shelf));
    TestMounts mounts;
    if (smallFileSystem)
        QVERIFY(mounts.mountTmpfs(shelf, 256));
    // Cleared before the mounts go and the folder is removed.
    struct Attributes {
        QString path;
        ~Attributes()
        {
            if (!path.isEmpty()) {
                setImmutable(path, false);
                setAppendOnly(path, false);
            }
        }
    } attributes;
    QByteArray payload = randomBytes(100000, 15);
    // Begun as a bundle is, so that the next build takes the kept bundle for its own.
    payload.replace(0, 8, QByteArray("flatpak\0", 8));
    rig.setBundleContent(payload);
    rig.builder.setBundleFile(bundle);
    rig.builder.setBuildExecutable(true);

    bool applied = false;
    const QMetaObject::Connection hook = connect(&rig.builder, &BuilderInstance::builder_staged,
        &rig.builder, [&](BuilderInstance::BuilderStage stage) {
            if (stage != BuilderInstance::BuildingExecutable)
                return;
            applied = fault(mounts, shelf, bundle, attributes.path);
        });
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY(applied);
    QCOMPARE(watch.text(),
        QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 error %1")
            .arg(int(BuilderInstance::ExecutableNotWritten)));
    QVERIFY(readFile(bundle) == payload);
    QVERIFY2(!rig.builder.failureReason().isEmpty(), "no reason given");

    // Beside the bundle: nothing, or the partial executable the box names.
    QStringList left = QDir(shelf).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll("demo");
    left.removeAll("filler");
    if (partLeft) {
        QCOMPARE(left.size(), 1);
        QCOMPARE(rig.builder.partialFile(), shelf + '/' + left.first());
        QVERIFY(readFile(rig.builder.partialFile()).endsWith(payload));
    } else {
        QCOMPARE(left, QStringList());
        QCOMPARE(rig.builder.partialFile(), QString());
    }

    // Once the obstacle is gone, the next build replaces the bundle.
    disconnect(hook);
    mounts.unmountAll();
    setImmutable(bundle, false);
    setAppendOnly(shelf, false);
    if (partLeft)
        QVERIFY(QFile::remove(rig.builder.partialFile()));
    watch.clear();
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.finishedCount, 1);
    QCOMPARE(rig.builder.failureReason(), QString());
    const QByteArray joined = readFile(bundle);
    QVERIFY(joined.startsWith("\x7f"
                              "ELF"));
    QVERIFY(joined.endsWith(payload));
    QCOMPARE(QDir(shelf).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList { "demo" });
}

// ---------------------------------------------------------------------------------------
// Desktop files

// The generated files become local file sources of the last module, each installed under
// /app by a post-install line whose words are quoted for the shell.
void TestBuilderInstance::desktopFilesInstalledFromLastModule()
{
    Rig rig;
    rig.addScriptSource();
    rig.builder.setAppID(QStringLiteral("org.example.Demo"));
    rig.builder.setRunCmd(QStringLiteral("demo app"));
    rig.builder.setDesktopFiles(true);
    AppDesktopInfo info;
    info.name = QStringLiteral("Demo");
    rig.builder.setDesktopInfo(info);
    AppBuildOptions options;
    options.cxxflags = QStringLiteral("-DX=1");
    options.ldflags = QStringLiteral("-Wl,-z,now");
    rig.builder.setBuildOptions(options);
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY2(watch.errors.isEmpty(), rig.log().constData());

    const QJsonObject json = manifestJson(rig);
    QVERIFY(!json.contains(QStringLiteral("rename-desktop-file")));
    const QJsonObject flags = json.value(QStringLiteral("build-options")).toObject();
    QCOMPARE(flags.value(QStringLiteral("cxxflags")).toString(), QStringLiteral("-DX=1"));
    QCOMPARE(flags.value(QStringLiteral("ldflags")).toString(), QStringLiteral("-Wl,-z,now"));
    const QJsonObject module = json.value(QStringLiteral("modules")).toArray().at(0).toObject();
    const QJsonArray sources = module.value(QStringLiteral("sources")).toArray();
    QCOMPARE(sources.size(), 2 + 3); // git, configure, then the desktop files
    QCOMPARE(
        sources.at(1).toObject().value("dest-filename").toString(), QStringLiteral("configure"));
    const QString dir = rig.path(QStringLiteral("desktop-files/"));
    const QStringList names
        = { "org.example.Demo.desktop", "org.example.Demo.svg", "org.example.Demo.metainfo.xml" };
    for (int i = 0; i < names.size(); ++i) {
        const QJsonObject source = sources.at(2 + i).toObject();
        QCOMPARE(source.value("type").toString(), QStringLiteral("file"));
        QCOMPARE(source.value("path").toString(), dir + names.at(i));
        QCOMPARE(source.value("dest-filename").toString(), names.at(i));
        QVERIFY(QFileInfo(dir + names.at(i)).size() > 0);
    }
    QCOMPARE(readFile(dir + names.at(0)).count("Exec=\"demo app\""), 1);
    const QJsonArray install = module.value(QStringLiteral("post-install")).toArray();
    QCOMPARE(install.size(), 3);
    QCOMPARE(install.at(0).toString(),
        QStringLiteral("install -Dm644 org.example.Demo.desktop "
                       "/app/share/applications/org.example.Demo.desktop"));
    QCOMPARE(install.at(1).toString(),
        QStringLiteral("install -Dm644 org.example.Demo.svg "
                       "/app/share/icons/hicolor/scalable/apps/org.example.Demo.svg"));
    QCOMPARE(install.at(2).toString(),
        QStringLiteral("install -Dm644 org.example.Demo.metainfo.xml "
                       "/app/share/metainfo/org.example.Demo.metainfo.xml"));

    // A second build adds them once again, not twice.
    BuildWatch again(&rig.builder);
    QVERIFY(runBuild(rig, again));
    QCOMPARE(manifestJson(rig)
                 .value(QStringLiteral("modules"))
                 .toArray()
                 .at(0)
                 .toObject()
                 .value(QStringLiteral("sources"))
                 .toArray()
                 .size(),
        5);
}

void TestBuilderInstance::desktopFilesOfTheProjectRenamed_data()
{
    QTest::addColumn<QString>("appDataFile"); // the project's own AppStream file
    QTest::addColumn<QString>("rename"); // rename-appdata-file
    QTest::addColumn<QJsonArray>("postInstall");

    QTest::newRow("no AppStream file: the metainfo generated")
        << ""
        << ""
        << QJsonArray({ "install -Dm644 org.example.Demo.metainfo.xml "
                        "/app/share/metainfo/org.example.Demo.metainfo.xml" });
    QTest::newRow("its own AppStream file renamed") << "demo.appdata.xml"
                                                    << "demo.appdata.xml" << QJsonArray();
    QTest::newRow("its own AppStream file named after the ID") << "org.example.Demo.metainfo.xml"
                                                               << "" << QJsonArray();
}

void TestBuilderInstance::desktopFilesOfTheProjectRenamed()
{
    QFETCH(QString, appDataFile);
    QFETCH(QString, rename);
    QFETCH(QJsonArray, postInstall);

    Rig rig;
    rig.builder.setDesktopFiles(true);
    AppDesktopInfo info;
    info.projectDesktopFile = QStringLiteral("demo.desktop");
    info.projectIconName = QStringLiteral("demo-icon");
    info.projectAppDataFile = appDataFile;
    info.iconFile = QStringLiteral("/nonexistent.png"); // not looked at: the project has its own
    rig.builder.setDesktopInfo(info);
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY2(watch.errors.isEmpty(), rig.log().constData());
    const QJsonObject json = manifestJson(rig);
    QCOMPARE(json.value(QStringLiteral("rename-desktop-file")).toString(),
        QStringLiteral("demo.desktop"));
    QCOMPARE(json.value(QStringLiteral("rename-icon")).toString(), QStringLiteral("demo-icon"));
    QCOMPARE(json.value(QStringLiteral("rename-appdata-file")).toString(), rename);
    QCOMPARE(json.contains(QStringLiteral("rename-appdata-file")), !rename.isEmpty());
    const QJsonObject module = json.value(QStringLiteral("modules")).toArray().at(0).toObject();
    // At most the metainfo is generated.
    QCOMPARE(module.value(QStringLiteral("post-install")).toArray(), postInstall);
}

void TestBuilderInstance::desktopFilesRefused_data()
{
    QTest::addColumn<DesktopFault>("fault");
    QTest::addColumn<QString>("stages");
    QTest::addColumn<QByteArray>("inLog");
    QTest::addColumn<bool>("reasonGiven"); // failureReason() says it too

    QTest::newRow("icon unreadable") << DesktopFault(iconNotAPicture) << "stage 1 stage 2 error 137"
                                     << QByteArray("cannot be read as a picture") << false;
    // The build used to wait here forever.
    QTest::newRow("icon is a FIFO") << DesktopFault(iconIsAFifo) << "stage 1 stage 2 error 137"
                                    << QByteArray("is not a regular file") << true;
    QTest::newRow("folder blocked by a file")
        << DesktopFault(folderBlockedByAFile) << "stage 1 stage 2 error 1"
        << QByteArray("cannot be written into") << false;
    // flatpak-builder judges such an ID itself; the build goes on without desktop files.
    QTest::newRow("ID cannot name a file")
        << DesktopFault(idNamesNoFile) << "stage 1 stage 2 stage 3 stage 4 finished"
        << QByteArray("cannot name a file") << false;
}

void TestBuilderInstance::desktopFilesRefused()
{
    QFETCH(DesktopFault, fault);
    QFETCH(QString, stages);
    QFETCH(QByteArray, inLog);
    QFETCH(bool, reasonGiven);

    Rig rig;
    rig.builder.setDesktopFiles(true);
    AppDesktopInfo info;
    QVERIFY(fault(rig, info));
    rig.builder.setDesktopInfo(info);
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.text(), stages);
    QVERIFY2(rig.log().contains(inLog), rig.log().constData());
    QCOMPARE(rig.builder.failureReason().contains(QString::fromUtf8(inLog)), reasonGiven);
    if (stages.endsWith(QLatin1String("finished"))) {
        const QJsonObject module
            = manifestJson(rig).value(QStringLiteral("modules")).toArray().at(0).toObject();
        QCOMPARE(module.value(QStringLiteral("sources")).toArray().size(), 1);
        QVERIFY(!module.contains(QStringLiteral("post-install")));
    } else {
        QVERIFY(!QFile::exists(rig.path(QStringLiteral("manifest.json"))));
        QVERIFY(FakeTool::runs(rig.builderRecord).isEmpty());
    }
}

// ---------------------------------------------------------------------------------------
// Signing

QString TestBuilderInstance::signingKey()
{
    if (testKey.isEmpty() && gpgHome.isValid()) {
        gpgHome.setForThisProcess();
        testKey = gpgHome.generateKey(QStringLiteral("Builder Test <b@example.org>"));
    }
    return testKey;
}

void TestBuilderInstance::signedBuildCarriesKey()
{
    const QString key = signingKey();
    if (key.isEmpty())
        CF_SKIP_SETUP(QStringLiteral("gpg made no key: ") + gpgHome.error());
    Rig rig;
    rig.addScriptSource();
    rig.builder.setBuildExecutable(true);
    rig.builder.setGpgKey(key);
    // --gpg-keys comes before the positional arguments: the bundle is the fourth one.
    FakeTool::configure(rig.flatpakTool,
        { { QStringLiteral("record"), rig.flatpakRecord }, { QStringLiteral("touch-arg"), "4" },
            { QStringLiteral("content"), QStringLiteral("bundle-bytes") } });
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QVERIFY2(watch.errors.isEmpty(), rig.log().constData());

    // flatpak-builder signs from the keyring gpg uses here.
    QCOMPARE(FakeTool::runs(rig.builderRecord).at(0).args,
        QStringList(
            { "--force-clean", "--ccache", "--gpg-sign=" + key, "--gpg-homedir=" + gpgHome.path(),
                "--repo", rig.path("repo"), rig.path("build"), rig.path("manifest.json") }));
    const QString keyFile = rig.path(BuilderInstance::signingKeyFileName());
    QCOMPARE(FakeTool::runs(rig.flatpakRecord).at(0).args,
        QStringList({ "build-bundle", "--gpg-keys=" + keyFile, rig.path("repo"), rig.path("demo"),
            "org.example.Demo", "master" }));
    // The public key, binary as gpg exports it.
    const QByteArray exported = readFile(keyFile);
    QVERIFY(!exported.isEmpty() && (uchar(exported.at(0)) & 0x80));
    // The executable names the key the bundle carries.
    const QMap<QString, QVariant> macros = rig.d->gccCui.macros();
    QCOMPARE(macros.value("FLATPAK_BUNDLE_KEY_FINGERPRINT").toString(), key);
    QCOMPARE(macros.value("FLATPAK_BUNDLE_KEY_USER_ID").toString(),
        QStringLiteral("Builder Test <b@example.org>"));
    QProcess check;
    check.start(rig.path("demo"), { QStringLiteral("--check") });
    QVERIFY(check.waitForFinished(60000));
    const QByteArray said = check.readAllStandardOutput();
    QVERIFY2(said.contains(QStringLiteral("org.example.Demo: signed with key %1 (Builder Test "
                                          "<b@example.org>)")
                               .arg(key)
                               .toUtf8()),
        said.constData());
}

void TestBuilderInstance::signingKeyRefused_data()
{
    QTest::addColumn<QString>("key"); // %key: the throw-away key
    QTest::addColumn<int>("repositoryBuilds"); // flatpak-builder runs before the refusal
    QTest::addColumn<QString>("reason");

    QTest::newRow("a key gpg does not hold") << QString(40, QLatin1Char('A')) << 1 << "has no key";
    QTest::newRow("an option for a key") << "--armor" << 0 << "no key fingerprint";
    QTest::newRow("a short ID") << "%short" << 0 << "no key fingerprint";
}

void TestBuilderInstance::signingKeyRefused()
{
    QFETCH(QString, key);
    QFETCH(int, repositoryBuilds);
    QFETCH(QString, reason);
    const QString own = signingKey();
    if (own.isEmpty())
        CF_SKIP_SETUP(QStringLiteral("gpg made no key: ") + gpgHome.error());
    key.replace(QLatin1String("%short"), own.right(8));

    Rig rig;
    rig.addScriptSource();
    rig.builder.setGpgKey(key);
    // A web folder is asked for too: its files would tell users to trust the key.
    rig.builder.setUpdateUrl(QStringLiteral("https://apps.example.org/demo"));
    BuildWatch watch(&rig.builder);
    QVERIFY(runBuild(rig, watch));
    QCOMPARE(watch.errors, QList<int>({ int(BuilderInstance::SigningKeyFailed) }));
    QVERIFY2(rig.builder.failureReason().contains(reason), qPrintable(rig.builder.failureReason()));
    QCOMPARE(FakeTool::runs(rig.builderRecord).size(), repositoryBuilds);
    // No bundle without the key it should carry, nor a web folder: flatpak is not run at all
    // (build-update-repo included).
    QVERIFY(FakeTool::runs(rig.flatpakRecord).isEmpty());
    QVERIFY(!QFile::exists(rig.path("demo")));
    QVERIFY(!QFile::exists(rig.path("repo/org.example.Demo.flatpakref")));
    QVERIFY(!QFile::exists(rig.path("repo/org.example.Demo.flatpakrepo")));
}

QTEST_GUILESS_MAIN(TestBuilderInstance)
#include "tst_builderinstance.moc"

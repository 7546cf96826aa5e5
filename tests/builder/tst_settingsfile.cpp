// The settings file kept with a project: every field of the record survives a write and a
// read, paths inside the project's tree are stored relative, unknown keys survive a rewrite,
// and a file that is damaged, of another kind or from a newer version is refused whole.
#include "buildsettings.h"
#include "comparesettings.h"
#include "settingsfile.h"
#include "testfiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// A record with every field away from its default, rooted at root.
BuildSettings fullSettings(const QString &root)
{
    BuildSettings s;
    s.projectFile = root + QStringLiteral("/proj/sub/demo.pro");
    s.sourceDir = root + QStringLiteral("/proj");
    s.buildPath = root + QStringLiteral("/out");
    s.packageFile = root + QStringLiteral("/out/demo-installer");
    s.appId = QStringLiteral("org.example.Demo");
    s.branch = QStringLiteral("stable");
    s.command = QStringLiteral("demo --start");
    s.ownName = QStringLiteral("org.example.Demo.Service");
    s.runtime = QStringLiteral("org.kde.Platform");
    s.runtimeVersion = QStringLiteral("5.15-23.08");
    s.sdk = QStringLiteral("org.kde.Sdk");
    s.runtimeRepo = QStringLiteral("https://dl.flathub.org/repo/flathub.flatpakrepo");
    s.updateUrl = QStringLiteral("https://apps.example.org/demo");
    s.permissions = BuilderInstance::ShareIpc | BuilderInstance::SocketWayland
        | BuilderInstance::SocketFallbackX11 | BuilderInstance::TalkNotifications
        | BuilderInstance::TalkStatusNotifier | BuilderInstance::FilesystemDocuments
        | BuilderInstance::FilesystemDocumentsWritable | BuilderInstance::FilesystemHost
        | BuilderInstance::SocketPulseAudio;
    s.moduleName = QStringLiteral("demo-module");
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file://") + root + QStringLiteral("/proj");
    git.version = QStringLiteral("main");
    BuildSettings::Source data;
    data.type = BuilderInstance::DirectorySource;
    data.location = root + QStringLiteral("/proj/data");
    BuildSettings::Source system;
    system.type = BuilderInstance::ArchiveSource;
    system.location = QStringLiteral("/usr/share/demo/assets.tar");
    system.sha256
        = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    system.dest = QStringLiteral("assets");
    BuildSettings::Source remote;
    remote.type = BuilderInstance::GitSource;
    remote.location = QStringLiteral("https://example.org/lib.git");
    remote.version = QStringLiteral("v2");
    BuildSettings::Source script;
    script.type = BuilderInstance::ScriptSource;
    script.location = QStringLiteral("prepare");
    script.commands = QStringLiteral("echo one\necho 'two words'");
    s.sources = { git, data, system, remote, script };
    s.buildExecutable = true;
    s.installScope = BuilderInstance::UserInstall;
    s.desktopFiles = true;
    s.desktop.name = QStringLiteral("Demo <&> \"Viewer\"");
    s.desktop.summary = QStringLiteral("Views demos; line one\nline two");
    s.desktop.iconFile = root + QStringLiteral("/proj/icons/demo.svg");
    s.desktop.category = QStringLiteral("Graphics");
    s.desktop.licence = QStringLiteral("GPL-3.0-or-later");
    s.desktop.developerName = QStringLiteral("Example & Sons");
    s.desktop.developerId = QStringLiteral("org.example");
    s.desktop.homepage = QStringLiteral("https://example.org/demo?x=1");
    s.desktop.version = QStringLiteral("1.2.0");
    s.desktop.projectDesktopFile = QStringLiteral("demo.desktop");
    s.desktop.projectIconName = QStringLiteral("demo");
    s.desktop.projectAppDataFile = QStringLiteral("demo.appdata.xml");
    s.compilerFlags = QStringLiteral("-DDEMO=1 -O2");
    s.linkerFlags = QStringLiteral("-Wl,-z,now");
    BuildSettings::Dependency local;
    local.name = QStringLiteral("libgreet");
    local.location = root + QStringLiteral("/proj/deps/greet-1.0.tar.gz");
    local.sha256
        = QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
    local.configureOptions = QStringLiteral("-DGREET_TESTS=OFF \"-DGREETING=hello there\"");
    BuildSettings::Dependency tagged;
    tagged.name = QStringLiteral("tagged lib");
    tagged.sourceType = BuilderInstance::GitSource;
    tagged.location = QStringLiteral("https://example.org/tagged.git");
    tagged.version = QStringLiteral("v1.4");
    tagged.buildSystem = QStringLiteral("meson");
    BuildSettings::Dependency simple;
    simple.name = QStringLiteral("tool");
    simple.sourceType = BuilderInstance::GitSource;
    simple.location = QStringLiteral("file://") + root + QStringLiteral("/proj/tool");
    simple.version = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    simple.buildSystem = QStringLiteral("simple");
    simple.buildCommands = QStringLiteral("make PREFIX=/app\nmake install 'PREFIX=/app'");
    s.dependencies = { local, tagged, simple };
    s.gpgKey = QStringLiteral("495F1FEC9B3DE3AE7F9850B5167BADB0863BE41D");
    return s;
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

} // namespace

Q_DECLARE_METATYPE(SettingsFile::Status)

class TestSettingsFile : public QObject {
    Q_OBJECT

private slots:
    void everyFieldRoundTrips();
    void cmakeFieldsRoundTrip();
    void pathsRelativeInsideTheTree_data();
    void pathsRelativeInsideTheTree();
    void treeMovesWithItsFile();
    void refusedWhole_data();
    void refusedWhole();
    void installScopeAndRuntimeRepo_data();
    void installScopeAndRuntimeRepo();
    void olderFileMakesDesktopFiles();
    void unknownKeysKept();
    void olderPermissionsMapped_data();
    void olderPermissionsMapped();
    void olderMd5GivesWayToSha256_data();
    void olderMd5GivesWayToSha256();
    void replacesNotFollowsLink();
    void leavesNewerFileAlone();
    void keepsForeignFileAside();
    void modeFollowsUmask_data();
    void modeFollowsUmask();
};

void TestSettingsFile::everyFieldRoundTrips()
{
    QTemporaryDir tmp;
    const BuildSettings written = fullSettings(tmp.path());
    QVERIFY(QDir().mkpath(written.buildPath));
    const QString file = written.buildPath + QStringLiteral("/crateforge.json");
    QCOMPARE(SettingsFile::write(file, written), SettingsFile::Ok);
    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    compareSettings(read, written);
}

// A CMake project's record: its build system, options and the targets the build installs.
void TestSettingsFile::cmakeFieldsRoundTrip()
{
    QTemporaryDir tmp;
    BuildSettings written = fullSettings(tmp.path());
    written.projectFile = tmp.path() + QStringLiteral("/proj/sub/CMakeLists.txt");
    written.buildSystem = BuildSettings::BuildSystem::Cmake;
    written.configureOptions = QStringLiteral("-DWITH_X=ON \"-DNAME=a b\"");
    written.installTargets = QStringList { "demo", "demo-core_2.0+x" };
    QVERIFY(QDir().mkpath(written.buildPath));
    const QString file = written.buildPath + QStringLiteral("/crateforge.json");
    QCOMPARE(SettingsFile::write(file, written), SettingsFile::Ok);
    const QJsonObject json = readJson(file);
    QCOMPARE(json.value(QStringLiteral("buildSystem")).toString(), QStringLiteral("cmake"));
    QCOMPARE(json.value(QStringLiteral("version")).toInt(), SettingsFile::formatVersion());
    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    compareSettings(read, written);
}

void TestSettingsFile::pathsRelativeInsideTheTree_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("source"); // -1: a top-level key
    QTest::addColumn<QString>("stored");

    QTest::newRow("project file") << "projectFile" << -1 << "../proj/sub/demo.pro";
    QTest::newRow("source folder") << "sourceDir" << -1 << "../proj";
    QTest::newRow("build path") << "buildPath" << -1 << ".";
    QTest::newRow("package file") << "packageFile" << -1 << "demo-installer";
    QTest::newRow("git source of the project") << "location" << 0 << "file:../proj";
    QTest::newRow("folder in the project") << "location" << 1 << "../proj/data";
    QTest::newRow("system file stays absolute") << "location" << 2 << "/usr/share/demo/assets.tar";
    QTest::newRow("remote URL untouched") << "location" << 3 << "https://example.org/lib.git";
    QTest::newRow("script file name untouched") << "location" << 4 << "prepare";
    // Dependency modules (rows from 100 on: dependencies[row - 100]), as sources are kept.
    QTest::newRow("dependency archive in the project")
        << "location" << 100 << "../proj/deps/greet-1.0.tar.gz";
    QTest::newRow("dependency repository URL untouched")
        << "location" << 101 << "https://example.org/tagged.git";
    QTest::newRow("dependency repository in the project")
        << "location" << 102 << "file:../proj/tool";
}

void TestSettingsFile::pathsRelativeInsideTheTree()
{
    QFETCH(QString, key);
    QFETCH(int, source);
    QFETCH(QString, stored);
    // The tree: /<root>/proj and /<root>/out; the system file lies outside it.
    const QString root = QStringLiteral("/home/user/work");
    const QJsonObject json
        = SettingsFile::toJson(fullSettings(root), root + QStringLiteral("/out"));
    const QJsonObject holder = source < 0 ? json
        : source < 100
        ? json.value(QStringLiteral("sources")).toArray().at(source).toObject()
        : json.value(QStringLiteral("dependencies")).toArray().at(source - 100).toObject();
    QCOMPARE(holder.value(key).toString(), stored);
}

void TestSettingsFile::treeMovesWithItsFile()
{
    // The project and the build path move together (another checkout, another machine): the
    // file read there points into the new place.
    QTemporaryDir tmp;
    const BuildSettings original = fullSettings(tmp.filePath(QStringLiteral("before")));
    QVERIFY(QDir().mkpath(original.buildPath));
    QCOMPARE(SettingsFile::write(original.buildPath + QStringLiteral("/crateforge.json"), original),
        SettingsFile::Ok);
    QVERIFY(QDir().rename(
        tmp.filePath(QStringLiteral("before")), tmp.filePath(QStringLiteral("after"))));

    BuildSettings moved;
    QCOMPARE(SettingsFile::read(tmp.filePath(QStringLiteral("after/out/crateforge.json")), moved),
        SettingsFile::Ok);
    BuildSettings expected = fullSettings(tmp.filePath(QStringLiteral("after")));
    expected.sources[2].location = QStringLiteral("/usr/share/demo/assets.tar");
    compareSettings(moved, expected);
}

void TestSettingsFile::refusedWhole_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<SettingsFile::Status>("status");
    QTest::addColumn<QString>("message");

    // A good file, then broken one key at a time by the rows.
    QJsonObject good
        = SettingsFile::toJson(fullSettings(QStringLiteral("/w")), QStringLiteral("/w/out"));
    const auto with = [&good](const char *key, const QJsonValue &value) {
        QJsonObject changed = good;
        changed.insert(QLatin1String(key), value);
        return QJsonDocument(changed).toJson();
    };
    const auto without = [&good](const char *key) {
        QJsonObject changed = good;
        changed.remove(QLatin1String(key));
        return QJsonDocument(changed).toJson();
    };
    const QByteArray goodBytes = QJsonDocument(good).toJson();

    QTest::newRow("cut short") << goodBytes.left(goodBytes.size() / 2) << SettingsFile::Damaged
                               << "is damaged";
    QTest::newRow("empty") << QByteArray() << SettingsFile::Damaged << "is damaged";
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01",
        7) << SettingsFile::Damaged
                            << "is damaged";
    QTest::newRow("JSON array") << QByteArray("[1, 2]") << SettingsFile::Foreign
                                << "is not a Crateforge settings file";
    QTest::newRow("flatpak manifest")
        << QByteArray("{\"app-id\": \"org.example.Demo\", \"runtime\": \"org.kde.Platform\", "
                      "\"modules\": []}")
        << SettingsFile::Foreign << "is not a Crateforge settings file";
    QTest::newRow("other format name")
        << with("format", QStringLiteral("crateforge-manifest")) << SettingsFile::Foreign
        << "is not a Crateforge settings file";
    QTest::newRow("newer version")
        << with("version", SettingsFile::formatVersion() + 1) << SettingsFile::Newer
        << "written by a newer version of Crateforge";
    QTest::newRow("newer version with new keys only")
        << QByteArray("{\"format\": \"crateforge-settings\", \"version\": 7, \"targets\": []}")
        << SettingsFile::Newer << "written by a newer version of Crateforge";
    QTest::newRow("version as text")
        << with("version", QStringLiteral("1")) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("version not whole")
        << with("version", 1.5) << SettingsFile::Damaged << "is damaged";
    // Beyond int's range: once converted to int (undefined), it read as damaged.
    QTest::newRow("version far ahead") << with("version", 1e10) << SettingsFile::Newer
                                       << "written by a newer version of Crateforge";
    QTest::newRow("version just past int") << with("version", 2147483648.0) << SettingsFile::Newer
                                           << "written by a newer version of Crateforge";
    QTest::newRow("version far below")
        << with("version", -1e10) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("no application ID") << without("appId") << SettingsFile::Damaged << "is damaged";
    QTest::newRow("no project file")
        << without("projectFile") << SettingsFile::Damaged << "is damaged";
    QTest::newRow("number for a text")
        << with("runtime", 5) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("text for a switch")
        << with("buildExecutable", QStringLiteral("yes")) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("desktop as text")
        << with("desktop", QStringLiteral("yes")) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("number for a desktop text")
        << with("desktop", QJsonObject { { "name", 5 } }) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("unknown permission")
        << with("permissions", QJsonArray { QStringLiteral("ShareIpc"), QStringLiteral("Camera") })
        << SettingsFile::Damaged << "is damaged";
    QTest::newRow("unknown source type")
        << with("sources", QJsonArray { QJsonObject { { "type", "svn" }, { "location", "/x" } } })
        << SettingsFile::Damaged << "is damaged";
    QTest::newRow("source without location")
        << with("sources", QJsonArray { QJsonObject { { "type", "git" } } })
        << SettingsFile::Damaged << "is damaged";
    QTest::newRow("install scope not known") << with("installScope", QStringLiteral("everyone"))
                                             << SettingsFile::Damaged << "is damaged";
    QTest::newRow("relative runtime repository")
        << with("runtimeRepo", QStringLiteral("repos/t.flatpakrepo")) << SettingsFile::Damaged
        << "is damaged";
    // Written into every package handed out: a file address, or a password, is refused.
    QTest::newRow("web folder as a file URL")
        << with("updateUrl", QStringLiteral("file:///srv/web")) << SettingsFile::Damaged
        << "is damaged";
    QTest::newRow("web folder with a password")
        << with("updateUrl", QStringLiteral("https://u:secret@example.org/demo"))
        << SettingsFile::Damaged << "is damaged";
    QTest::newRow("web folder with a line break")
        << with("updateUrl", QStringLiteral("https://example.org/demo\nGPGKey=x"))
        << SettingsFile::Damaged << "is damaged";
    QTest::newRow("source not an object") << with("sources", QJsonArray { QStringLiteral("git") })
                                          << SettingsFile::Damaged << "is damaged";

    // Names that flatpak-builder joins to folders of its own, leading out of them.
    const auto withDesktop = [&good, &with](const char *key, const QString &value) {
        QJsonObject desktop = good.value(QStringLiteral("desktop")).toObject();
        desktop.insert(QLatin1String(key), value);
        return with("desktop", desktop);
    };
    const auto withSource
        = [&with](const QJsonObject &source) { return with("sources", QJsonArray { source }); };
    QTest::newRow("desktop file up the tree")
        << withDesktop("projectDesktopFile", QStringLiteral("../../../../precious.desktop"))
        << SettingsFile::Refused
        << "desktop.projectDesktopFile \"../../../../precious.desktop\": A file name cannot "
           "contain \"/\"";
    QTest::newRow("hidden desktop file")
        << withDesktop("projectDesktopFile", QStringLiteral("..")) << SettingsFile::Refused
        << "desktop.projectDesktopFile \"..\": A file name cannot start";
    QTest::newRow("icon name with a folder")
        << withDesktop("projectIconName", QStringLiteral("icons/demo")) << SettingsFile::Refused
        << "desktop.projectIconName \"icons/demo\": A file name cannot contain \"/\"";
    QTest::newRow("AppStream file up the tree")
        << withDesktop("projectAppDataFile", QStringLiteral("../metainfo/x.metainfo.xml"))
        << SettingsFile::Refused
        << "desktop.projectAppDataFile \"../metainfo/x.metainfo.xml\": A file name cannot "
           "contain \"/\"";
    QTest::newRow("dest up the tree") << withSource({ { "type", "git" },
        { "location", "https://example.org/demo.git" }, { "dest", "sub/../../.." } })
                                      << SettingsFile::Refused
                                      << "sources[0].dest \"sub/../../..\": A source's destination "
                                         "folder cannot contain \"..\"";
    QTest::newRow("absolute dest") << withSource(
        { { "type", "git" }, { "location", "https://example.org/demo.git" }, { "dest", "/etc" } })
                                   << SettingsFile::Refused
                                   << "sources[0].dest \"/etc\": A source's destination folder "
                                      "must be relative";
    QTest::newRow("unknown build system")
        << with("buildSystem", QStringLiteral("meson")) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("CMake for a qmake project file")
        << with("buildSystem", QStringLiteral("cmake")) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("install targets not a list")
        << with("installTargets", QStringLiteral("demo")) << SettingsFile::Damaged << "is damaged";
    // The names become CMake code the build runs.
    QTest::newRow("install target that is CMake code")
        << with("installTargets",
               QJsonArray { "demo", "x\")\nexecute_process(COMMAND touch /tmp/pwned)#" })
        << SettingsFile::Refused
        << "installTargets \"x\")\nexecute_process(COMMAND touch /tmp/pwned)#\": not a CMake "
           "target name";
    QTest::newRow("install target with a variable")
        << with("installTargets", QJsonArray { "${CMAKE_COMMAND}" }) << SettingsFile::Refused
        << "installTargets \"${CMAKE_COMMAND}\": not a CMake target name";
    // Dependency modules: their names become folders of flatpak-builder's, their fields reach
    // it as they are.
    const auto withDependency = [&good, &with](const QJsonObject &change) {
        QJsonObject dependency
            = good.value(QStringLiteral("dependencies")).toArray().at(0).toObject();
        for (auto it = change.constBegin(); it != change.constEnd(); ++it)
            dependency.insert(it.key(), it.value());
        return with("dependencies", QJsonArray { dependency });
    };
    QTest::newRow("dependency of an unknown kind")
        << withDependency({ { "type", "svn" } }) << SettingsFile::Damaged << "is damaged";
    QTest::newRow("dependency without a build system") << with("dependencies",
        QJsonArray {
            QJsonObject { { "name", "x" }, { "type", "archive" }, { "location", "/w/x.tar" } } })
                                                       << SettingsFile::Damaged << "is damaged";
    QTest::newRow("dependency commands not a list")
        << withDependency({ { "buildSystem", "simple" }, { "buildCommands", "make" } })
        << SettingsFile::Damaged << "is damaged";
    QTest::newRow("dependency name up the tree")
        << withDependency({ { "name", "../../x" } }) << SettingsFile::Refused
        << "dependencies[0].name \"../../x\": The module's name is used as a folder's name. A "
           "file name cannot contain \"/\"";
    QTest::newRow("dependency name with a line break")
        << withDependency({ { "name", "lib\nmore" } }) << SettingsFile::Refused
        << "cannot hold control characters";
    QTest::newRow("dependency build system unknown")
        << withDependency({ { "buildSystem", "bazel" } }) << SettingsFile::Refused
        << "dependencies[0].name \"libgreet\": The build system \"bazel\" is not one of";
    QTest::newRow("downloaded archive without checksum")
        << withDependency({ { "location", "https://example.org/greet.tar.gz" }, { "sha256", "" } })
        << SettingsFile::Refused << "needs its SHA-256 checksum";
    QTest::newRow("checksum not hexadecimal")
        << withDependency({ { "sha256", QString(64, QLatin1Char('g')) } }) << SettingsFile::Refused
        << "A SHA-256 checksum has 64 hexadecimal digits";
    QTest::newRow("repository without commit or tag")
        << withDependency(
               { { "type", "git" }, { "location", "https://example.org/x.git" }, { "sha256", "" } })
        << SettingsFile::Refused << "built at a commit or a tag";
    QTest::newRow("commands without the simple build system")
        << withDependency({ { "buildCommands", QJsonArray { "rm -rf ~" } } })
        << SettingsFile::Refused << "run by the simple build system only";
    QJsonArray twice = good.value(QStringLiteral("dependencies")).toArray();
    twice.append(twice.at(0));
    QTest::newRow("two dependencies of one name")
        << with("dependencies", twice) << SettingsFile::Refused
        << "dependencies[3].name \"libgreet\": Two modules are named";
    QTest::newRow("dependency with the application module's name")
        << withDependency({ { "name", "demo-module" } }) << SettingsFile::Refused
        << "The application's module has this name already";
    QTest::newRow("number for the signing key")
        << with("gpgKey", 5) << SettingsFile::Damaged << "is damaged";
    // The key reaches flatpak-builder's and gpg's command lines.
    QTest::newRow("option for the signing key")
        << with("gpgKey", QStringLiteral("--gpg-homedir=/tmp/x")) << SettingsFile::Refused
        << "gpgKey \"--gpg-homedir=/tmp/x\": A key is named by its fingerprint";
    QTest::newRow("user ID for the signing key")
        << with("gpgKey", QStringLiteral("t@example.org")) << SettingsFile::Refused
        << "gpgKey \"t@example.org\": A key is named by its fingerprint";
    QTest::newRow("short ID for the signing key")
        << with("gpgKey", QStringLiteral("863BE41D")) << SettingsFile::Refused
        << "gpgKey \"863BE41D\": A key is named by its fingerprint";
    QTest::newRow("script name with a folder")
        << withSource({ { "type", "script" }, { "location", "../../run.sh" },
               { "commands", QJsonArray { "true" } } })
        << SettingsFile::Refused
        << "sources[0].location \"../../run.sh\": A script's name cannot contain \"/\"";
}

void TestSettingsFile::refusedWhole()
{
    QFETCH(QByteArray, content);
    QFETCH(SettingsFile::Status, status);
    QFETCH(QString, message);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("crateforge.json"));
    QVERIFY(writeFile(file, content));

    // Never half-loaded: what the caller held stays as it was.
    const BuildSettings before = fullSettings(QStringLiteral("/kept"));
    BuildSettings settings = before;
    QString reason;
    QCOMPARE(SettingsFile::read(file, settings, &reason), status);
    compareSettings(settings, before);
    const QString text = SettingsFile::errorText(status, file, reason);
    QVERIFY2(text.contains(message) && text.contains(file), qPrintable(text));
}

void TestSettingsFile::installScopeAndRuntimeRepo_data()
{
    QTest::addColumn<QJsonValue>("scope"); // undefined: the key left out
    QTest::addColumn<QJsonValue>("repo"); // undefined: the key left out
    QTest::addColumn<BuilderInstance::InstallScope>("readScope");
    QTest::addColumn<QString>("readRepo");
    QTest::addColumn<QString>("writtenScope");

    const QJsonValue none(QJsonValue::Undefined);
    const QString flathub = QStringLiteral("https://dl.flathub.org/repo/flathub.flatpakrepo");
    // Files of builds made before the choice existed: those installed for all users.
    QTest::newRow("neither key") << none << none << BuilderInstance::SystemInstall << QString()
                                 << "system";
    QTest::newRow("for all users") << QJsonValue("system") << QJsonValue(flathub)
                                   << BuilderInstance::SystemInstall << flathub << "system";
    QTest::newRow("for the current user") << QJsonValue("user") << QJsonValue("")
                                          << BuilderInstance::UserInstall << QString() << "user";
    QTest::newRow("repository as a local path")
        << QJsonValue("user") << QJsonValue("/srv/my repos/t.flatpakrepo")
        << BuilderInstance::UserInstall << "file:///srv/my%20repos/t.flatpakrepo"
        << "user";
}

void TestSettingsFile::installScopeAndRuntimeRepo()
{
    QFETCH(QJsonValue, scope);
    QFETCH(QJsonValue, repo);
    QFETCH(BuilderInstance::InstallScope, readScope);
    QFETCH(QString, readRepo);
    QFETCH(QString, writtenScope);

    QTemporaryDir tmp;
    BuildSettings settings = fullSettings(tmp.path());
    QVERIFY(QDir().mkpath(settings.buildPath));
    const QString file = settings.buildPath + QStringLiteral("/crateforge.json");
    QJsonObject json = SettingsFile::toJson(settings, settings.buildPath);
    json.remove(QStringLiteral("installScope"));
    json.remove(QStringLiteral("runtimeRepo"));
    if (!scope.isUndefined())
        json.insert(QStringLiteral("installScope"), scope);
    if (!repo.isUndefined())
        json.insert(QStringLiteral("runtimeRepo"), repo);
    QVERIFY(writeFile(file, QJsonDocument(json).toJson()));

    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    QCOMPARE(read.installScope, readScope);
    QCOMPARE(read.runtimeRepo, readRepo);
    QCOMPARE(SettingsFile::write(file, read), SettingsFile::Ok);
    const QJsonObject written = readJson(file);
    QCOMPARE(written.value(QStringLiteral("installScope")).toString(), writtenScope);
    QCOMPARE(written.value(QStringLiteral("runtimeRepo")).toString(), readRepo);
}

void TestSettingsFile::olderFileMakesDesktopFiles()
{
    // A file from before the desktop keys existed builds as the wizard does by default:
    // with a generated desktop entry, icon and metainfo, and no extra flags.
    QTemporaryDir tmp;
    const BuildSettings settings = fullSettings(tmp.path());
    QVERIFY(QDir().mkpath(settings.buildPath));
    const QString file = settings.buildPath + QStringLiteral("/crateforge.json");
    QJsonObject json = SettingsFile::toJson(settings, settings.buildPath);
    for (const char *key : { "desktop", "compilerFlags", "linkerFlags", "buildSystem",
             "configureOptions", "installTargets" })
        json.remove(QLatin1String(key));
    QVERIFY(writeFile(file, QJsonDocument(json).toJson()));

    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    QVERIFY(read.desktopFiles);
    QVERIFY(read.desktop.name.isEmpty());
    QVERIFY(read.desktop.iconFile.isEmpty());
    QVERIFY(read.compilerFlags.isEmpty());
    // Before CMake projects were taken, every project was qmake's.
    QVERIFY(read.buildSystem == BuildSettings::BuildSystem::Qmake);
    QVERIFY(read.configureOptions.isEmpty() && read.installTargets.isEmpty());
}

void TestSettingsFile::unknownKeysKept()
{
    QTemporaryDir tmp;
    const BuildSettings settings = fullSettings(tmp.path());
    QVERIFY(QDir().mkpath(settings.buildPath));
    const QString file = settings.buildPath + QStringLiteral("/crateforge.json");
    QCOMPARE(SettingsFile::write(file, settings), SettingsFile::Ok);

    // Keys that a tool or a person added: one at the top, one in a source that stays.
    QJsonObject json = readJson(file);
    json.insert(QStringLiteral("ciNote"), QStringLiteral("nightly"));
    QJsonArray sources = json.value(QStringLiteral("sources")).toArray();
    QJsonObject first = sources.at(0).toObject();
    first.insert(QStringLiteral("mirror"), QStringLiteral("https://mirror.example.org/demo.git"));
    sources[0] = first;
    json.insert(QStringLiteral("sources"), sources);
    QVERIFY(writeFile(file, QJsonDocument(json).toJson()));

    BuildSettings changed = settings;
    changed.appId = QStringLiteral("org.example.Renamed");
    changed.sources[0].version = QStringLiteral("release");
    QCOMPARE(SettingsFile::write(file, changed), SettingsFile::Ok);

    const QJsonObject rewritten = readJson(file);
    QCOMPARE(rewritten.value(QStringLiteral("ciNote")).toString(), QStringLiteral("nightly"));
    const QJsonObject source
        = rewritten.value(QStringLiteral("sources")).toArray().at(0).toObject();
    QCOMPARE(source.value(QStringLiteral("mirror")).toString(),
        QStringLiteral("https://mirror.example.org/demo.git"));
    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    compareSettings(read, changed);
}

void TestSettingsFile::olderPermissionsMapped_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("names"); // as the file lists them
    QTest::addColumn<QStringList>("written"); // as it is written again
    // Version 1's defaults: the whole computer read/write, X11, the system bus.
    QTest::newRow("version 1 defaults")
        << 1
        << QStringList { "ShareIpc", "SocketX11", "SocketPulseAudio", "ShareNetwork",
               "SocketSystemBus", "DeviceDri", "FilesystemWritable", "FilesystemHome",
               "FilesystemHost" }
        << QStringList { "ShareIpc", "SocketPulseAudio", "ShareNetwork", "SocketSystemBus",
               "DeviceDri", "FilesystemHost", "SocketWayland", "SocketFallbackX11",
               "FilesystemHostWritable" };
    QTest::newRow("version 1 home read-only") << 1 << QStringList { "ShareIpc", "FilesystemHome" }
                                              << QStringList { "ShareIpc", "FilesystemHome" };
    // The same names in a file of today mean what they say.
    QTest::newRow("version 2 plain x11")
        << 2 << QStringList { "ShareIpc", "SocketX11", "FilesystemHome" }
        << QStringList { "ShareIpc", "SocketX11", "FilesystemHome" };
}

void TestSettingsFile::olderPermissionsMapped()
{
    QFETCH(int, version);
    QFETCH(QStringList, names);
    QFETCH(QStringList, written);
    QTemporaryDir tmp;
    const BuildSettings settings = fullSettings(tmp.path());
    QVERIFY(QDir().mkpath(settings.buildPath));
    const QString file = settings.buildPath + QStringLiteral("/crateforge.json");
    QJsonObject json = SettingsFile::toJson(settings, settings.buildPath);
    json.insert(QStringLiteral("version"), version);
    json.insert(QStringLiteral("permissions"), QJsonArray::fromStringList(names));
    QVERIFY(writeFile(file, QJsonDocument(json).toJson()));

    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    QCOMPARE(SettingsFile::write(file, read), SettingsFile::Ok);
    const QJsonObject rewritten = readJson(file);
    QCOMPARE(rewritten.value(QStringLiteral("version")).toInt(), SettingsFile::formatVersion());
    QCOMPARE(rewritten.value(QStringLiteral("permissions")).toArray(),
        QJsonArray::fromStringList(written));
    // Read again, the file of today gives the same choices: the mapping is made once.
    BuildSettings again;
    QCOMPARE(SettingsFile::read(file, again), SettingsFile::Ok);
    QCOMPARE(again.permissions, read.permissions);
}

void TestSettingsFile::olderMd5GivesWayToSha256_data()
{
    QTest::addColumn<QString>("sha256"); // what the rewrite gives the archive
    QTest::addColumn<bool>("md5Kept");
    QTest::newRow("sha256 given: md5 dropped")
        << QStringLiteral("2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824")
        << false;
    // A download whose only record is the MD5 keeps it until a SHA-256 is given.
    QTest::newRow("no sha256: md5 kept") << QString() << true;
}

void TestSettingsFile::olderMd5GivesWayToSha256()
{
    // Files of earlier versions may carry an archive's MD5 instead of its SHA-256.
    QFETCH(QString, sha256);
    QFETCH(bool, md5Kept);
    QTemporaryDir tmp;
    BuildSettings settings = fullSettings(tmp.path());
    settings.sources[2].sha256.clear();
    QVERIFY(QDir().mkpath(settings.buildPath));
    const QString file = settings.buildPath + QStringLiteral("/crateforge.json");
    QJsonObject json = SettingsFile::toJson(settings, settings.buildPath);
    QJsonArray sources = json.value(QStringLiteral("sources")).toArray();
    QJsonObject archive = sources.at(2).toObject();
    const QString md5 = QStringLiteral("5d41402abc4b2a76b9719d911017c592");
    archive.insert(QStringLiteral("md5"), md5);
    sources[2] = archive;
    json.insert(QStringLiteral("sources"), sources);
    QVERIFY(writeFile(file, QJsonDocument(json).toJson()));

    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    compareSettings(read, settings); // the MD5 is no checksum the build uses
    QVERIFY(read.sources.at(2).sha256.isEmpty());

    read.sources[2].sha256 = sha256;
    QCOMPARE(SettingsFile::write(file, read), SettingsFile::Ok);
    const QJsonObject written
        = readJson(file).value(QStringLiteral("sources")).toArray().at(2).toObject();
    QCOMPARE(written.value(QStringLiteral("sha256")).toString(), sha256);
    QCOMPARE(written.value(QStringLiteral("md5")).toString(), md5Kept ? md5 : QString());
    QCOMPARE(written.contains(QStringLiteral("md5")), md5Kept);
}

void TestSettingsFile::replacesNotFollowsLink()
{
    QTemporaryDir tmp;
    const BuildSettings settings = fullSettings(tmp.path());
    QVERIFY(QDir().mkpath(settings.buildPath));
    const QString victim = tmp.filePath(QStringLiteral("victim.txt"));
    QVERIFY(writeFile(victim, "keep me\n"));
    const QString file = settings.buildPath + QStringLiteral("/crateforge.json");
    QVERIFY(QFile::link(victim, file));

    QCOMPARE(SettingsFile::write(file, settings), SettingsFile::Ok);
    QCOMPARE(readFile(victim), QByteArray("keep me\n"));
    QVERIFY(!QFileInfo(file).isSymLink());
    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    QCOMPARE(QDir(settings.buildPath).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("crateforge.json") });
}

void TestSettingsFile::leavesNewerFileAlone()
{
    // What a newer version wrote cannot be rewritten without losing what this one does not
    // know; it stays, and the caller is told.
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("crateforge.json"));
    const QByteArray newer("{\"format\": \"crateforge-settings\", \"version\": 99}\n");
    QVERIFY(writeFile(file, newer));
    QCOMPARE(SettingsFile::write(file, fullSettings(tmp.path())), SettingsFile::Newer);
    QCOMPARE(readFile(file), newer);
}

void TestSettingsFile::keepsForeignFileAside()
{
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("crateforge.json"));
    const QByteArray foreign("{\"name\": \"someone else's file\"}\n");
    QVERIFY(writeFile(file, foreign));
    const BuildSettings settings = fullSettings(tmp.path());
    QCOMPARE(SettingsFile::write(file, settings), SettingsFile::Ok);
    QCOMPARE(readFile(file + QStringLiteral(".bak")), foreign);
    BuildSettings read;
    QCOMPARE(SettingsFile::read(file, read), SettingsFile::Ok);
    compareSettings(read, settings);
}

// The file is the user's like any other they make: who may read it is the umask's choice (a
// fixed 0644 let everyone read a file meant to be private).
void TestSettingsFile::modeFollowsUmask_data()
{
    QTest::addColumn<int>("mask");
    QTest::addColumn<int>("mode");
    QTest::newRow("022") << 022 << 0644;
    QTest::newRow("077, private") << 077 << 0600;
    QTest::newRow("002, shared with the group") << 002 << 0664;
}

void TestSettingsFile::modeFollowsUmask()
{
    QFETCH(int, mask);
    QFETCH(int, mode);
    QTemporaryDir tmp;
    const QString file = tmp.filePath(QStringLiteral("crateforge.json"));
    const mode_t before = ::umask(mode_t(mask));
    const SettingsFile::Status status = SettingsFile::write(file, fullSettings(tmp.path()));
    ::umask(before);
    QCOMPARE(status, SettingsFile::Ok);
    struct stat info { };
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), mode);
    // Written again over the first, it keeps to the umask of that moment.
    ::umask(077);
    const SettingsFile::Status again = SettingsFile::write(file, fullSettings(tmp.path()));
    ::umask(before);
    QCOMPARE(again, SettingsFile::Ok);
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QCOMPARE(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden),
        QStringList { QStringLiteral("crateforge.json") });
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"

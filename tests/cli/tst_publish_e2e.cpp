// "Export for publishing" with the real tools: crateforge build --publish writes ID.json and its
// neighbours, and plain flatpak-builder, given only that folder, builds the program from the
// project's remote at the commit built, and it runs. The remote is a bare repository reached by
// a file:// URL, a stand-in for the https one, which the test vouches for with --trust-remote;
// without it, the export is refused as not public.
#include "buildsettings.h"
#include "headlessrun.h"
#include "publishlint.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "testgit.h"
#include "testprocess.h"
#include "testruntime.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int BuildTimeoutMs = 900000;
const QString appId = QStringLiteral("org.crateforge.PublishDemo");

const char demoPro[] = R"(QT += core
TEMPLATE = app
TARGET = demo
SOURCES += main.cpp
)";
const char demoMain[]
    = "#include <cstdio>\nint main() { std::puts(\"published demo\"); return 0; }\n";

} // namespace

class TestPublishEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void publishedManifestBuildsFromCleanFolder();

private:
    QTemporaryDir tmp;
};

void TestPublishEndToEnd::initTestCase()
{
    QVERIFY(tmp.isValid());
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
}

void TestPublishEndToEnd::publishedManifestBuildsFromCleanFolder()
{
    const QString root = tmp.path();
    const QString project = root + QStringLiteral("/demo");
    const QString origin = root + QStringLiteral("/origin.git");
    const QString remote = QStringLiteral("file://") + origin;
    QVERIFY(QDir().mkpath(project));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/kept")));
    QVERIFY(writeFile(project + QStringLiteral("/demo.pro"), demoPro));
    QVERIFY(writeFile(project + QStringLiteral("/main.cpp"), demoMain));
    // Build output stays out of the work tree's state, as a project's .gitignore does.
    QVERIFY(writeFile(project + QStringLiteral("/.gitignore"), "*.o\n"));
    QVERIFY(gitInitAndCommitAll(project));
    QVERIFY(runGit(
        root, { QStringLiteral("init"), QStringLiteral("-q"), QStringLiteral("--bare"), origin }));
    QVERIFY(runGit(project,
        { QStringLiteral("remote"), QStringLiteral("add"), QStringLiteral("origin"), remote }));
    QVERIFY(runGit(project, { QStringLiteral("tag"), QStringLiteral("v1.4") }));
    QVERIFY(runGit(project,
        { QStringLiteral("push"), QStringLiteral("-q"), QStringLiteral("origin"),
            QStringLiteral("main"), QStringLiteral("v1.4") }));

    BuildSettings settings;
    settings.projectFile = project + QStringLiteral("/demo.pro");
    settings.sourceDir = project;
    settings.buildPath = root + QStringLiteral("/kept");
    settings.packageFile = root + QStringLiteral("/kept/demo");
    settings.appId = appId;
    settings.command = QStringLiteral("demo");
    settings.runtime = TestRuntime::Platform;
    settings.runtimeVersion = TestRuntime::Version;
    settings.sdk = TestRuntime::Sdk;
    settings.permissions = BuilderInstance::ShareIpc;
    settings.moduleName = QStringLiteral("demo");
    settings.desktopFiles = true;
    settings.desktop.name = QStringLiteral("Published Demo");
    settings.desktop.summary = QStringLiteral("Shows that a published manifest builds");
    settings.desktop.licence = QStringLiteral("MIT");
    settings.desktop.developerName = QStringLiteral("Crateforge Tests");
    settings.desktop.homepage = QStringLiteral("https://example.org/demo");
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file://") + project;
    git.version = QStringLiteral("main");
    settings.sources << git;
    const QString file = root + QStringLiteral("/kept/") + SettingsFile::fileName();
    QCOMPARE(SettingsFile::write(file, settings), SettingsFile::Ok);

    // The stand-in is a folder on this machine: not ready, and nothing written.
    const QString published = root + QStringLiteral("/published");
    const QStringList build { QStringLiteral("build"), file, QStringLiteral("--allow-outside"),
        QStringLiteral("--publish"), published };
    const TestProcessResult refused = runHeadless(build, BuildTimeoutMs);
    QVERIFY(refused.ran);
    QVERIFY2(refused.exitCode == 67, refused.err.constData());
    QVERIFY2(refused.err.contains("not ready to publish: the origin remote " + remote.toUtf8()
                 + " is a folder on this machine"),
        refused.err.constData());
    QVERIFY(!QFileInfo::exists(published + QLatin1Char('/') + appId + QStringLiteral(".json")));

    const TestProcessResult run = runHeadless(
        build + QStringList { QStringLiteral("--trust-remote"), remote }, BuildTimeoutMs);
    QVERIFY(run.ran);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString manifestFile = published + QLatin1Char('/') + appId + QStringLiteral(".json");
    QCOMPARE(run.out,
        QString(root + QStringLiteral("/kept/demo\n") + manifestFile + QLatin1Char('\n'))
            .toLocal8Bit());

    // The manifest names the remote at the commit and tag built, and the neighbours it needs.
    const QJsonObject manifest = QJsonDocument::fromJson(readFile(manifestFile)).object();
    // The stand-in's file:// URL is the one rule it breaks; an https remote breaks none.
    QCOMPARE(PublishLint::manifestErrors(manifest, QFileInfo(manifestFile).fileName()),
        QStringList { QStringLiteral("module-demo-source-git-url-not-http") });
    QVERIFY(!manifest.contains(QLatin1String("branch")));
    const QJsonArray sources
        = manifest.value("modules").toArray().at(0).toObject().value("sources").toArray();
    const QJsonObject projectSource = sources.at(0).toObject();
    QCOMPARE(projectSource.value("url").toString(), remote);
    QCOMPARE(projectSource.value("tag").toString(), QStringLiteral("v1.4"));
    const TestProcessResult head = runTestProcess(
        QStringLiteral("git"), { QStringLiteral("rev-parse"), QStringLiteral("HEAD") }, project);
    QVERIFY(head.succeeded());
    QCOMPARE(projectSource.value("commit").toString().toLatin1(), head.out.trimmed());
    QStringList neighbours;
    for (const QJsonValue &source : sources) {
        const QString path = source.toObject().value("path").toString();
        if (!path.isEmpty())
            neighbours << path;
    }
    neighbours << QFileInfo(manifestFile).fileName();
    neighbours.sort();
    QCOMPARE(
        QDir(published).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden),
        neighbours);

    // A clean folder holding only what was published; the work tree moves on, so that the
    // build can only have come from the remote at the commit named.
    const QString clean = root + QStringLiteral("/clean");
    QVERIFY(QDir().mkpath(clean));
    for (const QString &name : neighbours)
        QVERIFY(QFile::copy(published + QLatin1Char('/') + name, clean + QLatin1Char('/') + name));
    QVERIFY(writeFile(project + QStringLiteral("/main.cpp"), "int main() { return 3; }\n"));
    QVERIFY(runGit(
        project, { QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("later") }));

    const QString manifestName = QFileInfo(manifestFile).fileName();
    const TestProcessResult builder = runTestProcess(QStringLiteral("flatpak-builder"),
        { QStringLiteral("--force-clean"), QStringLiteral("build-dir"), manifestName }, clean, {},
        QProcess::MergedChannels, BuildTimeoutMs);
    QVERIFY(builder.ran);
    QVERIFY2(builder.exitCode == 0, builder.out.right(4000).constData());
    const QString files = clean + QStringLiteral("/build-dir/files");
    QVERIFY(QFileInfo(files + QStringLiteral("/bin/demo")).isExecutable());
    QVERIFY(QFileInfo(
        files + QStringLiteral("/share/applications/") + appId + QStringLiteral(".desktop"))
                .isFile());
    // flatpak-builder 1.2 moves the metainfo to share/appdata under its older name, and
    // composes the AppStream catalogue from it.
    const QByteArray metainfo = readFile(
        files + QStringLiteral("/share/appdata/") + appId + QStringLiteral(".appdata.xml"));
    QVERIFY(QFileInfo(
        files + QStringLiteral("/share/app-info/xmls/") + appId + QStringLiteral(".xml.gz"))
                .isFile());
    const QStringList metainfoErrors = PublishLint::metainfoErrors(metainfo, appId);
    QVERIFY2(metainfoErrors.isEmpty(),
        qPrintable(metainfoErrors.join(QLatin1Char(' ')) + QLatin1Char('\n') + metainfo));
    QVERIFY2(metainfo.contains("version=\"1.4\""), metainfo.constData());

    const TestProcessResult started = runTestProcess(QStringLiteral("flatpak-builder"),
        { QStringLiteral("--run"), QStringLiteral("build-dir"), manifestName,
            QStringLiteral("demo") },
        clean, {}, QProcess::SeparateChannels, 120000);
    QVERIFY(started.ran);
    QVERIFY2(started.exitCode == 0, started.err.constData());
    QCOMPARE(started.out, QByteArray("published demo\n"));
}

QTEST_GUILESS_MAIN(TestPublishEndToEnd)
#include "tst_publish_e2e.moc"

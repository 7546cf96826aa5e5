// The manifest handed over for publishing, made from the one a build wrote: the public https
// remote at the commit built, no branch, the desktop files by relative paths, and the reasons
// an export is not ready.
#include "appmetainfo.h"
#include "manifestcontainer.h"
#include "publishlint.h"
#include "publishmanifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <functional>

namespace {

const QString buildPath = QStringLiteral("/home/u/demo-flatpak");
const QString sourceDir = QStringLiteral("/home/u/demo");
const QString commit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");

// The manifest a build of the demo project writes, by the same writer the builder uses: the
// project's git work tree, the configure script, the generated desktop files.
// The wizard's default sandbox: Wayland with the X11 fallback.
const QStringList defaultFinishArgs = { QStringLiteral("--share=ipc"),
    QStringLiteral("--socket=wayland"), QStringLiteral("--socket=fallback-x11") };

QJsonObject builtManifest(
    const QList<AppSource> &extraSources = {}, const QStringList &finishArgs = defaultFinishArgs)
{
    ManifestContainer manifest;
    manifest.setAppID(QStringLiteral("org.example.Demo"));
    manifest.setBranch(QStringLiteral("master"));
    manifest.setRuntime(QStringLiteral("org.kde.Platform"));
    manifest.setRuntimeVer(QStringLiteral("5.15-25.08"));
    manifest.setSdkName(QStringLiteral("org.kde.Sdk"));
    manifest.setCommand(QStringLiteral("demo"));
    manifest.setFinishArgs(finishArgs);
    AppModule module;
    module.name = QStringLiteral("demo");
    AppSource git;
    git.type = QStringLiteral("git");
    git.url = QStringLiteral("file://") + sourceDir;
    git.branch = QStringLiteral("main");
    module.sources.append(git);
    module.sources += extraSources;
    AppSource script;
    script.type = QStringLiteral("script");
    script.destFilename = QStringLiteral("configure");
    script.commands = { QStringLiteral("qmake PREFIX=/app demo.pro") };
    module.sources.append(script);
    for (const char *name :
        { "org.example.Demo.desktop", "org.example.Demo.svg", "org.example.Demo.metainfo.xml" }) {
        AppSource file;
        file.type = QStringLiteral("file");
        file.url = buildPath + QStringLiteral("/desktop-files/") + QLatin1String(name);
        file.destFilename = QLatin1String(name);
        module.sources.append(file);
    }
    manifest.addModule(module);
    return QJsonDocument::fromJson(manifest.toJson()).object();
}

BuildSettings readySettings()
{
    BuildSettings settings;
    settings.appId = QStringLiteral("org.example.Demo");
    settings.buildPath = buildPath;
    settings.sourceDir = sourceDir;
    settings.desktopFiles = true;
    settings.desktop.licence = QStringLiteral("GPL-3.0-or-later");
    settings.desktop.developerName = QStringLiteral("Example Developers");
    settings.desktop.homepage = QStringLiteral("https://example.org/demo");
    return settings;
}

PublishManifest::Repository readyRepository()
{
    PublishManifest::Repository repo;
    repo.remoteUrl = QStringLiteral("git@github.com:example/demo.git");
    repo.commit = commit;
    repo.tag = QStringLiteral("v1.2");
    repo.commitDate = QStringLiteral("2026-11-30");
    repo.pushed = true;
    return repo;
}

AppSource localSource(const char *type, const QString &path)
{
    AppSource source;
    source.type = QLatin1String(type);
    source.url = path;
    return source;
}

// The ready export of the demo build.
QJsonObject exported()
{
    return PublishManifest::make(
        builtManifest(), readySettings(), { { sourceDir, readyRepository() } }, QString())
        .manifest;
}

QJsonObject firstModule(const QJsonObject &manifest)
{
    return manifest.value(QLatin1String("modules")).toArray().at(0).toObject();
}

// manifest with its first module's source at index replaced by what edit makes of it.
QJsonObject withSource(
    QJsonObject manifest, int index, const std::function<void(QJsonObject &)> &edit)
{
    QJsonArray modules = manifest.value(QLatin1String("modules")).toArray();
    QJsonObject module = modules.at(0).toObject();
    QJsonArray sources = module.value(QLatin1String("sources")).toArray();
    QJsonObject source = sources.at(index).toObject();
    edit(source);
    sources.replace(index, source);
    module.insert(QStringLiteral("sources"), sources);
    modules.replace(0, module);
    manifest.insert(QStringLiteral("modules"), modules);
    return manifest;
}

QJsonObject with(QJsonObject manifest, const QString &key, const QJsonValue &value)
{
    if (value.isUndefined())
        manifest.remove(key);
    else
        manifest.insert(key, value);
    return manifest;
}

using Change = std::function<void(
    BuildSettings &, PublishManifest::Repository &, QList<AppSource> &, QString &trusted)>;

} // namespace

Q_DECLARE_METATYPE(Change)

class tst_PublishManifest : public QObject {
    Q_OBJECT

private slots:
    void publicUrl_data();
    void publicUrl();
    void versionOfTag_data();
    void versionOfTag();
    void publishedShape();
    void readiness_data();
    void readiness();
    void sandboxForTheStore_data();
    void sandboxForTheStore();
    void manifestLint_data();
    void manifestLint();
    void metainfoLint_data();
    void metainfoLint();
};

void tst_PublishManifest::publicUrl_data()
{
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("trusted");
    QTest::addColumn<QString>("expected"); // empty: refused
    QTest::addColumn<QString>("problem"); // a part of the reason

    QTest::newRow("https") << "https://github.com/example/demo.git"
                           << ""
                           << "https://github.com/example/demo.git"
                           << "";
    QTest::newRow("https with a token: left out")
        << "https://me:ghp_secret@github.com/example/demo.git"
        << ""
        << "https://github.com/example/demo.git"
        << "";
    QTest::newRow("short ssh form") << "git@github.com:example/demo.git"
                                    << ""
                                    << "https://github.com/example/demo.git"
                                    << "";
    QTest::newRow("ssh URL with a port") << "ssh://git@gitlab.example.org:2222/team/demo.git"
                                         << ""
                                         << "https://gitlab.example.org/team/demo.git"
                                         << "";
    QTest::newRow("git protocol") << "git://example.org/demo.git"
                                  << ""
                                  << "https://example.org/demo.git"
                                  << "";
    QTest::newRow("plain http") << "http://example.org/demo.git"
                                << ""
                                << ""
                                << "plain http";
    QTest::newRow("file URL") << "file:///srv/git/demo.git"
                              << ""
                              << ""
                              << "a folder on this machine";
    QTest::newRow("path") << "/srv/git/demo.git"
                          << ""
                          << ""
                          << "a folder on this machine";
    QTest::newRow("relative path") << "../demo.git"
                                   << ""
                                   << ""
                                   << "a folder on this machine";
    QTest::newRow("localhost") << "https://localhost/demo.git"
                               << ""
                               << ""
                               << "not on a public host";
    QTest::newRow("address") << "https://192.168.1.20/demo.git"
                             << ""
                             << ""
                             << "not on a public host";
    QTest::newRow("local network name") << "git@git.lan:demo.git"
                                        << ""
                                        << ""
                                        << "not on a public host";
    QTest::newRow("single-label host") << "https://gitserver/demo.git"
                                       << ""
                                       << ""
                                       << "not on a public host";
    QTest::newRow("no repository") << "https://example.org/"
                                   << ""
                                   << ""
                                   << "names no repository";
    QTest::newRow("other scheme") << "ftp://example.org/demo.git"
                                  << ""
                                  << ""
                                  << "not an https URL";
    QTest::newRow("no origin") << ""
                               << ""
                               << ""
                               << "git remote add origin";
    QTest::newRow("trusted stand-in") << "file:///tmp/demo.git"
                                      << "file:///tmp/demo.git"
                                      << "file:///tmp/demo.git"
                                      << "";
    QTest::newRow("trust is for that remote only") << "file:///tmp/other.git"
                                                   << "file:///tmp/demo.git"
                                                   << ""
                                                   << "a folder on this machine";
}

void tst_PublishManifest::publicUrl()
{
    QFETCH(QString, remote);
    QFETCH(QString, trusted);
    QFETCH(QString, expected);
    QFETCH(QString, problem);
    QString reason = QStringLiteral("stale");
    QCOMPARE(PublishManifest::publicUrl(remote, trusted, &reason), expected);
    if (problem.isEmpty())
        QCOMPARE(reason, QString());
    else
        QVERIFY2(reason.contains(problem) && reason.contains(remote), qPrintable(reason));
}

void tst_PublishManifest::versionOfTag_data()
{
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("version");
    QTest::newRow("v prefix") << "v1.2.3"
                              << "1.2.3";
    QTest::newRow("bare") << "2.0~rc1"
                          << "2.0~rc1";
    QTest::newRow("a name") << "release-candidate"
                            << "";
    QTest::newRow("v alone") << "v"
                             << "";
    QTest::newRow("markup") << "v1<2"
                            << "";
}

void tst_PublishManifest::versionOfTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, version);
    QCOMPARE(PublishManifest::versionOfTag(tag), version);
}

// A ready export: everything the build had, but nothing of this machine.
void tst_PublishManifest::publishedShape()
{
    const QJsonObject built = builtManifest();
    QCOMPARE(PublishManifest::localGitBranches(built),
        (QHash<QString, QString> { { sourceDir, QStringLiteral("main") } }));
    const PublishManifest::Result result = PublishManifest::make(
        built, readySettings(), { { sourceDir, readyRepository() } }, QString());
    QCOMPARE(result.problems, QStringList());
    QCOMPARE(result.fileName, QStringLiteral("org.example.Demo.json"));
    QCOMPARE(result.version, QStringLiteral("1.2"));
    QCOMPARE(result.releaseDate, QStringLiteral("2026-11-30"));

    const QJsonObject &m = result.manifest;
    QVERIFY(!m.contains(QLatin1String("branch")));
    // Everything else at the top level is the build's.
    QJsonObject rest = built;
    rest.remove(QStringLiteral("branch"));
    for (const QString &key : rest.keys()) {
        if (key != QLatin1String("modules"))
            QCOMPARE(m.value(key), rest.value(key));
    }
    const QJsonArray sources
        = m.value(QLatin1String("modules")).toArray().at(0).toObject().value("sources").toArray();
    QCOMPARE(sources.size(), 5);
    const QJsonObject git = sources.at(0).toObject();
    QCOMPARE(git.value("url").toString(), QStringLiteral("https://github.com/example/demo.git"));
    QCOMPARE(git.value("commit").toString(), commit);
    QCOMPARE(git.value("tag").toString(), QStringLiteral("v1.2"));
    QVERIFY(!git.contains(QLatin1String("branch")));
    QVERIFY(!git.contains(QLatin1String("path")));
    QCOMPARE(sources.at(1).toObject().value("dest-filename").toString(), "configure");
    const QStringList neighbours
        = { "org.example.Demo.desktop", "org.example.Demo.svg", "org.example.Demo.metainfo.xml" };
    for (int i = 0; i < neighbours.size(); ++i) {
        const QJsonObject file = sources.at(2 + i).toObject();
        QCOMPARE(file.value("path").toString(), neighbours.at(i));
        QCOMPARE(file.value("dest-filename").toString(), neighbours.at(i));
    }
    // Nothing in the whole text names this machine's folders.
    const QByteArray text = QJsonDocument(m).toJson();
    QVERIFY2(
        !text.contains(buildPath.toUtf8()) && !text.contains(sourceDir.toUtf8()), text.constData());
}

void tst_PublishManifest::readiness_data()
{
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("problems"); // a part of each reason, in order

    using Repo = PublishManifest::Repository;
    QTest::newRow("ready") << Change([](BuildSettings &, Repo &, QList<AppSource> &, QString &) {})
                           << QStringList();
    QTest::newRow("uncommitted changes") << Change(
        [](BuildSettings &, Repo &r, QList<AppSource> &, QString &) {
            r.uncommitted = true;
        }) << QStringList { "/home/u/demo has changes that are not committed" };
    QTest::newRow("not pushed") << Change(
        [](BuildSettings &, Repo &r, QList<AppSource> &, QString &) { r.pushed = false; })
                                << QStringList { "is not on origin yet: push it" };
    QTest::newRow("no origin") << Change(
        [](BuildSettings &, Repo &r, QList<AppSource> &, QString &) { r.remoteUrl.clear(); })
                               << QStringList { "no remote called origin" };
    QTest::newRow("local origin") << Change(
        [](BuildSettings &, Repo &r, QList<AppSource> &, QString &) {
            r.remoteUrl = QStringLiteral("/srv/git/demo.git");
        }) << QStringList { "a folder on this machine" };
    QTest::newRow("local origin, vouched for") << Change(
        [](BuildSettings &, Repo &r, QList<AppSource> &, QString &trusted) {
            r.remoteUrl = QStringLiteral("file:///srv/git/demo.git");
            trusted = r.remoteUrl;
        }) << QStringList();
    QTest::newRow("branch without a commit")
        << Change([](BuildSettings &, Repo &r, QList<AppSource> &, QString &) { r.commit.clear(); })
        << QStringList { "the branch main of /home/u/demo names no commit" };
    QTest::newRow("no licence, developer or homepage") << Change(
        [](BuildSettings &s, Repo &, QList<AppSource> &, QString &) {
            s.desktop.licence = QStringLiteral("  ");
            s.desktop.developerName.clear();
            s.desktop.homepage.clear();
        }) << QStringList { "no licence", "no developer name", "no homepage" };
    QTest::newRow("homepage not a web address") << Change(
        [](BuildSettings &s, Repo &, QList<AppSource> &, QString &) {
            s.desktop.homepage = QStringLiteral("example.org");
        }) << QStringList { "the homepage example.org is not a web address" };
    QTest::newRow("no tag and no version")
        << Change([](BuildSettings &, Repo &r, QList<AppSource> &, QString &) { r.tag.clear(); })
        << QStringList { "no version is known" };
    QTest::newRow("no tag, version typed") << Change(
        [](BuildSettings &s, Repo &r, QList<AppSource> &, QString &) {
            r.tag.clear();
            s.desktop.version = QStringLiteral("3.0");
        }) << QStringList();
    QTest::newRow("desktop files off") << Change(
        [](BuildSettings &s, Repo &, QList<AppSource> &, QString &) { s.desktopFiles = false; })
                                       << QStringList { "no metainfo" };
    QTest::newRow("local folder packed") << Change(
        [](BuildSettings &, Repo &, QList<AppSource> &extra, QString &) {
            extra.append(localSource("archive", buildPath + QStringLiteral("/source_2.tar")));
        }) << QStringList { "source_2.tar is on this machine only" };
    QTest::newRow("local file beside the desktop files' folder") << Change(
        [](BuildSettings &, Repo &, QList<AppSource> &extra, QString &) {
            extra.append(localSource("file", buildPath + QStringLiteral("/desktop-filesX/a")));
        }) << QStringList { "desktop-filesX/a is on this machine only" };
    QTest::newRow("remote git by branch") << Change(
        [](BuildSettings &, Repo &, QList<AppSource> &extra, QString &) {
            AppSource lib = localSource("git", QStringLiteral("https://example.org/lib.git"));
            lib.branch = QStringLiteral("stable");
            extra.append(lib);
        }) << QStringList { "names the branch stable" };
    QTest::newRow("remote git by full commit") << Change(
        [](BuildSettings &, Repo &, QList<AppSource> &extra, QString &) {
            AppSource lib = localSource("git", QStringLiteral("https://example.org/lib.git"));
            lib.branch = commit;
            extra.append(lib);
        }) << QStringList();
    QTest::newRow("archive by MD5") << Change(
        [](BuildSettings &, Repo &, QList<AppSource> &extra, QString &) {
            AppSource archive
                = localSource("archive", QStringLiteral("https://example.org/lib.tar.gz"));
            archive.checksumType = QStringLiteral("md5");
            archive.checksum = QByteArray(16, '\x01');
            extra.append(archive);
        }) << QStringList { "lib.tar.gz is checked by MD5" };
    QTest::newRow("archive by SHA-256") << Change(
        [](BuildSettings &, Repo &, QList<AppSource> &extra, QString &) {
            AppSource archive
                = localSource("archive", QStringLiteral("https://example.org/lib.tar.gz"));
            archive.sha256 = QString(64, QLatin1Char('a'));
            extra.append(archive);
        }) << QStringList();
}

void tst_PublishManifest::readiness()
{
    QFETCH(Change, change);
    QFETCH(QStringList, problems);
    BuildSettings settings = readySettings();
    PublishManifest::Repository repo = readyRepository();
    QList<AppSource> extra;
    QString trusted;
    change(settings, repo, extra, trusted);
    const PublishManifest::Result result
        = PublishManifest::make(builtManifest(extra), settings, { { sourceDir, repo } }, trusted);
    const QString all = result.problems.join(QStringLiteral("\n"));
    QCOMPARE(result.problems.size(), problems.size());
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(result.problems.at(i).contains(problems.at(i)), qPrintable(all));
    // Whatever is missing, the manifest never keeps a branch at its top.
    QVERIFY(!result.manifest.contains(QLatin1String("branch")));
}

void tst_PublishManifest::sandboxForTheStore_data()
{
    QTest::addColumn<QStringList>("finishArgs");
    QTest::addColumn<QStringList>("problems"); // a part of each reason, in order
    QTest::addColumn<QStringList>("notes"); // a part of each note, in order

    QTest::newRow("the defaults") << defaultFinishArgs << QStringList() << QStringList();
    // Wide access: the export is ready, and the submission has to say why.
    QTest::newRow("home and the system bus")
        << (defaultFinishArgs + QStringList { "--filesystem=home:ro", "--socket=system-bus" })
        << QStringList()
        << QStringList { "needs --filesystem=home:ro (rule finish-args-home-filesystem-access)",
               "needs --socket=system-bus (rule finish-args-arbitrary-dbus-access)" };
    QTest::newRow("every file") << (defaultFinishArgs + QStringList { "--filesystem=host" })
                                << QStringList() << QStringList { "needs --filesystem=host" };
    // What the store refuses whatever the reason.
    QTest::newRow("own name of the ID")
        << (defaultFinishArgs + QStringList { "--own-name=org.example.Demo" })
        << QStringList { "rule finish-args-unnecessary-appid-own-name" } << QStringList();
    QTest::newRow("x11 beside wayland")
        << QStringList { "--share=ipc", "--socket=wayland", "--socket=x11" }
        << QStringList { "rule finish-args-contains-both-x11-and-wayland" } << QStringList();
}

void tst_PublishManifest::sandboxForTheStore()
{
    QFETCH(QStringList, finishArgs);
    QFETCH(QStringList, problems);
    QFETCH(QStringList, notes);
    const PublishManifest::Result result = PublishManifest::make(builtManifest({}, finishArgs),
        readySettings(), { { sourceDir, readyRepository() } }, QString());
    const QString all = (result.problems + result.notes).join(QStringLiteral("\n"));
    QCOMPARE(result.problems.size(), problems.size());
    for (int i = 0; i < problems.size(); ++i)
        QVERIFY2(result.problems.at(i).contains(problems.at(i)), qPrintable(all));
    QCOMPARE(result.notes.size(), notes.size());
    for (int i = 0; i < notes.size(); ++i)
        QVERIFY2(result.notes.at(i).contains(notes.at(i)), qPrintable(all));
}

// The linter's manifest rules over generated manifests: the export breaks none, the build's
// own manifest (made for this machine) breaks those the export exists for, and each rule
// catches the fault it names.
void tst_PublishManifest::manifestLint_data()
{
    QTest::addColumn<QJsonObject>("manifest");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QStringList>("errors");

    const QString name = QStringLiteral("org.example.Demo.json");
    QTest::newRow("the export") << exported() << name << QStringList();
    QTest::newRow("the export as YAML's name")
        << exported() << "org.example.Demo.yml" << QStringList();
    QTest::newRow("the build's own manifest")
        << builtManifest() << "manifest.json"
        << QStringList { "appid-filename-mismatch", "toplevel-unnecessary-branch",
               "module-demo-source-git-branch", "module-demo-source-git-no-commit-or-tag",
               "module-demo-source-git-url-not-http", "publish-module-demo-source-path-outside",
               "publish-module-demo-source-path-outside",
               "publish-module-demo-source-path-outside" };
    QTest::newRow("stable branch is the store's own")
        << with(exported(), "branch", QStringLiteral("stable")) << name << QStringList();
    QTest::newRow("default branch") << with(exported(), "default-branch", QStringLiteral("master"))
                                    << name << QStringList { "toplevel-unnecessary-branch" };
    QTest::newRow("no app ID") << with(exported(), "app-id", QJsonValue::Undefined) << name
                               << QStringList { "appid-not-defined" };
    QTest::newRow("no command") << with(exported(), "command", QJsonValue::Undefined) << name
                                << QStringList { "toplevel-no-command" };
    QTest::newRow("command as a path")
        << with(exported(), "command", QStringLiteral("/app/bin/demo")) << name
        << QStringList { "toplevel-command-is-path" };
    QTest::newRow("debug cleaned up")
        << with(exported(), "cleanup", QJsonArray { QStringLiteral("/lib/debug") }) << name
        << QStringList { "toplevel-cleanup-debug" };
    QTest::newRow("no modules") << with(exported(), "modules", QJsonArray()) << name
                                << QStringList { "toplevel-no-modules" };
    QTest::newRow("git by tag only")
        << withSource(exported(), 0, [](QJsonObject &s) { s.remove(QStringLiteral("commit")); })
        << name << QStringList();
    QTest::newRow("git by neither") << withSource(exported(), 0, [](QJsonObject &s) {
        s.remove(QStringLiteral("commit"));
        s.remove(QStringLiteral("tag"));
    }) << name << QStringList { "module-demo-source-git-no-commit-or-tag" };
    QTest::newRow("git branch that is a full commit") << withSource(
        exported(), 0, [](QJsonObject &s) {
            s.remove(QStringLiteral("commit"));
            s.remove(QStringLiteral("tag"));
            s.insert(QStringLiteral("branch"), commit);
        }) << name << QStringList();
    QTest::newRow("git over ssh") << withSource(exported(), 0, [](QJsonObject &s) {
        s.insert(QStringLiteral("url"), QStringLiteral("git@example.org:d"));
    }) << name << QStringList { "module-demo-source-git-url-not-http" };
    QTest::newRow("git without URL")
        << withSource(exported(), 0, [](QJsonObject &s) { s.remove(QStringLiteral("url")); })
        << name << QStringList { "module-demo-source-git-no-url" };
    QTest::newRow("git by local path") << withSource(exported(), 0, [](QJsonObject &s) {
        s.insert(QStringLiteral("path"), QStringLiteral("demo"));
    }) << name << QStringList { "module-demo-source-git-local-path" };
    QTest::newRow("file by MD5 and SHA-1") << withSource(exported(), 2,
        [](QJsonObject &s) {
            s.insert(QStringLiteral("md5"), QString(32, QLatin1Char('0')));
            s.insert(QStringLiteral("sha1"), QString(40, QLatin1Char('0')));
        }) << name
                                           << QStringList { "module-demo-source-sha1-deprecated",
                                                  "module-demo-source-md5-deprecated" };
    QTest::newRow("dest-filename as a path") << withSource(exported(), 2, [](QJsonObject &s) {
        s.insert(QStringLiteral("dest-filename"), QStringLiteral("a/b"));
    }) << name << QStringList { "module-demo-source-dest-filename-is-path" };
    QTest::newRow("neighbour outside the folder") << withSource(exported(), 2, [](QJsonObject &s) {
        s.insert(QStringLiteral("path"), QStringLiteral("x/../../b"));
    }) << name << QStringList { "publish-module-demo-source-path-outside" };
    QJsonObject nested = exported();
    QJsonObject inner = firstModule(builtManifest());
    inner.insert(QStringLiteral("name"), QStringLiteral("lib"));
    QJsonObject outer = firstModule(nested);
    outer.insert(QStringLiteral("modules"), QJsonArray { inner });
    nested.insert(QStringLiteral("modules"), QJsonArray { outer });
    QTest::newRow("nested module's own faults")
        << nested << name
        << QStringList { "module-lib-source-git-branch", "module-lib-source-git-no-commit-or-tag",
               "module-lib-source-git-url-not-http", "publish-module-lib-source-path-outside",
               "publish-module-lib-source-path-outside", "publish-module-lib-source-path-outside" };
}

void tst_PublishManifest::manifestLint()
{
    QFETCH(QJsonObject, manifest);
    QFETCH(QString, fileName);
    QFETCH(QStringList, errors);
    QCOMPARE(PublishLint::manifestErrors(manifest, fileName), errors);
}

void tst_PublishManifest::metainfoLint_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("errors");

    const QString id = QStringLiteral("org.example.Demo");
    AppDesktopInfo full;
    full.licence = QStringLiteral("MIT");
    full.developerName = QStringLiteral("Example Developers");
    full.homepage = QStringLiteral("https://example.org");
    full.version = QStringLiteral("1.0");
    full.releaseDate = QStringLiteral("2026-11-30");
    QTest::newRow("generated with the store's fields")
        << AppMetainfo::text(id, full) << QStringList();
    QTest::newRow("generated with nothing typed")
        << AppMetainfo::text(id, AppDesktopInfo())
        << QStringList { "appstream-missing-project-license", "appstream-missing-developer-name",
               "appstream-missing-homepage", "appstream-missing-releases" };
    QTest::newRow("another ID") << AppMetainfo::text(QStringLiteral("org.example.Other"),
        full) << QStringList { "publish-metainfo-id-mismatch", "appstream-missing-launchable" };
    QByteArray noRating = AppMetainfo::text(id, full);
    noRating.replace("oars-1.1", "oars-1.0");
    QTest::newRow("older rating") << noRating << QStringList { "appstream-missing-content-rating" };
    QTest::newRow("not XML") << QByteArray("<component><id>")
                             << QStringList { "publish-metainfo-not-xml" };
}

void tst_PublishManifest::metainfoLint()
{
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, errors);
    QCOMPARE(PublishLint::metainfoErrors(xml, QStringLiteral("org.example.Demo")), errors);
}

QTEST_GUILESS_MAIN(tst_PublishManifest)
#include "tst_publishmanifest.moc"

// Peer check of the JSON format: manifests written by ManifestContainer::toJson() are given to
// the REAL /usr/bin/flatpak-builder --show-manifest, which must read them without any
// message and print back the same values.
//
// What flatpak-builder 1.2.3 does with --show-manifest (checked by hand):
// - it prints its canonical JSON on stdout and exits 0 even when it warns, so stderr
//   is the only place an unknown key ("Unknown property cPPflags for type
//   BuilderOptions") or an unknown source type shows up;
// - it renames "app-id" to "id" and drops members whose value is its default
//   (no-autogen/no-parallel-make/no-make-install/strip/no-debuginfo false,
//   separate-locales true, empty "modules" and "sources" arrays);
// - it accepts only -v besides the file ("--state-dir" is an unknown option here) and
//   creates ".flatpak-builder/ccache" in its working directory, so every run gets its own
//   temporary working directory (and a temporary HOME, which it does not need to write).
#include "manifestcontainer.h"
#include "manifestfixtures.h"
#include "testfiles.h"
#include "testprocess.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSharedPointer>
#include <QTemporaryDir>
#include <QtTest>

using ContainerPtr = QSharedPointer<ManifestContainer>;
Q_DECLARE_METATYPE(ContainerPtr)

namespace {

const QString flatpakBuilder = QStringLiteral("/usr/bin/flatpak-builder");

TestProcessResult showManifest(const QByteArray &text)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString work = dir.filePath(QStringLiteral("work"));
    QDir().mkpath(home);
    QDir().mkpath(work);
    const QString path = dir.filePath(QStringLiteral("manifest.json"));
    if (!writeFile(path, text))
        return {};

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.remove(QStringLiteral("G_MESSAGES_DEBUG"));
    return runTestProcessInEnvironment(flatpakBuilder, { QStringLiteral("--show-manifest"), path },
        work, env, QProcess::SeparateChannels, 60000);
}

// flatpak-builder --download-only on the manifest text, in a folder of its own: it fetches
// the sources (and copies local files into its download cache) without needing the runtime.
TestProcessResult downloadSources(const QByteArray &text, const QString &dir)
{
    const QString home = dir + QStringLiteral("/home");
    const QString work = dir + QStringLiteral("/work");
    QDir().mkpath(home);
    QDir().mkpath(work);
    const QString path = dir + QStringLiteral("/manifest.json");
    if (!writeFile(path, text))
        return {};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    return runTestProcessInEnvironment(flatpakBuilder,
        { QStringLiteral("--download-only"), work + QStringLiteral("/build"), path }, work, env,
        QProcess::SeparateChannels, 60000);
}

// Values flatpak-builder treats as its default and leaves out of its canonical output.
bool isDroppedDefault(const QString &key, const QJsonValue &value)
{
    static const QStringList falseByDefault
        = { "no-autogen", "no-parallel-make", "no-make-install", "strip", "no-debuginfo" };
    if (falseByDefault.contains(key))
        return value == QJsonValue(false);
    if (key == QLatin1String("separate-locales"))
        return value == QJsonValue(true);
    if (key == QLatin1String("modules") || key == QLatin1String("sources"))
        return value.isArray() && value.toArray().isEmpty();
    if (key == QLatin1String("build-options") && value.isObject()) {
        const QJsonObject o = value.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!isDroppedDefault(it.key(), it.value()))
                return false;
        }
        return true;
    }
    return false;
}

// Compares what we wrote with what flatpak-builder printed: every member it prints
// must be one we wrote, with the same value; a member we wrote may be missing only
// when it holds flatpak-builder's default.
void compareCanonical(
    const QJsonValue &ours, const QJsonValue &theirs, const QString &where, QStringList *problems)
{
    if (ours.isObject() && theirs.isObject()) {
        QJsonObject mine = ours.toObject();
        const QJsonObject printed = theirs.toObject();
        if (where.isEmpty() && mine.contains(QStringLiteral("app-id"))) {
            mine.insert(QStringLiteral("id"), mine.value(QStringLiteral("app-id")));
            mine.remove(QStringLiteral("app-id"));
        }
        for (auto it = mine.begin(); it != mine.end(); ++it) {
            const QString path = where + QLatin1Char('/') + it.key();
            if (!printed.contains(it.key())) {
                if (!isDroppedDefault(it.key(), it.value()))
                    *problems << QStringLiteral("%1 dropped by flatpak-builder").arg(path);
                continue;
            }
            compareCanonical(it.value(), printed.value(it.key()), path, problems);
        }
        for (auto it = printed.begin(); it != printed.end(); ++it) {
            if (!mine.contains(it.key()))
                *problems << QStringLiteral("%1/%2 added by flatpak-builder").arg(where, it.key());
        }
        return;
    }
    if (ours.isArray() && theirs.isArray()) {
        const QJsonArray a = ours.toArray(), b = theirs.toArray();
        if (a.size() != b.size()) {
            *problems << QStringLiteral("%1: %2 elements written, %3 printed")
                             .arg(where)
                             .arg(a.size())
                             .arg(b.size());
            return;
        }
        for (int i = 0; i < a.size(); ++i)
            compareCanonical(a.at(i), b.at(i), where + QStringLiteral("[%1]").arg(i), problems);
        return;
    }
    if (ours != theirs) {
        *problems << QStringLiteral("%1: wrote %2, printed %3")
                         .arg(where,
                             QString::fromUtf8(
                                 QJsonDocument(QJsonArray { ours }).toJson(QJsonDocument::Compact)),
                             QString::fromUtf8(QJsonDocument(QJsonArray { theirs })
                                                   .toJson(QJsonDocument::Compact)));
    }
}

} // namespace

class TestManifestPeer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY2(QFileInfo(flatpakBuilder).isExecutable(),
            "the peer test needs the real /usr/bin/flatpak-builder (Debian package "
            "flatpak-builder, installed by scripts/bootstrap.sh)");
    }

    // The detector itself: the old key must be caught on stderr although the exit
    // code is 0 (the fault this test guards against).
    void detectsUnknownProperty()
    {
        const QByteArray old = R"({"app-id": "com.example.demo",
            "build-options": {"cPPflags": "-DX", "strip": true, "no-debuginfo": true},
            "modules": []})";
        const TestProcessResult r = showManifest(old);
        QVERIFY(r.started);
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.contains("Unknown property cPPflags"), r.err.constData());
    }

    // A local archive or file, as the source dialog gives it (a path) or as the builder makes
    // it (a file URL), is one flatpak-builder can fetch; the archive's SHA-256 is checked then.
    void localSourcesAreFetched_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("checksum");

        QTest::newRow("file by path") << "file"
                                      << "" << false;
        QTest::newRow("file by file URL") << "file"
                                          << "file://" << false;
        QTest::newRow("archive by path, SHA-256") << "archive"
                                                  << "" << true;
        QTest::newRow("archive by file URL, SHA-256") << "archive"
                                                      << "file://" << true;
    }

    void localSourcesAreFetched()
    {
        QFETCH(QString, type);
        QFETCH(QString, scheme);
        QFETCH(bool, checksum);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString local = dir.filePath(QStringLiteral("local source.tar"));
        const QByteArray content = "not really a tar, flatpak-builder only fetches it\n";
        QVERIFY(writeFile(local, content));

        ManifestContainer c;
        setIdentity(&c);
        AppModule m = namedModule(QStringLiteral("demo"), QStringLiteral("simple"));
        m.sources = { source(type, scheme + local, {}, {}, {}, checksum ? "sha256" : QString(),
            checksum ? QCryptographicHash::hash(content, QCryptographicHash::Sha256)
                     : QByteArray()) };
        c.addModule(m);
        const QByteArray text = c.toJson();
        const TestProcessResult r = downloadSources(text, dir.path());
        QVERIFY2(r.started, "flatpak-builder could not be started");
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QVERIFY2(r.exitCode == 0, (r.err + "\nmanifest:\n" + text).constData());
        QVERIFY2(!r.err.contains("Failed to download"), r.err.constData());

        // The detector: a wrong SHA-256 of the same file is refused, so the check did run.
        if (checksum) {
            m.sources.first().checksum = QByteArray(32, '\0');
            ManifestContainer wrong;
            setIdentity(&wrong);
            wrong.addModule(m);
            const QString other = dir.filePath(QStringLiteral("wrong"));
            QVERIFY(QDir().mkpath(other));
            const TestProcessResult w = downloadSources(wrong.toJson(), other);
            QVERIFY(w.started);
            QVERIFY2(w.err.contains("Wrong sha256 checksum"), w.err.constData());
            QVERIFY(w.exitCode != 0);
        }
    }

    void readsAsWritten_data()
    {
        QTest::addColumn<ContainerPtr>("container");

        {
            ContainerPtr c(new ManifestContainer);
            QTest::newRow("defaults (new container)") << c;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            AppBuildOptions o;
            o.cflags = QStringLiteral("-O2 -g");
            o.cxxflags = QStringLiteral("-O2 -std=c++17");
            o.cppflags = QStringLiteral("-DQT_NO_DEBUG -I/app/include");
            o.prefix = QStringLiteral("/app");
            o.configOpts = { QStringLiteral("--enable-foo"), QStringLiteral("--with-bar=baz") };
            o.makeArgs = { QStringLiteral("-j2"), QStringLiteral("V=1") };
            o.makeInstallArgs = { QStringLiteral("INSTALL_ROOT=/") };
            c->setBuildOptions(o);
            AppModule m;
            m.name = QStringLiteral("demo");
            m.sources = { source("git", "file:///src/demo", "master") };
            c->addModule(m);
            QTest::newRow("every build option, flags true") << c;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            AppBuildOptions o;
            o.cppflags = QStringLiteral("-DONLY_CPP");
            o.strip = false;
            o.noDebuginfo = false;
            c->setBuildOptions(o);
            QTest::newRow("cppflags alone, flags false") << c;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setSepLocale(true);
            AppModule a;
            a.name = QStringLiteral("libfoo");
            a.noAutogen = false;
            a.buildsystem = QStringLiteral("autotools");
            a.cleanup = { QStringLiteral("/include"), QStringLiteral("*.la") };
            a.sources = { source("archive", "https://example.com/libfoo-1.0.tar.gz", {}, {}, {},
                "sha256", QCryptographicHash::hash("libfoo", QCryptographicHash::Sha256)) };
            AppModule b;
            b.name = QStringLiteral("tool");
            b.noParallelMake = true;
            b.noMakeInstall = true;
            b.buildsystem = QStringLiteral("simple");
            b.buildCommands = { QStringLiteral("make"), QStringLiteral("make check") };
            b.postInstall = { QStringLiteral("install -Dm755 tool /app/bin/tool") };
            b.sources = { source("git", "https://git.example.com/tool.git", "v2") };
            AppModule d;
            d.name = QStringLiteral("demo");
            d.installRule = QStringLiteral("install_all");
            d.sources = { source("git", "file:///home/user/demo", "master"),
                source("script", {}, {}, { "qmake PREFIX=/app demo.pro" }, "configure") };
            c->addModule(a);
            c->addModule(b);
            c->addModule(d);
            QTest::newRow("several modules") << c;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            AppModule m;
            m.name = QStringLiteral("demo");
            m.sources = {
                source("git", "file:///home/user/demo", "master"),
                source("archive", "file:///build/source_2.tar", {}, {}, {}, "sha256",
                    QCryptographicHash::hash("", QCryptographicHash::Sha256)),
                source("archive", "https://example.com/remote.tar.gz", {}, {}, {}, "sha256",
                    QCryptographicHash::hash("remote", QCryptographicHash::Sha256)),
                source("file", "https://example.com/data.txt", {}, {}, "renamed.txt", "sha256",
                    QCryptographicHash::hash("data", QCryptographicHash::Sha256)),
                source("script", {}, {}, { "qmake -config release demo.pro", "echo \"ok\"" },
                    "configure"),
                source("shell", {}, {}, { "sed -i 's/a/b/' demo.pro", "touch stamp" }),
                source("patch", "file:///home/user/fix-build.patch"),
                source("bzr", "lp:demo-extras"),
            };
            c->addModule(m);
            QTest::newRow("every source kind the builder emits") << c;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setFinishArgs({ QStringLiteral("--share=ipc"), QStringLiteral("--socket=x11"),
                QStringLiteral("--socket=wayland"), QStringLiteral("--device=dri"),
                QStringLiteral("--filesystem=home"),
                QStringLiteral("--own-name=com.example.demo") });
            c->setTags({ QStringLiteral("beta") });
            AppModule m;
            m.name = QStringLiteral("demo");
            c->addModule(m);
            QTest::newRow("finish args and tags") << c;
        }
        {
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setFinishArgs(
                { QStringLiteral("--share=ipc"), QString(), QStringLiteral("--socket=x11") });
            c->setTags({ QString() });
            AppBuildOptions o;
            o.configOpts = { QString(), QStringLiteral("--x") };
            c->setBuildOptions(o);
            AppModule m;
            m.name = QStringLiteral("demo");
            m.cleanup = { QString() };
            m.sources = { source("shell", {}, {}, { QString() }) };
            c->addModule(m);
            QTest::newRow("empty-string list elements") << c;
        }
        {
            // What the builder writes for the demo project of the Overview.
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setFinishArgs({ QStringLiteral("--share=ipc"), QStringLiteral("--socket=x11"),
                QStringLiteral("--own-name=com.example.demo") });
            AppModule m;
            m.name = QStringLiteral("demo");
            m.sources = { source("git", "file:///home/user/demo", "master"),
                source("script", {}, {}, { "qmake PREFIX=/app /run/build/demo/demo.pro" },
                    "configure") };
            c->addModule(m);
            QTest::newRow("builder's demo manifest") << c;
        }
        {
            // The desktop files: the project's own renamed (its AppStream file too), a
            // generated one as a local file source installed after the build, the flags of
            // the linker.
            ContainerPtr c(new ManifestContainer);
            setIdentity(c.data());
            c->setRenameDesktopFile(QStringLiteral("demo.desktop"));
            c->setRenameIcon(QStringLiteral("demo"));
            c->setRenameAppDataFile(QStringLiteral("demo.appdata.xml"));
            AppBuildOptions o;
            o.cflags = QStringLiteral("-O2");
            o.ldflags = QStringLiteral("-Wl,-z,now");
            c->setBuildOptions(o);
            AppModule m;
            m.name = QStringLiteral("demo");
            AppSource file = source("file", {}, {}, {}, "com.example.demo.metainfo.xml");
            file.path = QStringLiteral("/home/user/build/desktop/com.example.demo.metainfo.xml");
            m.sources = { source("git", "file:///home/user/demo", "master"), file };
            m.postInstall = { QStringLiteral("install -Dm644 com.example.demo.metainfo.xml "
                                             "/app/share/metainfo/com.example.demo.metainfo.xml") };
            c->addModule(m);
            QTest::newRow("desktop files") << c;
        }
    }

    void readsAsWritten()
    {
        QFETCH(ContainerPtr, container);
        const QByteArray text = container->toJson();
        const TestProcessResult r = showManifest(text);
        QVERIFY2(r.started, "flatpak-builder could not be started");
        QCOMPARE(r.exitStatus, QProcess::NormalExit);
        QVERIFY2(r.exitCode == 0, (r.err + "\n" + text).constData());
        // Nothing at all on stderr: no "Unknown property", no WARNING of any kind.
        QVERIFY2(r.err.trimmed().isEmpty(), (r.err + "\nmanifest:\n" + text).constData());
        QVERIFY(!r.err.contains("WARNING"));
        QVERIFY(!r.err.contains("Unknown property"));

        QJsonParseError error;
        const QJsonDocument printed = QJsonDocument::fromJson(r.out, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, r.out.constData());
        QVERIFY(printed.isObject());
        const QJsonDocument written = QJsonDocument::fromJson(text);
        QStringList problems;
        compareCanonical(written.object(), printed.object(), QString(), &problems);
        QVERIFY2(problems.isEmpty(),
            qPrintable(problems.join(QLatin1Char('\n')) + QStringLiteral("\nprinted:\n")
                + QString::fromUtf8(r.out)));
        // The key that used to be lost: present in flatpak-builder's own view.
        const QString cppflags = container->buildOptions().cppflags;
        if (!cppflags.isEmpty()) {
            QCOMPARE(printed.object()
                         .value(QStringLiteral("build-options"))
                         .toObject()
                         .value(QStringLiteral("cppflags"))
                         .toString(),
                cppflags);
        }
    }
};

QTEST_GUILESS_MAIN(TestManifestPeer)
#include "tst_manifestpeer.moc"

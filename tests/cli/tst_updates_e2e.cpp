// Updates from a web folder with the real flatpak-builder and flatpak against the local test
// runtime (scripts/make-test-runtime.sh), through `crateforge build --update-url`: a web server
// on 127.0.0.1, started and stopped by the test, serves the build path; version 1 of a small
// program is published there and installed, for two users whose homes are the test's own, once
// from the folder's .flatpakref and once from the self-installing executable; version 2 is
// published into the same folder, and `flatpak update` brings it to both. The system
// installation is left as it was.
#include "buildsettings.h"
#include "headlessrun.h"
#include "realtoolbuild.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "testgit.h"
#include "testprocess.h"
#include "testruntime.h"
#include "testsetup.h"
#include "wizardtestsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.UpdateDemo");
const int BuildTimeoutMs = 900000;
const int FlatpakTimeoutMs = 300000;

const char greeterPro[] = R"(TEMPLATE = app
CONFIG -= qt
CONFIG += console
TARGET = greeter
SOURCES += main.c
target.path = $$PREFIX/bin
INSTALLS += target
)";

QByteArray greeterMain(int version)
{
    return QByteArray("#include <stdio.h>\nint main(void)\n{\n    printf(\"greetings from "
                      "version ")
        + QByteArray::number(version) + "\\n\");\n    return 0;\n}\n";
}

} // namespace

class TestUpdatesEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void versionOneInstalls();
    void versionTwoComesByUpdate();

private:
    // Builds the project as it is committed now into the web folder; false with the output
    // shown when the build fails.
    bool publish();
    // Runs flatpak for one of the test's users (the user's home and installation).
    TestProcessResult flatpak(const QString &home, const QStringList &args) const;
    // What the installed program prints for that user.
    QByteArray greeting(const QString &home) const;

    QTemporaryDir tmp;
    WalkFixture fixture;
    QProcess server;
    QString url; // the web folder's public address
    QString settingsFile;
    QString refHome; // installs from the .flatpakref
    QString exeHome; // installs from the self-installing executable
};

void TestUpdatesEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        CF_SKIP_SETUP("python3 (the test's web server) is not installed");
    QVERIFY(tmp.isValid());
    QVERIFY(createRealBuildFixture(
        &fixture, tmp.path(), QStringLiteral("greeter.pro"), [](const QString &dir) {
            return QDir().mkpath(dir) && writeFile(dir + QStringLiteral("/greeter.pro"), greeterPro)
                && writeFile(dir + QStringLiteral("/main.c"), greeterMain(1));
        }));
    refHome = tmp.filePath(QStringLiteral("ref-user"));
    exeHome = tmp.filePath(QStringLiteral("exe-user"));
    QVERIFY(QDir().mkpath(refHome) && QDir().mkpath(exeHome));

    // A free port chosen by the server itself, read from its first line; it serves the build
    // path, whose repo/ folder is the web folder.
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    server.setArguments({ QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
        QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
        QStringLiteral("--directory"), fixture.buildPath });
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start();
    QVERIFY(server.waitForStarted());
    const QRegularExpression port(QStringLiteral("port (\\d+)"));
    QByteArray banner;
    QTRY_VERIFY_WITH_TIMEOUT(
        (banner += server.readAll(), port.match(QString::fromLatin1(banner)).hasMatch()), 30000);
    url = QStringLiteral("http://127.0.0.1:%1/repo")
              .arg(port.match(QString::fromLatin1(banner)).captured(1));

    BuildSettings settings = realToolBuildSettings(fixture.proFile, fixture.buildPath, AppId);
    settings.runtimeRepo = TestRuntime::RepoFile;
    settings.installScope = BuilderInstance::UserInstall;
    settings.desktop.name = QStringLiteral("Update Demo");
    settingsFile = fixture.buildPath + QLatin1Char('/') + SettingsFile::fileName();
    QCOMPARE(SettingsFile::write(settingsFile, settings), SettingsFile::Ok);
}

void TestUpdatesEndToEnd::cleanupTestCase()
{
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished();
    }
}

bool TestUpdatesEndToEnd::publish()
{
    // The address comes from the command line, as a CI job that publishes passes it.
    const TestProcessResult run
        = runHeadless({ QStringLiteral("build"), settingsFile, QStringLiteral("--allow-outside"),
                          QStringLiteral("--update-url"), url },
            BuildTimeoutMs);
    if (run.succeeded() && run.err.contains(url.toUtf8() + '/' + AppId.toUtf8() + ".flatpakref"))
        return true;
    qWarning("%s\n%s", run.err.constData(),
        readFile(fixture.buildPath + QStringLiteral("/build_log.txt")).right(4000).constData());
    return false;
}

TestProcessResult TestUpdatesEndToEnd::flatpak(const QString &home, const QStringList &args) const
{
    return runTestProcess(QStringLiteral("/usr/bin/flatpak"), args, home,
        { { QStringLiteral("HOME"), home },
            { QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share") },
            { QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config") },
            { QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache") } },
        QProcess::MergedChannels, FlatpakTimeoutMs);
}

QByteArray TestUpdatesEndToEnd::greeting(const QString &home) const
{
    const TestProcessResult run
        = flatpak(home, { QStringLiteral("run"), QStringLiteral("--user"), AppId });
    return run.succeeded() ? run.out.trimmed() : QByteArray("failed: ") + run.out;
}

void TestUpdatesEndToEnd::versionOneInstalls()
{
    QVERIFY(publish());
    const QString folder = fixture.buildPath + QStringLiteral("/repo");
    QVERIFY(QFileInfo(folder + QStringLiteral("/summary")).isFile());
    QVERIFY(QFileInfo(folder + QLatin1Char('/') + AppId + QStringLiteral(".flatpakrepo")).isFile());

    // From the .flatpakref, over HTTP.
    const TestProcessResult fromRef = flatpak(refHome,
        { QStringLiteral("install"), QStringLiteral("--user"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), QStringLiteral("--from"),
            url + QLatin1Char('/') + AppId + QStringLiteral(".flatpakref") });
    QVERIFY2(fromRef.succeeded(), fromRef.out.constData());
    QCOMPARE(greeting(refHome), QByteArray("greetings from version 1"));

    // From the self-installing executable, which installs for the user who runs it (the
    // scope kept in the settings).
    const TestProcessResult fromExe
        = runTestProcess(fixture.buildPath + QStringLiteral("/greeter"), {}, exeHome,
            { { QStringLiteral("HOME"), exeHome },
                { QStringLiteral("XDG_DATA_HOME"), exeHome + QStringLiteral("/.local/share") },
                { QStringLiteral("XDG_CONFIG_HOME"), exeHome + QStringLiteral("/.config") },
                { QStringLiteral("XDG_CACHE_HOME"), exeHome + QStringLiteral("/.cache") } },
            QProcess::MergedChannels, FlatpakTimeoutMs);
    QVERIFY2(fromExe.succeeded(), fromExe.out.constData());
    QCOMPARE(greeting(exeHome), QByteArray("greetings from version 1"));
    // Its origin is the web folder, not the file it came from.
    const TestProcessResult remotes = flatpak(exeHome,
        { QStringLiteral("remotes"), QStringLiteral("--user"), QStringLiteral("--columns=url") });
    QVERIFY2(remotes.out.contains(url.toUtf8()), remotes.out.constData());
}

void TestUpdatesEndToEnd::versionTwoComesByUpdate()
{
    QVERIFY(writeFile(fixture.projectDir + QStringLiteral("/main.c"), greeterMain(2)));
    QVERIFY(runGit(fixture.projectDir,
        { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"),
            QStringLiteral("version 2") }));
    QVERIFY(publish());

    for (const QString &home : { refHome, exeHome }) {
        const TestProcessResult update = flatpak(home,
            { QStringLiteral("update"), QStringLiteral("--user"), QStringLiteral("-y"),
                QStringLiteral("--noninteractive") });
        QVERIFY2(update.succeeded(), update.out.constData());
        QCOMPARE(greeting(home), QByteArray("greetings from version 2"));
    }
    // The second version came as a static delta from the first.
    QVERIFY(QFileInfo(fixture.buildPath + QStringLiteral("/repo/deltas")).isDir());
}

QTEST_GUILESS_MAIN(TestUpdatesEndToEnd)
#include "tst_updates_e2e.moc"

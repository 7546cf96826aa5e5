// Updates from a web folder with the real flatpak-builder and flatpak against the local test
// runtime (scripts/make-test-runtime.sh), through `crateforge build --update-url`: a web server
// on 127.0.0.1, started and stopped by the test, serves the build paths; version 1 of a small
// program is published there and installed, for two users whose homes are the test's own, once
// from the folder's .flatpakref and once from the self-installing executable; version 2 is
// published into the same folder, and `flatpak update` brings it to both. Signed with a
// throw-away key (a private GNUPGHOME), both installs check signatures: a version 2 published
// unsigned or signed with another key is refused by `flatpak update`, and only the one signed
// with the key arrives. The system installation is left as it was.
#include "buildsettings.h"
#include "headlessrun.h"
#include "realtoolbuild.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "testgit.h"
#include "testgpg.h"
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

#include <algorithm>

namespace {

const QString AppId = QStringLiteral("org.crateforge.UpdateDemo");
const int BuildTimeoutMs = 900000;
const int FlatpakTimeoutMs = 300000;

// Who signs a version: nobody, the key the users' installs trust, or another key.
enum class Signer { None, Own, Foreign };

const char greeterPro[] = R"(TEMPLATE = app
CONFIG -= qt
CONFIG += console
TARGET = greeter
SOURCES += main.c
target.path = $$PREFIX/bin
INSTALLS += target
)";

QByteArray greeterMain(const QByteArray &greeting)
{
    return "#include <stdio.h>\nint main(void)\n{\n    printf(\"" + greeting
        + "\\n\");\n    return 0;\n}\n";
}

} // namespace

Q_DECLARE_METATYPE(Signer)

class TestUpdatesEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void updatesArrive_data();
    void updatesArrive();

private:
    // Commits the program with this greeting and builds it into the web folder, signed by
    // signer; false with the output shown when the build fails.
    bool publish(const QByteArray &greeting, Signer signer);
    // Runs flatpak for one of the test's users (the user's home and installation).
    TestProcessResult flatpak(const QString &home, const QStringList &args) const;
    // What the installed program prints for that user.
    QByteArray greeting(const QString &home) const;

    QTemporaryDir tmp;
    TestGpgHome gpgHome;
    QString ownKey;
    QString foreignKey;
    QProcess server;
    QString serverUrl; // serves tmp
    // The row's own project, build path, web folder address and users.
    WalkFixture fixture;
    QString url;
    QString settingsFile;
};

void TestUpdatesEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    if (!QFileInfo(QStringLiteral("/usr/bin/python3")).isExecutable())
        CF_SKIP_SETUP("python3 (the test's web server) is not installed");
    QVERIFY(tmp.isValid());
    QVERIFY(gpgHome.isValid());
    // crateforge build signs from the keyring gpg uses, GNUPGHOME's.
    gpgHome.setForThisProcess();
    ownKey = gpgHome.generateKey(QStringLiteral("Update Demo <updates@example.org>"));
    QVERIFY2(!ownKey.isEmpty(), qPrintable(gpgHome.error()));
    foreignKey = gpgHome.generateKey(QStringLiteral("Intruder <intruder@example.org>"));
    QVERIFY2(!foreignKey.isEmpty(), qPrintable(gpgHome.error()));

    // A free port chosen by the server itself, read from its first line; it serves the rows'
    // build paths, whose repo/ folders are the web folders.
    server.setProgram(QStringLiteral("/usr/bin/python3"));
    server.setArguments({ QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"),
        QStringLiteral("0"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
        QStringLiteral("--directory"), tmp.path() });
    server.setProcessChannelMode(QProcess::MergedChannels);
    server.start();
    QVERIFY(server.waitForStarted());
    const QRegularExpression port(QStringLiteral("port (\\d+)"));
    QByteArray banner;
    QTRY_VERIFY_WITH_TIMEOUT(
        (banner += server.readAll(), port.match(QString::fromLatin1(banner)).hasMatch()), 30000);
    serverUrl = QStringLiteral("http://127.0.0.1:%1")
                    .arg(port.match(QString::fromLatin1(banner)).captured(1));
}

void TestUpdatesEndToEnd::cleanupTestCase()
{
    if (server.state() != QProcess::NotRunning) {
        server.kill();
        server.waitForFinished();
    }
}

bool TestUpdatesEndToEnd::publish(const QByteArray &greeting, Signer signer)
{
    if (!writeFile(fixture.projectDir + QStringLiteral("/main.c"), greeterMain(greeting))
        || !runGit(fixture.projectDir,
            { QStringLiteral("commit"), QStringLiteral("-q"), QStringLiteral("-am"),
                QString::fromUtf8(greeting) })) {
        qWarning("the project could not be committed");
        return false;
    }
    // The address and the key come from the command line, as a CI job that publishes passes
    // them.
    const QString key = signer == Signer::Own ? ownKey
        : signer == Signer::Foreign           ? foreignKey
                                              : QStringLiteral("none");
    const TestProcessResult run
        = runHeadless({ QStringLiteral("build"), settingsFile, QStringLiteral("--allow-outside"),
                          QStringLiteral("--update-url"), url, QStringLiteral("--gpg-key"), key },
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

void TestUpdatesEndToEnd::updatesArrive_data()
{
    QTest::addColumn<Signer>("signer"); // of the versions the users are meant to get
    QTest::addColumn<QList<Signer>>("refused"); // of versions 2 published before the good one

    QTest::newRow("unsigned") << Signer::None << QList<Signer>();
    QTest::newRow("signed") << Signer::Own << QList<Signer> { Signer::None, Signer::Foreign };
}

void TestUpdatesEndToEnd::updatesArrive()
{
    QFETCH(Signer, signer);
    QFETCH(QList<Signer>, refused);

    const QString row = QString::fromLatin1(QTest::currentDataTag());
    QVERIFY(createRealBuildFixture(
        &fixture, tmp.filePath(row), QStringLiteral("greeter.pro"), [](const QString &dir) {
            return QDir().mkpath(dir) && writeFile(dir + QStringLiteral("/greeter.pro"), greeterPro)
                && writeFile(dir + QStringLiteral("/main.c"), greeterMain("not built"));
        }));
    url = serverUrl + QLatin1Char('/') + row + QStringLiteral("/out/repo");
    const QString refHome = tmp.filePath(row + QStringLiteral("/ref-user")); // the .flatpakref
    const QString exeHome = tmp.filePath(row + QStringLiteral("/exe-user")); // the executable
    QVERIFY(QDir().mkpath(refHome) && QDir().mkpath(exeHome));

    BuildSettings settings = realToolBuildSettings(fixture.proFile, fixture.buildPath, AppId);
    settings.runtimeRepo = TestRuntime::RepoFile;
    settings.installScope = BuilderInstance::UserInstall;
    settings.desktop.name = QStringLiteral("Update Demo");
    settingsFile = fixture.buildPath + QLatin1Char('/') + SettingsFile::fileName();
    QCOMPARE(SettingsFile::write(settingsFile, settings), SettingsFile::Ok);

    // Version 1.
    QVERIFY(publish("greetings from version 1", signer));
    const QString folder = fixture.buildPath + QStringLiteral("/repo");
    QVERIFY(QFileInfo(folder + QStringLiteral("/summary")).isFile());
    QVERIFY(QFileInfo(folder + QLatin1Char('/') + AppId + QStringLiteral(".flatpakrepo")).isFile());

    // From the .flatpakref, over HTTP.
    const TestProcessResult fromRef = flatpak(refHome,
        { QStringLiteral("install"), QStringLiteral("--user"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), QStringLiteral("--from"),
            url + QLatin1Char('/') + AppId + QStringLiteral(".flatpakref") });
    QVERIFY2(fromRef.succeeded(), fromRef.out.constData());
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
    for (const QString &home : { refHome, exeHome }) {
        QCOMPARE(greeting(home), QByteArray("greetings from version 1"));
        // The origin is the web folder (not the file the executable came from), and it
        // checks signatures exactly when the package is signed.
        const TestProcessResult remotes = flatpak(home,
            { QStringLiteral("remotes"), QStringLiteral("--user"),
                QStringLiteral("--columns=url,options") });
        // (The runtime's remote, added beside it, is the local test repository's.)
        const QList<QByteArray> lines = remotes.out.split('\n');
        const auto origin = std::find_if(lines.cbegin(), lines.cend(),
            [this](const QByteArray &line) { return line.startsWith(url.toUtf8() + '\t'); });
        QVERIFY2(origin != lines.cend(), remotes.out.constData());
        QVERIFY2(
            origin->contains("no-gpg-verify") == (signer == Signer::None), remotes.out.constData());
    }

    // A version 2 that is not signed with the key: the users keep version 1 (flatpak refuses
    // the folder's summary, warns and ends with status 0).
    for (const Signer wrong : refused) {
        QVERIFY(publish(wrong == Signer::None ? "greetings from an unsigned version 2"
                                              : "greetings from a foreign version 2",
            wrong));
        for (const QString &home : { refHome, exeHome }) {
            const TestProcessResult update = flatpak(home,
                { QStringLiteral("update"), QStringLiteral("--user"), QStringLiteral("-y"),
                    QStringLiteral("--noninteractive") });
            // flatpak takes nothing from the folder, says so and keeps what is installed.
            QVERIFY2(update.out.contains("Treating remote fetch error as non-fatal"),
                update.out.constData());
            QCOMPARE(greeting(home), QByteArray("greetings from version 1"));
        }
    }

    // Version 2, signed as version 1 was.
    QVERIFY(publish("greetings from version 2", signer));
    for (const QString &home : { refHome, exeHome }) {
        const TestProcessResult update = flatpak(home,
            { QStringLiteral("update"), QStringLiteral("--user"), QStringLiteral("-y"),
                QStringLiteral("--noninteractive") });
        QVERIFY2(update.succeeded(), update.out.constData());
        QCOMPARE(greeting(home), QByteArray("greetings from version 2"));
    }
    // Each version came with a static delta from the one before.
    QVERIFY(QFileInfo(folder + QStringLiteral("/deltas")).isDir());
}

QTEST_GUILESS_MAIN(TestUpdatesEndToEnd)
#include "tst_updates_e2e.moc"

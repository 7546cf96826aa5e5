// The whole pipeline with the real /usr/bin/flatpak-builder and /usr/bin/flatpak against the
// local test runtime (scripts/make-test-runtime.sh): a small qmake Qt Widgets project in a
// git repository plus a directory source is built into a bundle, installed into the system
// installation, run offscreen and uninstalled again. A self-installing executable that names
// the runtime's repository installs into an empty system installation, runtime included; the
// same one installs per user with the runtime fetched into the user's installation, says
// "Already installed." when run again, and is replaced by a newer build, the user's data kept.

#include "builderinstance.h"
#include "buildsettings.h"
#include "buildwatch.h"
#include "configurebuilder.h"
#include "runtimeorigin.h"
#include "sandboxpermissions.h"
#include "testfiles.h"
#include "testgit.h"
#include "testprocess.h"
#include "testruntime.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using TestRuntime::Platform;
using TestRuntime::Sdk;
const QString &RuntimeVersion = TestRuntime::Version;
const QString AppId = QStringLiteral("org.crateforge.TestPipeline");
const int BuildTimeout = 900000;

using Result = TestProcessResult;

// Runs a program to its end with standard output and error merged, in their order.
Result run(const QString &program, const QStringList &args, const QString &cwd = QString(),
    const QMap<QString, QString> &env = {}, int timeoutMs = 300000)
{
    return runTestProcess(program, args, cwd, env, QProcess::MergedChannels, timeoutMs);
}

// The sample application: a window that, with --self-test, prints one line with the
// greeting from the directory source and quits. It installs itself to $$PREFIX/bin.
const char samplePro[] = R"(QT += core gui widgets
TEMPLATE = app
TARGET = demo
SOURCES += main.cpp
isEmpty(PREFIX): PREFIX = /usr/local
target.path = $$PREFIX/bin
INSTALLS += target
)";

const char sampleMain[] = R"(#include "greeting.h"

#include <QApplication>
#include <QLabel>
#include <QTimer>
#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral(GREETING));
    label.show();
    if (app.arguments().contains(QStringLiteral("--self-test"))) {
        QTimer::singleShot(0, &app, [&]() {
            std::printf("pipeline sample ok: %s on %s\n", GREETING,
                        qPrintable(QGuiApplication::platformName()));
            std::fflush(stdout);
            app.quit();
        });
    }
    return app.exec();
}
)";

const char brokenMain[] = R"(#include "greeting.h"
int main() { return undeclared_sample_symbol; }
)";

} // namespace

class TestBuilderEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void bundleInstallsAndRuns();
    void compileErrorFailsBuild();
    void selfInstallerInstallsAndRuns();
    void runtimeArrivesWithTheInstaller();
    void installScope_data();
    void installScope();
    void sameInstallerTwice();
    void newerBuildReplacesOlder();

private:
    // Makes the sample project (a git repository on branch main) and the directory source
    // under dir; returns false when git fails.
    bool makeSample(const QString &dir, const char *mainSource);
    void configure(BuilderInstance &builder, const QString &dir, bool executable = false,
        const QString &runtimeRepo = QString());
    void removeApp();
    // Runs the installed sample offscreen from the installation scope ("--system" or "--user")
    // and checks its own output line with the greeting; env chooses the installations.
    void checkAppRuns(const QMap<QString, QString> &env = {},
        const QString &scope = QStringLiteral("--system"),
        const QByteArray &greeting = "hello from the directory source");
    // Builds the sample once into a self-installing executable that names the test runtime's
    // repository, for every test that installs it; false when the build fails.
    bool buildSharedInstaller();
    // A self-installing executable of the sample, built in dir with the given greeting.
    QString buildInstaller(const QString &dir, const QByteArray &greeting, QString *log);
    // The commit of the sample installed in the scope, as flatpak reports it.
    QByteArray installedCommit(const QMap<QString, QString> &env, const QString &scope);

    QTemporaryDir sharedDir;
    QString sharedInstaller;
    QString sharedLog;
};

void TestBuilderEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    removeApp();
}

void TestBuilderEndToEnd::cleanup()
{
    removeApp();
}

bool TestBuilderEndToEnd::buildSharedInstaller()
{
    if (sharedInstaller.isEmpty() && sharedLog.isEmpty())
        sharedInstaller
            = buildInstaller(sharedDir.path(), "hello from the directory source", &sharedLog);
    return !sharedInstaller.isEmpty();
}

QString TestBuilderEndToEnd::buildInstaller(
    const QString &dir, const QByteArray &greeting, QString *log)
{
    if (!makeSample(dir, sampleMain)
        || !writeFile(
            dir + QStringLiteral("/extra/greeting.h"), "#define GREETING \"" + greeting + "\"\n")) {
        *log = QStringLiteral("the sample could not be made");
        return QString();
    }
    const RuntimeOrigin origin = findRuntimeOrigin(
        { QStringLiteral("/var/lib/flatpak/runtime") }, Platform, RuntimeVersion);
    BuilderInstance builder;
    configure(builder, dir, true, origin.repoFileUrl);
    BuildWatch watch(&builder);
    builder.startBuild();
    if (!QTest::qWaitFor([&watch]() { return watch.ended(); }, BuildTimeout)
        || !watch.errors.isEmpty() || origin.repoFileUrl.isEmpty()) {
        *log = watch.text() + QLatin1Char('\n')
            + QString::fromUtf8(readFile(builder.logFile()).right(4000));
        return QString();
    }
    return builder.bundleFile();
}

QByteArray TestBuilderEndToEnd::installedCommit(
    const QMap<QString, QString> &env, const QString &scope)
{
    const Result info = run(QStringLiteral("/usr/bin/flatpak"),
        { QStringLiteral("info"), scope, QStringLiteral("--show-commit"), AppId }, QString(), env);
    return info.ran && info.exitCode == 0 ? info.out.trimmed() : QByteArray();
}

bool TestBuilderEndToEnd::makeSample(const QString &dir, const char *mainSource)
{
    const QString project = dir + QStringLiteral("/project");
    const QString extra = dir + QStringLiteral("/extra");
    QDir().mkpath(project);
    QDir().mkpath(extra);
    if (!writeFile(project + QStringLiteral("/demo.pro"), samplePro)
        || !writeFile(project + QStringLiteral("/main.cpp"), mainSource)
        || !writeFile(extra + QStringLiteral("/greeting.h"),
            "#define GREETING \"hello from the directory source\"\n"))
        return false;
    return gitInitAndCommitAll(project);
}

// Sets the builder up as the wizard does for the project in dir/project, with the build
// path dir/B.
void TestBuilderEndToEnd::configure(
    BuilderInstance &builder, const QString &dir, bool executable, const QString &runtimeRepo)
{
    BuildSettings settings;
    settings.projectFile = dir + QStringLiteral("/project/demo.pro");
    settings.sourceDir = dir + QStringLiteral("/project");
    settings.buildPath = dir + QStringLiteral("/B");
    settings.packageFile = settings.buildPath + QStringLiteral("/demo");
    settings.appId = AppId;
    settings.runtime = Platform;
    settings.runtimeVersion = RuntimeVersion;
    settings.sdk = Sdk;
    settings.command = QStringLiteral("demo");
    settings.ownName = AppId;
    settings.permissions = SandboxPermissions::defaults();
    settings.runtimeRepo = runtimeRepo;
    settings.buildExecutable = executable;
    settings.moduleName = QStringLiteral("demo");
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file://") + settings.sourceDir;
    git.version = QStringLiteral("main");
    BuildSettings::Source extra;
    extra.type = BuilderInstance::DirectorySource;
    extra.location = dir + QStringLiteral("/extra");
    settings.sources = { git, extra };

    QDir().mkpath(settings.buildPath);
    builder.setFlatpakPath(QStringLiteral("/usr/bin/flatpak"));
    builder.setBuilderToolPath(QStringLiteral("/usr/bin/flatpak-builder"));
    configureBuilder(builder, settings);
}

// Uninstalls the sample application and drops the disabled "<name>-origin" remotes that a
// refused or failed bundle install leaves behind.
void TestBuilderEndToEnd::removeApp()
{
    TestRuntime::uninstallApp(AppId, QStringLiteral("testpipeline"));
}

void TestBuilderEndToEnd::checkAppRuns(
    const QMap<QString, QString> &env, const QString &scope, const QByteArray &greeting)
{
    QMap<QString, QString> appEnv = env;
    appEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    appEnv.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    const Result app = run(QStringLiteral("/usr/bin/flatpak"),
        { QStringLiteral("run"), scope, AppId, QStringLiteral("--self-test") }, QString(), appEnv,
        120000);
    QVERIFY2(app.ran && app.exitCode == 0, app.out.constData());
    QVERIFY2(
        app.out.contains("pipeline sample ok: " + greeting + " on offscreen"), app.out.constData());
}

void TestBuilderEndToEnd::bundleInstallsAndRuns()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(makeSample(tmp.path(), sampleMain));
    BuilderInstance builder;
    configure(builder, tmp.path());
    BuildWatch watch(&builder);
    builder.startBuild();
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), BuildTimeout);
    const QByteArray log = readFile(builder.logFile());
    QVERIFY2(watch.errors.isEmpty(), log.right(4000).constData());
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 finished"));
    QVERIFY(watch.outputUpdates > 0);
    QVERIFY(log.contains("Exporting"));
    const QString archive = builder.workingDir() + QStringLiteral("/source_2.tar");
    QVERIFY(QFileInfo(archive).size() > 0);
    QVERIFY(QFileInfo(builder.bundleFile()).size() > 0);
    // flatpak-builder took the packed folder by its SHA-256 (it checks the sum it is given).
    const QJsonObject packed
        = QJsonDocument::fromJson(readFile(builder.workingDir() + QStringLiteral("/manifest.json")))
              .object()
              .value(QStringLiteral("modules"))
              .toArray()
              .at(0)
              .toObject()
              .value(QStringLiteral("sources"))
              .toArray()
              .at(1)
              .toObject();
    QCOMPARE(packed.value(QStringLiteral("sha256")).toString().toLatin1(),
        QCryptographicHash::hash(readFile(archive), QCryptographicHash::Sha256).toHex());
    QVERIFY(!packed.contains(QStringLiteral("md5")));

    const Result install = run(QStringLiteral("/usr/bin/flatpak"),
        { QStringLiteral("install"), QStringLiteral("--system"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), QStringLiteral("--bundle"), builder.bundleFile() });
    QVERIFY2(install.ran && install.exitCode == 0, install.out.constData());

    checkAppRuns();
}

void TestBuilderEndToEnd::compileErrorFailsBuild()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(makeSample(tmp.path(), brokenMain));
    BuilderInstance builder;
    configure(builder, tmp.path());
    BuildWatch watch(&builder);
    builder.startBuild();
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), BuildTimeout);
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 error 134"));
    const QByteArray log = readFile(builder.logFile());
    QVERIFY2(log.contains("undeclared_sample_symbol") && log.contains("error"),
        log.right(4000).constData());
    QVERIFY(!QFile::exists(builder.bundleFile()));
}

void TestBuilderEndToEnd::selfInstallerInstallsAndRuns()
{
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(makeSample(tmp.path(), sampleMain));
    BuilderInstance builder;
    configure(builder, tmp.path(), true);
    BuildWatch watch(&builder);
    builder.startBuild();
    QTRY_VERIFY_WITH_TIMEOUT(watch.ended(), BuildTimeout);
    QVERIFY2(watch.errors.isEmpty(), readFile(builder.logFile()).right(4000).constData());
    QCOMPARE(watch.text(), QStringLiteral("stage 1 stage 2 stage 3 stage 4 stage 5 finished"));
    QVERIFY(QFileInfo(builder.bundleFile()).isExecutable());
    QVERIFY(!QFile::exists(builder.workingDir() + QStringLiteral("/header")));

    // Started without a terminal and without a display, as a script would start it.
    const Result installer
        = run(builder.bundleFile(), {}, tmp.path(), { { QStringLiteral("DISPLAY"), QString() } });
    QVERIFY2(installer.ran && installer.exitCode == 0, installer.out.constData());
    checkAppRuns();
}

void TestBuilderEndToEnd::runtimeArrivesWithTheInstaller()
{
    // The remote the installed test runtime came from and its .flatpakrepo file, found the way
    // the wizard finds them.
    const RuntimeOrigin origin = findRuntimeOrigin(
        { QStringLiteral("/var/lib/flatpak/runtime") }, Platform, RuntimeVersion);
    QCOMPARE(origin.remote, QStringLiteral("crateforge-test"));
    QCOMPARE(origin.repoFileUrl, TestRuntime::RepoFile);

    QVERIFY2(buildSharedInstaller(), qPrintable(sharedLog));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());

    // A machine that has never seen the runtime: flatpak's system installation is an empty
    // folder for every command of this test, so the machine's own stays untouched.
    const QString fresh = tmp.path() + QStringLiteral("/fresh-system");
    QVERIFY(QDir().mkpath(fresh));
    const QMap<QString, QString> env { { QStringLiteral("FLATPAK_SYSTEM_DIR"), fresh },
        { QStringLiteral("DISPLAY"), QString() } };
    const QStringList runtimeInfo { QStringLiteral("info"), QStringLiteral("--system"),
        QStringLiteral("--show-origin"), Platform + QStringLiteral("//") + RuntimeVersion };
    const Result before = run(QStringLiteral("/usr/bin/flatpak"), runtimeInfo, QString(), env);
    QVERIFY2(before.ran && before.exitCode != 0, before.out.constData());

    const Result installer = run(sharedInstaller, {}, tmp.path(), env);
    QVERIFY2(installer.ran && installer.exitCode == 0, installer.out.constData());
    // flatpak configured the repository the bundle names and fetched the runtime from it.
    const Result after = run(QStringLiteral("/usr/bin/flatpak"), runtimeInfo, QString(), env);
    QVERIFY2(after.ran && after.exitCode == 0, (installer.out + after.out).constData());
    QCOMPARE(after.out.trimmed(), QByteArray("crateforge-test"));
    checkAppRuns(env);
}

void TestBuilderEndToEnd::installScope_data()
{
    QTest::addColumn<QString>("option"); // the installer's option and the scope it names
    QTest::addColumn<QString>("other");
    QTest::newRow("for the current user") << "--user"
                                          << "--system";
    QTest::newRow("for all users") << "--system"
                                   << "--user";
}

void TestBuilderEndToEnd::installScope()
{
    QFETCH(QString, option);
    QFETCH(QString, other);
    QVERIFY2(buildSharedInstaller(), qPrintable(sharedLog));

    // A machine without the runtime in either installation, and a user of its own: both
    // installations are empty folders of this test.
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString home = tmp.path() + QStringLiteral("/home");
    const QString system = tmp.path() + QStringLiteral("/system");
    QVERIFY(QDir().mkpath(home) && QDir().mkpath(system));
    const QMap<QString, QString> env { { QStringLiteral("FLATPAK_SYSTEM_DIR"), system },
        { QStringLiteral("HOME"), home },
        { QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share") },
        { QStringLiteral("DISPLAY"), QString() } };

    const Result installer = run(sharedInstaller, { option }, tmp.path(), env);
    QVERIFY2(installer.ran && installer.exitCode == 0, installer.out.constData());
    QVERIFY2(installer.out.contains("Installation succeeded."), installer.out.constData());

    // The runtime was fetched into the scope the application went to, and nothing went to the
    // other one.
    const QString runtimeRef = Platform + QStringLiteral("//") + RuntimeVersion;
    const Result runtime = run(QStringLiteral("/usr/bin/flatpak"),
        { QStringLiteral("info"), option, QStringLiteral("--show-origin"), runtimeRef }, QString(),
        env);
    QVERIFY2(runtime.ran && runtime.exitCode == 0, (installer.out + runtime.out).constData());
    QCOMPARE(runtime.out.trimmed(), QByteArray("crateforge-test"));
    QVERIFY(!installedCommit(env, option).isEmpty());
    QVERIFY(installedCommit(env, other).isEmpty());
    const Result otherRuntime = run(QStringLiteral("/usr/bin/flatpak"),
        { QStringLiteral("info"), other, runtimeRef }, QString(), env);
    QVERIFY2(otherRuntime.ran && otherRuntime.exitCode != 0, otherRuntime.out.constData());
    checkAppRuns(env, option);

    // Installed in this scope, the same file says so and leaves it be.
    const Result again = run(sharedInstaller, { option }, tmp.path(), env);
    QVERIFY2(again.ran && again.exitCode == 0, again.out.constData());
    QVERIFY2(again.out.contains("Already installed."), again.out.constData());
}

void TestBuilderEndToEnd::sameInstallerTwice()
{
    // flatpak 1.14 alone refuses a bundle whose very build is installed ("already installed",
    // exit status 1); the installer finds that out first and ends well.
    QVERIFY2(buildSharedInstaller(), qPrintable(sharedLog));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QMap<QString, QString> env { { QStringLiteral("DISPLAY"), QString() } };
    const Result first = run(sharedInstaller, {}, tmp.path(), env);
    QVERIFY2(first.ran && first.exitCode == 0, first.out.constData());
    QVERIFY2(first.out.contains("Installation succeeded."), first.out.constData());
    const QByteArray commit = installedCommit(env, QStringLiteral("--system"));
    QVERIFY(!commit.isEmpty());

    const Result second = run(sharedInstaller, {}, tmp.path(), env);
    QVERIFY2(second.ran && second.exitCode == 0, second.out.constData());
    QVERIFY2(second.out.contains("Already installed.")
            && second.out.contains(AppId.toUtf8() + " is already installed"),
        second.out.constData());
    QVERIFY2(!second.out.contains("Starting flatpak"), second.out.constData());
    QCOMPARE(installedCommit(env, QStringLiteral("--system")), commit);
    checkAppRuns(env);
}

void TestBuilderEndToEnd::newerBuildReplacesOlder()
{
    QVERIFY2(buildSharedInstaller(), qPrintable(sharedLog));
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // The user's own home, so that the data left under ~/.var/app is this test's.
    const QString home = tmp.path() + QStringLiteral("/home");
    const QMap<QString, QString> env { { QStringLiteral("HOME"), home },
        { QStringLiteral("DISPLAY"), QString() } };
    const Result older = run(sharedInstaller, {}, tmp.path(), env);
    QVERIFY2(older.ran && older.exitCode == 0, older.out.constData());
    const QByteArray olderCommit = installedCommit(env, QStringLiteral("--system"));
    QVERIFY(!olderCommit.isEmpty());
    checkAppRuns(env);
    const QString kept = home + QStringLiteral("/.var/app/") + AppId + QStringLiteral("/data/kept");
    QVERIFY(QDir().mkpath(QFileInfo(kept).path()));
    QVERIFY(writeFile(kept, "the user's data\n"));

    QString log;
    const QString newer
        = buildInstaller(tmp.path() + QStringLiteral("/newer"), "hello from the newer build", &log);
    QVERIFY2(!newer.isEmpty(), qPrintable(log));
    const Result replaced = run(newer, {}, tmp.path(), env);
    QVERIFY2(replaced.ran && replaced.exitCode == 0, replaced.out.constData());
    QVERIFY2(replaced.out.contains("Installation succeeded."), replaced.out.constData());
    const QByteArray newerCommit = installedCommit(env, QStringLiteral("--system"));
    QVERIFY(!newerCommit.isEmpty());
    QVERIFY(newerCommit != olderCommit);
    checkAppRuns(env, QStringLiteral("--system"), "hello from the newer build");
    QCOMPARE(readFile(kept), QByteArray("the user's data\n"));
}

QTEST_GUILESS_MAIN(TestBuilderEndToEnd)
#include "tst_builder_e2e.moc"

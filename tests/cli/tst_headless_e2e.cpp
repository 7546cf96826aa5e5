// The headless build with the real flatpak-builder and flatpak against the local test runtime
// (scripts/make-test-runtime.sh), run as a CI job runs it: no display, standard input
// closed. A settings file as the wizard writes it drives the build of a small qmake project.
#include "buildsettings.h"
#include "headlessrun.h"
#include "settingsfile.h"
#include "testfiles.h"
#include "testgit.h"
#include "testprocess.h"
#include "testruntime.h"
#include "testsetup.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const int BuildTimeoutMs = 900000;

const char demoPro[] = R"(QT += core
TEMPLATE = app
TARGET = demo
SOURCES += main.cpp
)";
const char goodMain[] = "#include <cstdio>\nint main() { std::puts(\"demo\"); return 0; }\n";
const char brokenMain[] = "int main() { return undeclared_demo_symbol; }\n";

} // namespace

class TestHeadlessEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void buildsPackageWithoutDisplay_data();
    void buildsPackageWithoutDisplay();
    void compileErrorEndsWithItsStatus();
    void bundleIsTheBranchJustBuilt();

private:
    // Makes a git project in root/demo (with main.cpp as given) and a settings file for it in
    // root/kept, for the test runtime's branch; returns the file's path.
    QString makeProject(const QString &root, const char *main,
        const QString &runtimeVersion = TestRuntime::Version);

    QTemporaryDir tmp;
};

void TestHeadlessEndToEnd::initTestCase()
{
    QVERIFY(tmp.isValid());
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
}

QString TestHeadlessEndToEnd::makeProject(
    const QString &root, const char *main, const QString &runtimeVersion)
{
    const QString project = root + QStringLiteral("/demo");
    if (!QDir().mkpath(project) || !QDir().mkpath(root + QStringLiteral("/kept"))
        || !writeFile(project + QStringLiteral("/demo.pro"), demoPro)
        || !writeFile(project + QStringLiteral("/main.cpp"), main) || !gitInitAndCommitAll(project))
        return QString();

    BuildSettings settings;
    settings.projectFile = project + QStringLiteral("/demo.pro");
    settings.sourceDir = project;
    settings.buildPath = root + QStringLiteral("/kept");
    settings.packageFile = root + QStringLiteral("/kept/demo");
    settings.appId = QStringLiteral("org.crateforge.HeadlessDemo");
    settings.branch = QStringLiteral("master");
    settings.command = QStringLiteral("demo");
    settings.runtime = TestRuntime::Platform;
    settings.runtimeVersion = runtimeVersion;
    settings.sdk = TestRuntime::Sdk;
    settings.permissions = BuilderInstance::ShareIpc | BuilderInstance::FilesystemDocuments;
    settings.moduleName = QStringLiteral("demo");
    BuildSettings::Source git;
    git.type = BuilderInstance::GitSource;
    git.location = QStringLiteral("file://") + project;
    git.version = QStringLiteral("main");
    settings.sources << git;
    const QString file = root + QStringLiteral("/kept/") + SettingsFile::fileName();
    return SettingsFile::write(file, settings) == SettingsFile::Ok ? file : QString();
}

void TestHeadlessEndToEnd::buildsPackageWithoutDisplay_data()
{
    QTest::addColumn<QString>("runtimeVersion");
    QTest::addColumn<QString>("warning"); // the line before the stages
    QTest::newRow("supported runtime") << TestRuntime::Version << QString();
    // A runtime at end of life builds, with a warning that quotes its note.
    QTest::newRow("runtime at end of life")
        << TestRuntime::EndOfLifeVersion
        << QStringLiteral("crateforge: warning: the runtime %1//%2 is at end of life: Branch %2 "
                          "is no longer supported: use %1//%3 instead\n")
               .arg(TestRuntime::Platform, TestRuntime::EndOfLifeVersion, TestRuntime::Version);
}

void TestHeadlessEndToEnd::buildsPackageWithoutDisplay()
{
    QFETCH(QString, runtimeVersion);
    QFETCH(QString, warning);
    if (runtimeVersion == TestRuntime::EndOfLifeVersion) {
        const QString unavailable = TestRuntime::unavailableReason(TestRuntime::EndOfLifeVersion);
        if (!unavailable.isEmpty())
            CF_SKIP_SETUP(unavailable);
    }
    const QString root = tmp.filePath(QStringLiteral("good-") + runtimeVersion);
    const QString file = makeProject(root, goodMain, runtimeVersion);
    QVERIFY(!file.isEmpty());
    // The build path of the command line wins over the file's; it is made when missing. The
    // project lies beside the file's folder, which only --allow-outside lets it name.
    const QString buildPath = root + QStringLiteral("/ci output");

    const TestProcessResult run
        = runHeadless({ QStringLiteral("build"), file, QStringLiteral("--build-path"), buildPath,
                          QStringLiteral("--allow-outside") },
            BuildTimeoutMs);
    QVERIFY(run.ran);
    QVERIFY2(run.exitCode == 0, run.err.constData());
    const QString package = buildPath + QStringLiteral("/demo");
    QCOMPARE(run.out, package.toLocal8Bit() + '\n');
    QVERIFY(QFileInfo(package).size() > 0);
    // One line per stage and nothing else: the tools' output stays in the log.
    QCOMPARE(QString::fromLocal8Bit(run.err),
        warning
            + QStringLiteral("[1/4] Preparing sources\n[2/4] Building manifest file\n"
                             "[3/4] Building repository\n[4/4] Exporting bundle file\n"));
    QVERIFY(readFile(buildPath + QStringLiteral("/build_log.txt")).contains("Exporting"));
    // The compiler cache lies in the build path, where a rebuild finds it.
    QVERIFY(QFileInfo(buildPath + QStringLiteral("/.flatpak-builder/ccache")).isDir());
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/kept/demo")));
}

void TestHeadlessEndToEnd::compileErrorEndsWithItsStatus()
{
    const QString root = tmp.filePath(QStringLiteral("broken"));
    const QString file = makeProject(root, brokenMain);
    QVERIFY(!file.isEmpty());

    const TestProcessResult run
        = runHeadless({ QStringLiteral("build"), file, QStringLiteral("--verbose"),
                          QStringLiteral("--allow-outside") },
            BuildTimeoutMs);
    QVERIFY(run.ran);
    // flatpak-builder's failure (the builder's code 134) exits with 34: 134 is what a shell
    // reports for a program that aborted.
    QCOMPARE(run.exitCode, 34);
    QCOMPARE(run.out, QByteArray());
    const QString err = QString::fromLocal8Bit(run.err);
    QVERIFY2(err.contains(QLatin1String("[3/4] Building repository\n")), qPrintable(err));
    QVERIFY2(!err.contains(QLatin1String("[4/4]")), qPrintable(err));
    // --verbose: the compiler's own complaint reaches standard error.
    QVERIFY2(err.contains(QLatin1String("undeclared_demo_symbol")), qPrintable(err));
    QVERIFY2(err.trimmed().endsWith(
                 QLatin1String("flatpak-builder failed to build the repository (exit status 34)")),
        qPrintable(err.right(400)));
    QVERIFY(!QFileInfo::exists(root + QStringLiteral("/kept/demo")));
}

// flatpak build-bundle exports "master" unless told the branch: with "branch": "stable" and an
// older master left in the repository, the bundle carried that old build.
void TestHeadlessEndToEnd::bundleIsTheBranchJustBuilt()
{
    const QString root = tmp.filePath(QStringLiteral("branch"));
    const QString file = makeProject(root, goodMain);
    QVERIFY(!file.isEmpty());
    // The project lies beside the file's folder, which only --allow-outside lets it name.
    const QStringList build { QStringLiteral("build"), file, QStringLiteral("--allow-outside") };
    const TestProcessResult master = runHeadless(build, BuildTimeoutMs);
    QVERIFY2(master.ran && master.exitCode == 0, master.err.constData());

    // A newer program, built on the branch "stable" into the same repository.
    const QString project = root + QStringLiteral("/demo");
    QVERIFY(writeFile(project + QStringLiteral("/main.cpp"),
        "#include <cstdio>\nint main() { std::puts(\"stable\"); return 0; }\n"));
    QVERIFY(runGit(
        project, { QStringLiteral("commit"), QStringLiteral("-qam"), QStringLiteral("stable") }));
    BuildSettings settings;
    QCOMPARE(SettingsFile::read(file, settings), SettingsFile::Ok);
    settings.branch = QStringLiteral("stable");
    QCOMPARE(SettingsFile::write(file, settings), SettingsFile::Ok);
    const TestProcessResult stable = runHeadless(build, BuildTimeoutMs);
    QVERIFY2(stable.ran && stable.exitCode == 0, stable.err.constData());

    const QString heads
        = root + QStringLiteral("/kept/repo/refs/heads/app/org.crateforge.HeadlessDemo/x86_64/");
    const QByteArray masterCommit = readFile(heads + QStringLiteral("master")).trimmed();
    const QByteArray stableCommit = readFile(heads + QStringLiteral("stable")).trimmed();
    QCOMPARE(stableCommit.size(), 64);
    QCOMPARE(masterCommit.size(), 64);
    QVERIFY(stableCommit != masterCommit);

    // What the bundle carries, as flatpak itself reads it back into a repository of its own.
    const QString imported = root + QStringLiteral("/imported");
    const TestProcessResult init = runTestProcess(QStringLiteral("ostree"),
        { QStringLiteral("init"), QStringLiteral("--repo=") + imported,
            QStringLiteral("--mode=archive-z2") },
        root);
    QVERIFY2(init.exitCode == 0, init.err.constData());
    const TestProcessResult import = runTestProcess(QStringLiteral("flatpak"),
        { QStringLiteral("build-import-bundle"), imported, root + QStringLiteral("/kept/demo") },
        root);
    QVERIFY2(import.exitCode == 0, import.err.constData());
    const QString importedHeads
        = imported + QStringLiteral("/refs/heads/app/org.crateforge.HeadlessDemo/x86_64/");
    QCOMPARE(readFile(importedHeads + QStringLiteral("stable")).trimmed(), stableCommit);
    QVERIFY(!QFileInfo::exists(importedHeads + QStringLiteral("master")));
}

QTEST_GUILESS_MAIN(TestHeadlessEndToEnd)
#include "tst_headless_e2e.moc"

/*
 * Checks FlatpakLauncher's operations: building into a repository, exporting a bundle, running in
 * the build directory, installing, and updating the repository. A test points the launcher at fake
 * flatpak and flatpak-builder programs, starts an operation and compares the return value, the
 * codes raised through launcher_error, and the arguments and folder noted in the record file. An
 * operation that starts raises Running inside the call and Finished later from the event loop, so
 * a complete run counts as two status signals. A running operation blocks the next, so tests with
 * several wait for that count in between.
 */
#include "faketool.h"
#include "flatpaklauncher.h"
#include "launchertesthelpers.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using ErrorList = QList<int>;
using Settings = QMap<QString, QString>;

class TestFlatpakLauncher : public QObject {
    Q_OBJECT

private slots:
    void init();

    void buildRepoChecks_data();
    void buildRepoChecks();
    void exportBundleChecks_data();
    void exportBundleChecks();
    void buildRepoCommandLine();
    void exportBundleCommandLineAndDirectory_data();
    void exportBundleCommandLineAndDirectory();
    void signingCommandLines_data();
    void signingCommandLines();
    void failingToolEndsWithFinished_data();
    void failingToolEndsWithFinished();
    void startFailureReports129Once_data();
    void startFailureReports129Once();
    void operationWhileRunningIsRefused();
    void operationCommandLines_data();
    void operationCommandLines();

private:
    // Collects the launcher's error codes in the order they were raised.
    static ErrorList errors(const QSignalSpy &spy);

    QScopedPointer<QTemporaryDir> tmp;
    // Shared by the fakes of a test: a run adds an entry, and a missing file shows that no tool
    // given this path has run.
    QString record;
};

void TestFlatpakLauncher::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    record = tmp->filePath("record");
}

// Turns the recorded signals into plain ints, in order, so a whole sequence can be compared with
// the ErrorList of a row. The enum value has to be taken out of the QVariant by its own type
// first.
ErrorList TestFlatpakLauncher::errors(const QSignalSpy &spy)
{
    ErrorList list;
    for (const QList<QVariant> &args : spy)
        list << int(args.at(0).value<FlatpakLauncher::launcher_error_code>());
    return list;
}

// The rows fix the order of the checks: the program comes first, then the repository, ahead of the
// build directory and the manifest. The first check that fails ends the call: with all three
// values empty, only RepoDirEmpty is raised.
void TestFlatpakLauncher::buildRepoChecks_data()
{
    QTest::addColumn<bool>("toolExists");
    QTest::addColumn<QString>("repoDir");
    QTest::addColumn<QString>("buildDir");
    QTest::addColumn<QString>("manifest");
    QTest::addColumn<bool>("result");
    QTest::addColumn<ErrorList>("errors");

    QTest::newRow("all given") << true << "repo"
                               << "build"
                               << "manifest.json" << true << ErrorList {};
    QTest::newRow("tool missing, checked first")
        << false << ""
        << ""
        << "" << false << ErrorList { FlatpakLauncher::ProgramNotFound };
    QTest::newRow("tool missing, rest given")
        << false << "repo"
        << "build"
        << "manifest.json" << false << ErrorList { FlatpakLauncher::ProgramNotFound };
    QTest::newRow("only tool given") << true << ""
                                     << ""
                                     << "" << false << ErrorList { FlatpakLauncher::RepoDirEmpty };
    QTest::newRow("repo empty") << true << ""
                                << "build"
                                << "manifest.json" << false
                                << ErrorList { FlatpakLauncher::RepoDirEmpty };
    QTest::newRow("build dir empty")
        << true << "repo"
        << ""
        << "manifest.json" << false << ErrorList { FlatpakLauncher::BuildDirEmpty };
    // An empty manifest is refused by the return value alone; no error code is raised for it.
    QTest::newRow("manifest empty, silent") << true << "repo"
                                            << "build"
                                            << "" << false << ErrorList {};
}

// A refused call must leave no trace: no status signal, no started tool, and the arguments set
// before it still in place. An accepted one must run the tool exactly once.
void TestFlatpakLauncher::buildRepoChecks()
{
    QFETCH(bool, toolExists);
    QFETCH(QString, repoDir);
    QFETCH(QString, buildDir);
    QFETCH(QString, manifest);
    QFETCH(bool, result);
    QFETCH(ErrorList, errors);

    FlatpakLauncher launcher;
    launcher.setBuilderToolPath(toolExists
            ? FakeTool::install(tmp->path(), "flatpak-builder", { { "record", record } })
            : tmp->filePath("missing"));
    launcher.setRepoDir(repoDir);
    launcher.setWorkingDir(tmp->path());
    const QStringList before { "earlier", "arguments" };
    launcher.setArguments(before);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)));

    QCOMPARE(launcher.buildRepo(manifest, buildDir), result);
    // this-> is needed because QFETCH has made a local variable named errors, which hides the
    // member function.
    QCOMPARE(this->errors(error), errors);
    if (result) {
        // Two signals: Running, raised inside buildRepo(), and Finished.
        QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, ChildTimeoutMs);
        QCOMPARE(FakeTool::runs(record).size(), 1);
    } else {
        deliverPostedEvents();
        QCOMPARE(status.count(), 0);
        QCOMPARE(launcher.arguments(), before);
        QVERIFY(!QFile::exists(record));
    }
    // Compared a second time because the event loop has run since, and a late error would show
    // only now.
    QCOMPARE(this->errors(error), errors);
}

// The program is checked before the other values. The bundle name comes before the app ID: with
// both empty the call is silent, while an empty app ID alone raises AppIdEmpty. A bad branch is
// refused without an error code.
void TestFlatpakLauncher::exportBundleChecks_data()
{
    QTest::addColumn<bool>("toolExists");
    QTest::addColumn<QString>("repoDir");
    QTest::addColumn<QString>("bundle");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<bool>("result");
    QTest::addColumn<ErrorList>("errors");

    QTest::newRow("all given") << true << "repo"
                               << "demo.flatpak"
                               << "com.example.demo"
                               << "stable" << true << ErrorList {};
    // Refused before flatpak could read it as an option or a second name.
    QTest::newRow("branch that looks like an option") << true << "repo"
                                                      << "demo.flatpak"
                                                      << "com.example.demo"
                                                      << "--gpg-sign=x" << false << ErrorList {};
    // Flatpak refs use slashes to separate ID, architecture and branch, so a branch containing one
    // would read as several parts.
    QTest::newRow("branch with a slash") << true << "repo"
                                         << "demo.flatpak"
                                         << "com.example.demo"
                                         << "a/b" << false << ErrorList {};
    // A pattern's "$" also matches before a last line break: the whole name is checked.
    QTest::newRow("branch with a trailing line break") << true << "repo"
                                                       << "demo.flatpak"
                                                       << "com.example.demo"
                                                       << "stable\n"
                                                       << false << ErrorList {};
    QTest::newRow("tool missing, checked first")
        << false << ""
        << ""
        << "" << QString() << false << ErrorList { FlatpakLauncher::ProgramNotFound };
    QTest::newRow("repo empty") << true << ""
                                << "demo.flatpak"
                                << "com.example.demo" << QString() << false
                                << ErrorList { FlatpakLauncher::RepoDirEmpty };
    QTest::newRow("bundle and app ID empty, silent") << true << "repo"
                                                     << ""
                                                     << "" << QString() << false << ErrorList {};
    QTest::newRow("bundle empty, silent")
        << true << "repo"
        << ""
        << "com.example.demo" << QString() << false << ErrorList {};
    QTest::newRow("app ID empty") << true << "repo"
                                  << "demo.flatpak"
                                  << "" << QString() << false
                                  << ErrorList { FlatpakLauncher::AppIdEmpty };
}

// Only the flatpak path is set here, so the export must not ask for flatpak-builder. No working
// directory is set either.
void TestFlatpakLauncher::exportBundleChecks()
{
    QFETCH(bool, toolExists);
    QFETCH(QString, repoDir);
    QFETCH(QString, bundle);
    QFETCH(QString, appId);
    QFETCH(QString, branch);
    QFETCH(bool, result);
    QFETCH(ErrorList, errors);

    FlatpakLauncher launcher;
    launcher.setFlatpakPath(toolExists
            ? FakeTool::install(tmp->path(), "flatpak", { { "record", record } })
            : tmp->filePath("missing"));
    launcher.setRepoDir(repoDir);
    launcher.setAppID(appId);
    launcher.setBranch(branch);
    const QStringList before { "earlier" };
    launcher.setArguments(before);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)));

    QCOMPARE(launcher.exportBundle(bundle), result);
    QCOMPARE(this->errors(error), errors);
    if (result) {
        QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, ChildTimeoutMs);
    } else {
        deliverPostedEvents();
        QCOMPARE(status.count(), 0);
        QCOMPARE(launcher.arguments(), before);
        QVERIFY(!QFile::exists(record));
    }
    QCOMPARE(this->errors(error), errors);
}

// Follows one build through both signals and compares the command line twice: arguments() shows
// what the launcher stored, the record shows what the tool received.
void TestFlatpakLauncher::buildRepoCommandLine()
{
    const QString work = tmp->filePath("build path");
    QVERIFY(QDir().mkpath(work));
    FlatpakLauncher launcher;
    launcher.setBuilderToolPath(
        FakeTool::install(tmp->path(), "flatpak-builder", { { "record", record } }));
    launcher.setRepoDir(work + "/repo");
    launcher.setWorkingDir(work);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    QVERIFY(launcher.buildRepo(work + "/manifest.json", work + "/build"));
    // No event loop has run yet, so Running comes from inside the call.
    QCOMPARE(status.count(), 1);
    QCOMPARE(
        status.at(0).at(0).value<CommandLauncher::launcher_status>(), CommandLauncher::Running);
    // The build directory stands before the manifest, the reverse of buildRepo()'s parameters. The
    // repository path is a separate argument after --repo, not joined to it.
    const QStringList expected { "--force-clean", "--ccache", "--repo", work + "/repo",
        work + "/build", work + "/manifest.json" };
    QCOMPARE(launcher.arguments(), expected);

    // Running is already counted, so this waits for Finished.
    QVERIFY(status.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(status.count(), 2);
    QCOMPARE(
        status.at(1).at(0).value<CommandLauncher::launcher_status>(), CommandLauncher::Finished);
    QVERIFY(launcher.succeeded());
    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).args, expected);
    QCOMPARE(runs.at(0).cwd, work);
}

// After the options the order is fixed: repository, bundle, app ID and, if set, the branch. A
// setting left out adds no argument at all, so the first row has four arguments and the one with
// everything set has seven.
void TestFlatpakLauncher::exportBundleCommandLineAndDirectory_data()
{
    QTest::addColumn<QString>("runtimeRepo");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("repoUrl");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("no runtime repository")
        << QString() << QString() << QString()
        << QStringList { "build-bundle", "repo", "demo bundle", "com.example.demo" };
    QTest::newRow("flathub")
        << "https://dl.flathub.org/repo/flathub.flatpakrepo" << QString() << QString()
        << QStringList { "build-bundle",
               "--runtime-repo=https://dl.flathub.org/repo/flathub.flatpakrepo", "repo",
               "demo bundle", "com.example.demo" };
    // Blanks and a leading "-" stay inside the one option argument.
    QTest::newRow("file URL with a blank")
        << "file:///srv/my repos/test.flatpakrepo" << QString() << QString()
        << QStringList { "build-bundle", "--runtime-repo=file:///srv/my repos/test.flatpakrepo",
               "repo", "demo bundle", "com.example.demo" };
    QTest::newRow("text that looks like an option")
        << "--user" << QString() << QString()
        << QStringList { "build-bundle", "--runtime-repo=--user", "repo", "demo bundle",
               "com.example.demo" };
    // The branch the repository build made; without it build-bundle exports "master".
    QTest::newRow("branch") << QString() << "stable" << QString()
                            << QStringList { "build-bundle", "repo", "demo bundle",
                                   "com.example.demo", "stable" };
    QTest::newRow("branch and runtime repository")
        << "https://e.org/r.flatpakrepo"
        << "5.15-23.08_beta" << QString()
        << QStringList { "build-bundle", "--runtime-repo=https://e.org/r.flatpakrepo", "repo",
               "demo bundle", "com.example.demo", "5.15-23.08_beta" };
    // The web folder updates come from: the installed bundle's origin remote points there.
    QTest::newRow("web folder") << "https://e.org/r.flatpakrepo"
                                << "stable"
                                << "https://e.org/apps/demo"
                                << QStringList { "build-bundle",
                                       "--runtime-repo=https://e.org/r.flatpakrepo",
                                       "--repo-url=https://e.org/apps/demo", "repo", "demo bundle",
                                       "com.example.demo", "stable" };
    // Joined to its option by "=", the value cannot be taken for an option of its own.
    QTest::newRow("web folder that looks like an option")
        << QString() << QString() << "--gpg-sign=x"
        << QStringList { "build-bundle", "--repo-url=--gpg-sign=x", "repo", "demo bundle",
               "com.example.demo" };
}

void TestFlatpakLauncher::exportBundleCommandLineAndDirectory()
{
    // The export runs where the last repository build ran; its own working directory
    // setting is not applied.
    QFETCH(QString, runtimeRepo);
    QFETCH(QString, branch);
    QFETCH(QString, repoUrl);
    QFETCH(QStringList, expected);

    const QString work = tmp->filePath("build path");
    QVERIFY(QDir().mkpath(work));
    FlatpakLauncher launcher;
    // Both fakes write to the same record, so run 0 is the build and run 1 the export.
    launcher.setBuilderToolPath(
        FakeTool::install(tmp->path(), "flatpak-builder", { { "record", record } }));
    launcher.setFlatpakPath(FakeTool::install(tmp->path(), "flatpak", { { "record", record } }));
    launcher.setRepoDir("repo");
    launcher.setAppID("com.example.demo");
    launcher.setRuntimeRepo(runtimeRepo);
    launcher.setBranch(branch);
    launcher.setRepoUrl(repoUrl);
    launcher.setWorkingDir(work);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.buildRepo("manifest.json", "build"));
    // The export is refused while the build runs, so wait for the build's Running and Finished
    // first.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, ChildTimeoutMs);
    // The repository build takes no runtime repository and no web folder.
    QVERIFY(!FakeTool::runs(record).at(0).args.join(' ').contains("runtime-repo"));
    QVERIFY(!FakeTool::runs(record).at(0).args.join(' ').contains("repo-url"));

    // Changed only after the build: the export must still run in work, the folder of the build, as
    // the last check shows.
    launcher.setWorkingDir(tmp->path());
    QVERIFY(launcher.exportBundle("demo bundle"));
    QCOMPARE(launcher.arguments(), expected);
    // The spy keeps counting over both runs: entries 0 and 1 belong to the build, 2 and 3 to the
    // export.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 4, ChildTimeoutMs);
    QCOMPARE(
        status.at(2).at(0).value<CommandLauncher::launcher_status>(), CommandLauncher::Running);
    QCOMPARE(
        status.at(3).at(0).value<CommandLauncher::launcher_status>(), CommandLauncher::Finished);

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(1).args, expected);
    QCOMPARE(runs.at(1).cwd, work);
}

// The signing key goes to the build and the repository update as --gpg-sign, the key file to the
// bundle export as --gpg-keys. On the command lines the two are independent: a key without a key
// file adds nothing to the export.
void TestFlatpakLauncher::signingCommandLines_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("homeDir");
    QTest::addColumn<QString>("keysFile");
    // flatpak-builder's options before --repo, and build-update-repo's before the repository;
    // empty with refused: buildRepo() and updateRepo() start nothing.
    QTest::addColumn<QStringList>("signOptions");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QStringList>("bundleOptions"); // build-bundle's before the repository

    // Forty hexadecimal digits. The long and short ID rows below use its last sixteen and last
    // eight.
    const QString fpr = QStringLiteral("495F1FEC9B3DE3AE7F9850B5167BADB0863BE41D");
    QTest::newRow("unsigned") << QString() << QString() << QString() << QStringList() << false
                              << QStringList();
    QTest::newRow("fingerprint") << fpr << QString() << "/b/signing-key.gpg"
                                 << QStringList { "--gpg-sign=" + fpr } << false
                                 << QStringList { "--gpg-keys=/b/signing-key.gpg" };
    // Sixteen digits are accepted as well, in lower case, and passed on as written. The blank in
    // the folder stays inside one argument.
    QTest::newRow("long ID, keyring of its own")
        << "167badb0863be41d"
        << "/home/u/keys dir" << QString()
        << QStringList { "--gpg-sign=167badb0863be41d", "--gpg-homedir=/home/u/keys dir" } << false
        << QStringList();
    // A key folder alone asks for no signature, so the build and update lines stay as in the
    // unsigned row.
    QTest::newRow("keyring without a key: no option")
        << QString() << "/home/u/keys" << QString() << QStringList() << false << QStringList();
    QTest::newRow("key file with a blank and a dash")
        << fpr << QString() << "/b/-x y.gpg" << QStringList { "--gpg-sign=" + fpr } << false
        << QStringList { "--gpg-keys=/b/-x y.gpg" };
    // Whatever reaches the launcher, only a key's form reaches flatpak-builder.
    QTest::newRow("option for a key")
        << "--gpg-homedir=/tmp" << QString() << QString() << QStringList() << true << QStringList();
    QTest::newRow("user ID for a key")
        << "t@example.org" << QString() << QString() << QStringList() << true << QStringList();
    // Eight digits are refused, although they are the end of the accepted fingerprint: short IDs
    // can belong to more than one key.
    QTest::newRow("short ID") << "863BE41D" << QString() << QString() << QStringList() << true
                              << QStringList();
    // A single character beyond the forty digits is enough to refuse the key.
    QTest::newRow("fingerprint and a line feed")
        << fpr + "\n"
        << QString() << QString() << QStringList() << true << QStringList();
}

// Runs build, export and update on one launcher with the same signing settings, so the rows also
// show that each command takes its own options and none from the others. A refused key is tried
// with the build and the update, and neither may start a tool or change the status.
void TestFlatpakLauncher::signingCommandLines()
{
    QFETCH(QString, key);
    QFETCH(QString, homeDir);
    QFETCH(QString, keysFile);
    QFETCH(QStringList, signOptions);
    QFETCH(bool, refused);
    QFETCH(QStringList, bundleOptions);

    const QString work = tmp->filePath("build path");
    QVERIFY(QDir().mkpath(work));
    FlatpakLauncher launcher;
    launcher.setBuilderToolPath(
        FakeTool::install(tmp->path(), "flatpak-builder", { { "record", record } }));
    launcher.setFlatpakPath(FakeTool::install(tmp->path(), "flatpak", { { "record", record } }));
    launcher.setRepoDir("repo");
    launcher.setAppID("com.example.demo");
    launcher.setWorkingDir(work);
    launcher.setGpgKey(key);
    launcher.setGpgHomeDir(homeDir);
    launcher.setGpgKeysFile(keysFile);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    if (refused) {
        QVERIFY(!launcher.buildRepo("manifest.json", "build"));
        QVERIFY(!launcher.updateRepo());
        deliverPostedEvents();
        QCOMPARE(status.count(), 0);
        QVERIFY(!QFile::exists(record));
        return;
    }
    QVERIFY(launcher.buildRepo("manifest.json", "build"));
    // The outer parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(launcher.arguments(),
        (QStringList { "--force-clean", "--ccache" } + signOptions
            + QStringList { "--repo", "repo", "build", "manifest.json" }));
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, ChildTimeoutMs);
    QVERIFY(launcher.exportBundle("demo bundle"));
    QCOMPARE(launcher.arguments(),
        (QStringList { "build-bundle" } + bundleOptions
            + QStringList { "repo", "demo bundle", "com.example.demo" }));
    // Counts add up over the launcher's life: 2 after the build, 4 after the export, 6 after the
    // update. The wait also frees the launcher for the next operation.
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 4, ChildTimeoutMs);
    // The web folder's summary is signed as the commit is.
    QVERIFY(launcher.updateRepo());
    // The build passes "repo" as given, while updateRepo() is expected to turn it into an absolute
    // path, resolved against the current folder of the test process.
    QCOMPARE(launcher.arguments(),
        (QStringList { "build-update-repo", "--generate-static-deltas" } + signOptions
            + QStringList { QFileInfo("repo").absoluteFilePath() }));
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 6, ChildTimeoutMs);
}

void TestFlatpakLauncher::failingToolEndsWithFinished_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<QProcess::ExitStatus>("exitStatus");
    QTest::addColumn<int>("exitCode");

    QTest::newRow("exit 1") << Settings { { "exit", "1" }, { "stderr", "error: bad manifest\\n" } }
                            << QProcess::NormalExit << 1;
    // The -1 is not compared, since an exit code means something only after a normal exit.
    QTest::newRow("crash") << Settings { { "signal", "11" } } << QProcess::CrashExit << -1;
}

// A tool that starts and then fails is not a launcher error: the run still ends with Finished,
// launcher_error stays silent, and the caller has to ask succeeded(), exitStatus() or exitCode().
void TestFlatpakLauncher::failingToolEndsWithFinished()
{
    QFETCH(Settings, settings);
    QFETCH(QProcess::ExitStatus, exitStatus);
    QFETCH(int, exitCode);

    FlatpakLauncher launcher;
    launcher.setBuilderToolPath(FakeTool::install(tmp->path(), "flatpak-builder", settings));
    launcher.setRepoDir("repo");
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)));

    QVERIFY(launcher.buildRepo("manifest.json", "build"));
    // Running came during buildRepo(), before this wait began, so the signal awaited is Finished
    // and the count reaches 2.
    QVERIFY(status.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(status.count(), 2);
    QCOMPARE(error.count(), 0);
    QCOMPARE(launcher.exitStatus(), exitStatus);
    if (exitStatus == QProcess::NormalExit)
        QCOMPARE(launcher.exitCode(), exitCode);
    QVERIFY(!launcher.succeeded());
}

void TestFlatpakLauncher::startFailureReports129Once_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("not executable") << "plain";
    QTest::newRow("directory") << "directory";
    QTest::newRow("missing working dir") << "workdir";
}

// When the program cannot be started, buildRepo() still returns true and raises Running. The
// failure follows once from the event loop as ProgramNotFound, and Finished does not come, so a
// caller waiting for the end has to listen for launcher_error too.
void TestFlatpakLauncher::startFailureReports129Once()
{
    QFETCH(QString, cause);

    FlatpakLauncher launcher;
    // Starts from a working tool; the row then spoils one thing, the program or the folder.
    QString tool = FakeTool::install(tmp->path(), "flatpak-builder");
    if (cause == QLatin1String("plain"))
        tool = writePlainFile(tmp->filePath("plain"));
    else if (cause == QLatin1String("directory"))
        tool = tmp->path();
    launcher.setBuilderToolPath(tool);
    launcher.setRepoDir("repo");
    launcher.setWorkingDir(cause == QLatin1String("workdir") ? tmp->filePath("gone") : tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)));

    QVERIFY(launcher.buildRepo("manifest.json", "build"));
    QCOMPARE(status.count(), 1); // Running, raised right after the start request
    QCOMPARE(error.count(), 0); // the failure arrives after the call has returned

    QVERIFY(error.wait(ChildTimeoutMs));
    deliverPostedEvents();
    // The code is ProgramNotFound for the missing working directory as well, where the program
    // itself is fine.
    QCOMPARE(errors(error), ErrorList { FlatpakLauncher::ProgramNotFound });
    QCOMPARE(status.count(), 1); // no Finished
    QVERIFY(!launcher.succeeded());
}

// The operations of one launcher exclude each other: an export is refused while a build is
// running, although it needs another program.
void TestFlatpakLauncher::operationWhileRunningIsRefused()
{
    FlatpakLauncher launcher;
    launcher.setBuilderToolPath(
        FakeTool::install(tmp->path(), "flatpak-builder", { { "sleep-ms", "600000" } }));
    launcher.setFlatpakPath(FakeTool::install(tmp->path(), "flatpak", { { "record", record } }));
    launcher.setRepoDir("repo");
    launcher.setAppID("com.example.demo");
    launcher.setWorkingDir(tmp->path());
    // Started before the spies exist, so the Running of this build is not counted and the status
    // count of 0 speaks for the refused calls alone.
    QVERIFY(launcher.buildRepo("manifest.json", "build"));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)));

    QVERIFY(!launcher.exportBundle("demo.flatpak"));
    QVERIFY(!launcher.buildRepo("manifest.json", "build"));
    QCOMPARE(
        errors(error), (ErrorList { FlatpakLauncher::ProgramBusy, FlatpakLauncher::ProgramBusy }));
    QCOMPARE(status.count(), 0);
    // Only the flatpak fake has a record file, so its absence shows that the export started
    // nothing.
    QVERIFY(!QFile::exists(record));
}

using OperationStart = std::function<bool(FlatpakLauncher &, const QString &work)>;
// Makes the function type usable as a table column. A row stores the call itself, so one test body
// serves three methods with different parameters.
Q_DECLARE_METATYPE(OperationStart)

void TestFlatpakLauncher::operationCommandLines_data()
{
    // The value "other" matches neither program, so the test leaves both paths pointing at a
    // missing file.
    QTest::addColumn<QString>("tool"); // the program the operation starts
    QTest::addColumn<OperationStart>("start");
    QTest::addColumn<bool>("result");
    QTest::addColumn<ErrorList>("errors");
    QTest::addColumn<QStringList>("expected"); // arguments after the work folder's path
    QTest::addColumn<bool>("inWorkFolder"); // run where flatpak-builder keeps its state

    // What follows the manifest is the program's own, options and all.
    QTest::newRow("run in the build directory")
        << "flatpak-builder" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               // runInBuild() takes the manifest before the build directory, and the command line
               // has them the other way round. "--help" follows the command and therefore stays an
               // argument of demo.
               return l.runInBuild(
                   work + "/manifest.json", work + "/build", { "demo", "--help", "a b" });
           })
        << true << ErrorList {}
        << QStringList { "--run", "/build", "/manifest.json", "demo", "--help", "a b" } << true;
    QTest::newRow("run without a build directory")
        << "flatpak-builder" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               return l.runInBuild(work + "/manifest.json", QString(), { "demo" });
           })
        << false << ErrorList { FlatpakLauncher::BuildDirEmpty } << QStringList() << true;
    // The list has one element, but an empty program name counts as no command. The refusal is
    // silent.
    QTest::newRow("run without a command")
        << "flatpak-builder" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               return l.runInBuild(work + "/manifest.json", work + "/build", { QString() });
           })
        << false << ErrorList {} << QStringList() << true;
    QTest::newRow("run, flatpak-builder missing")
        << "other" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               return l.runInBuild(work + "/manifest.json", work + "/build", { "demo" });
           })
        << false << ErrorList { FlatpakLauncher::ProgramNotFound } << QStringList() << true;
    // A relative name that looks like an option reaches flatpak as a path.
    QTest::newRow("install for the user")
        << "flatpak" << OperationStart([](FlatpakLauncher &l, const QString &) {
               // The expected argument begins with "/", which the test completes with the current
               // folder: the launcher has to make the name absolute, and then it no longer starts
               // with a dash.
               return l.installBundle("--system.flatpak", true);
           })
        << true << ErrorList {}
        << QStringList { "install", "--user", "-y", "--noninteractive", "--bundle",
               "/--system.flatpak" }
        << false;
    QTest::newRow("install for all users")
        << "flatpak" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               return l.installBundle(work + "/demo.flatpak", false);
           })
        << true << ErrorList {}
        << QStringList { "install", "--system", "-y", "--noninteractive", "--bundle",
               "/demo.flatpak" }
        << false;
    QTest::newRow("install, flatpak missing")
        << "other" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               return l.installBundle(work + "/demo.flatpak", true);
           })
        << false << ErrorList { FlatpakLauncher::ProgramNotFound } << QStringList() << false;
    // The web folder's summary and deltas; a relative folder named like an option reaches
    // flatpak as a path.
    QTest::newRow("update the repository")
        << "flatpak" << OperationStart([](FlatpakLauncher &l, const QString &) {
               // The repository is set inside the function, because the shared test body sets
               // none; the row without a repository relies on that.
               l.setRepoDir("--gpg-sign=x");
               return l.updateRepo();
           })
        << true << ErrorList {}
        << QStringList { "build-update-repo", "--generate-static-deltas", "/--gpg-sign=x" }
        << false;
    QTest::newRow("update without a repository")
        << "flatpak"
        << OperationStart([](FlatpakLauncher &l, const QString &) { return l.updateRepo(); })
        << false << ErrorList { FlatpakLauncher::RepoDirEmpty } << QStringList() << false;
    QTest::newRow("update, flatpak missing")
        << "other" << OperationStart([](FlatpakLauncher &l, const QString &work) {
               // Set so that the missing program is the only thing wrong.
               l.setRepoDir(work + "/repo");
               return l.updateRepo();
           })
        << false << ErrorList { FlatpakLauncher::ProgramNotFound } << QStringList() << false;
}

void TestFlatpakLauncher::operationCommandLines()
{
    QFETCH(QString, tool);
    QFETCH(OperationStart, start);
    QFETCH(bool, result);
    QFETCH(ErrorList, errors);
    QFETCH(QStringList, expected);
    QFETCH(bool, inWorkFolder);

    const QString work = tmp->filePath("build path");
    QVERIFY(QDir().mkpath(work));
    // The current folder belongs to the whole process, so the change outlasts this test.
    QVERIFY(QDir::setCurrent(work)); // where a relative package name lies
    FlatpakLauncher launcher;
    const QString fake = FakeTool::install(tmp->path(), tool, { { "record", record } });
    // At most one of the two paths leads to the fake; an operation that picked the wrong program
    // would be refused.
    launcher.setBuilderToolPath(tool == "flatpak-builder" ? fake : tmp->filePath("missing"));
    launcher.setFlatpakPath(tool == "flatpak" ? fake : tmp->filePath("missing"));
    launcher.setWorkingDir(work);
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(launcher_error(FlatpakLauncher::launcher_error_code)));

    QCOMPARE(start(launcher, work), result);
    QCOMPARE(this->errors(error), errors);
    if (!result) {
        deliverPostedEvents();
        QCOMPARE(status.count(), 0);
        QVERIFY(!QFile::exists(record));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(status.count(), 2, ChildTimeoutMs);
    QVERIFY(launcher.succeeded());
    // The rows cannot know the temporary folder, so an expected argument starting with "/" stands
    // for a path below work: "/build" becomes work + "/build", while "--run" stays as it is.
    QStringList withPaths;
    for (const QString &arg : expected)
        withPaths << (arg.startsWith('/') ? work + arg : arg);
    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).args, withPaths);
    // Compared only for the flatpak-builder run; the install and update rows leave the folder open
    // and expect absolute paths instead.
    if (inWorkFolder)
        QCOMPARE(runs.at(0).cwd, work);
}

// Starts a QCoreApplication, which needs no display; its event loop is what the waits turn.
QTEST_GUILESS_MAIN(TestFlatpakLauncher)
#include "tst_flatpaklauncher.moc"

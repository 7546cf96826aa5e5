/*
 * Runs CommandLauncher on small programs made for the test and checks its return values, signals,
 * collected output and stored settings. init() provides a fresh temporary folder; a test puts a
 * program there, points the launcher at it and creates its signal spies before launch(), since a
 * spy knows nothing of earlier signals. After launch(false) the outcome arrives through the event
 * loop, which the spies' wait() keeps turning; after launch(true) it is read straight away.
 * Functions ending in _data() fill the table for the test of the same name.
 */
#include "commandlauncher.h"
#include "faketool.h"
#include "launchertesthelpers.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Settings = QMap<QString, QString>;
// Points a row's launcher at its program, made in the folder dir; false when that failed.
using PointAt = std::function<bool(CommandLauncher &launcher, const QString &dir)>;
// Lets a QVariant carry the function, which a table column needs. Settings gets by without, as Qt
// covers a QMap of known types.
Q_DECLARE_METATYPE(PointAt)

class TestCommandLauncher : public QObject {
    Q_OBJECT

private slots:
    void init();

    void setProgramPath_data();
    void setProgramPath();
    void runEndsWithOneFinished_data();
    void runEndsWithOneFinished();
    void launchWaitReturnsAfterFinished();
    void readOutputPutsStdoutFirstAndDrains();
    void readOutputTakesLargeOutputWhole();
    void outputOfEarlierRunSurvivesNewStart();
    void programAndWorkingDirWithSpaces();
    void startFailureIsReportedOnceFromEventLoop_data();
    void startFailureIsReportedOnceFromEventLoop();
    void waitedStartFailureIsReportedByResult();
    void launchWhileRunningIsRefused();
    void destroyingKillsRunningChild();

private:
    QScopedPointer<QTemporaryDir> tmp;
};

// Qt Test calls this before each test function and again before each row of its table, so a tool
// left by one row cannot affect the next. reset() deletes the previous QTemporaryDir, which
// removes its folder.
void TestCommandLauncher::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
}

void TestCommandLauncher::setProgramPath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("empty") << QString() << false;
    QTest::newRow("missing file") << QStringLiteral("missing") << false;
    QTest::newRow("existing file") << QStringLiteral("tool") << true;
    QTest::newRow("existing directory") << QStringLiteral("") << true;
}

// The launcher gets a valid path first, so a refused path can be told from a cleared one. For
// "missing", full names a file that was not created: setProgramPath() gives false and
// programPath() must still be previous.
void TestCommandLauncher::setProgramPath()
{
    QFETCH(QString, path);
    QFETCH(bool, accepted);
    const QString previous = FakeTool::install(tmp->path(), QStringLiteral("previous"));
    const QString full = path.isNull() ? QString() : tmp->filePath(path);
    if (path == QLatin1String("tool"))
        FakeTool::install(tmp->path(), path);

    CommandLauncher launcher;
    QVERIFY(launcher.setProgramPath(previous));
    QCOMPARE(launcher.setProgramPath(full), accepted);
    QCOMPARE(launcher.programPath(), accepted ? full : previous);
}

void TestCommandLauncher::runEndsWithOneFinished_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QProcess::ExitStatus>("exitStatus");
    QTest::addColumn<bool>("succeeded");

    QTest::newRow("exit 0") << Settings { { "exit", "0" } } << 0 << QProcess::NormalExit << true;
    QTest::newRow("exit 1") << Settings { { "exit", "1" } } << 1 << QProcess::NormalExit << false;
    QTest::newRow("exit 42") << Settings { { "exit", "42" } } << 42 << QProcess::NormalExit
                             << false;
    // The 9 in the exit code column is not compared: QProcess gives the code a meaning only after
    // a normal exit.
    QTest::newRow("killed") << Settings { { "signal", "9" } } << 9 << QProcess::CrashExit << false;
}

void TestCommandLauncher::runEndsWithOneFinished()
{
    QFETCH(Settings, settings);
    QFETCH(int, exitCode);
    QFETCH(QProcess::ExitStatus, exitStatus);
    QFETCH(bool, succeeded);

    CommandLauncher launcher;
    QVERIFY(launcher.setProgramPath(FakeTool::install(tmp->path(), "tool", settings)));
    // SIGNAL() is matched as text at run time, so the argument type has to be spelled as in the
    // signal's declaration. A mismatch compiles, and the spy then records nothing.
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy startFailed(&launcher, SIGNAL(launcher_start_failed()));

    QVERIFY(launcher.launch(false));
    QVERIFY(status.wait(ChildTimeoutMs));
    // wait() returns at the first signal. Turning the loop further lets a second Finished or a
    // stray start failure be counted.
    deliverPostedEvents();

    QCOMPARE(status.count(), 1);
    QCOMPARE(
        status.at(0).at(0).value<CommandLauncher::launcher_status>(), CommandLauncher::Finished);
    QCOMPARE(startFailed.count(), 0);
    QCOMPARE(launcher.exitStatus(), exitStatus);
    if (exitStatus == QProcess::NormalExit)
        QCOMPARE(launcher.exitCode(), exitCode);
    QCOMPARE(launcher.succeeded(), succeeded);
}

// No event loop runs in the test between launch(true) and the count, so the one signal must have
// been raised inside the call. Exit code 3 separates two results: launch() is true because the
// program ran, succeeded() is false because of the code.
void TestCommandLauncher::launchWaitReturnsAfterFinished()
{
    CommandLauncher launcher;
    QVERIFY(launcher.setProgramPath(FakeTool::install(tmp->path(), "tool", { { "exit", "3" } })));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    QVERIFY(launcher.launch(true));
    QCOMPARE(status.count(), 1);
    QCOMPARE(launcher.exitCode(), 3);
    QVERIFY(!launcher.succeeded());
}

void TestCommandLauncher::readOutputPutsStdoutFirstAndDrains()
{
    CommandLauncher launcher;
    QVERIFY(launcher.setProgramPath(FakeTool::install(
        tmp->path(), "tool", { { "stderr", "a" }, { "stdout", "b" }, { "stderr-first", "1" } })));
    QVERIFY(launcher.launch(true));

    // The tool is set to write "a" to stderr before "b" to stdout, and "ba" is still expected: the
    // order goes by channel, not by time.
    QCOMPARE(launcher.readOutput(), QByteArray("ba"));
    QCOMPARE(launcher.readOutput(), QByteArray());
}

void TestCommandLauncher::readOutputTakesLargeOutputWhole()
{
    // Far more than a pipe holds, on both channels.
    const int times = 30000;
    CommandLauncher launcher;
    // The settings hold a backslash and an n, which the tool turns into a line break. At 9 bytes a
    // line, each channel carries 270000 bytes.
    QVERIFY(launcher.setProgramPath(FakeTool::install(tmp->path(), "tool",
        { { "stdout", "out-line\\n" }, { "stderr", "err-line\\n" },
            { "repeat", QString::number(times) } })));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.launch(false));
    // A child blocks on a full pipe, so Finished can come only if both channels are emptied during
    // the run.
    QVERIFY(status.wait(ChildTimeoutMs));

    QCOMPARE(launcher.readOutput(),
        QByteArray("out-line\n").repeated(times) + QByteArray("err-line\n").repeated(times));
    QCOMPARE(launcher.readOutput(), QByteArray());
}

void TestCommandLauncher::outputOfEarlierRunSurvivesNewStart()
{
    CommandLauncher launcher;
    const QString tool = FakeTool::install(
        tmp->path(), "tool", { { "stdout", "first-out" }, { "stderr", "first-err" } });
    QVERIFY(launcher.setProgramPath(tool));
    QVERIFY(launcher.launch(true));
    // Same path, new behaviour. Output is expected run by run, so the first run's stderr comes
    // ahead of the second run's stdout.
    FakeTool::configure(tool, { { "stdout", "second-out" }, { "stderr", "second-err" } });
    QVERIFY(launcher.launch(true));

    QCOMPARE(launcher.readOutput(), QByteArray("first-outfirst-errsecond-outsecond-err"));
}

void TestCommandLauncher::programAndWorkingDirWithSpaces()
{
    const QString toolDir = tmp->filePath("tool dir");
    const QString workDir = tmp->filePath("work dir");
    QVERIFY(QDir().mkpath(toolDir));
    QVERIFY(QDir().mkpath(workDir));
    const QString record = tmp->filePath("record");
    const QStringList args { "two words", "quote\"d", "back\\slash", "$HOME", "*", "" };

    CommandLauncher launcher;
    QVERIFY(
        launcher.setProgramPath(FakeTool::install(toolDir, "my tool", { { "record", record } })));
    launcher.setWorkingDir(workDir);
    launcher.setArguments(args);
    QVERIFY(launcher.launch(true));
    QVERIFY(launcher.succeeded());

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).cwd, workDir);
    QCOMPARE(runs.at(0).args, args);
}

// Rows hold functions instead of paths because Qt Test calls this once, before init() has made the
// folder a row will use.
void TestCommandLauncher::startFailureIsReportedOnceFromEventLoop_data()
{
    QTest::addColumn<PointAt>("program");
    QTest::addColumn<QString>("workingDir");

    // setProgramPath refuses a missing file: take one that vanishes after being set.
    const PointAt vanishing = [](CommandLauncher &launcher, const QString &dir) {
        const QString path = FakeTool::install(dir, QStringLiteral("vanishing"));
        return launcher.setProgramPath(path) && QFile::remove(path);
    };
    const PointAt notExecutable = [](CommandLauncher &launcher, const QString &dir) {
        return launcher.setProgramPath(writePlainFile(dir + QStringLiteral("/plain")));
    };
    const PointAt folder = [](CommandLauncher &launcher, const QString &dir) {
        return launcher.setProgramPath(dir);
    };
    const PointAt fake = [](CommandLauncher &launcher, const QString &dir) {
        return launcher.setProgramPath(FakeTool::install(dir, QStringLiteral("tool")));
    };

    QTest::newRow("missing program") << vanishing << QString();
    QTest::newRow("not executable") << notExecutable << QString();
    QTest::newRow("directory") << folder << QString();
    QTest::newRow("missing working dir") << fake << QStringLiteral("no/such/dir");
}

void TestCommandLauncher::startFailureIsReportedOnceFromEventLoop()
{
    QFETCH(PointAt, program);
    QFETCH(QString, workingDir);

    CommandLauncher launcher;
    QVERIFY(program(launcher, tmp->path()));
    if (!workingDir.isEmpty())
        launcher.setWorkingDir(tmp->filePath(workingDir));

    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy startFailed(&launcher, SIGNAL(launcher_start_failed()));
    // True although the program cannot run: the result only says that a start was requested, and
    // the failure follows as a signal.
    QVERIFY(launcher.launch(false));
    QCOMPARE(startFailed.count(), 0); // never inside the starting call

    QVERIFY(startFailed.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(startFailed.count(), 1);
    QCOMPARE(status.count(), 0);
    QVERIFY(!launcher.succeeded());
}

// With launch(true) the return value tells of the failure, so the signal must stay silent, even
// after posted events are delivered. Otherwise a caller would handle one failure twice.
void TestCommandLauncher::waitedStartFailureIsReportedByResult()
{
    CommandLauncher launcher;
    QVERIFY(launcher.setProgramPath(writePlainFile(tmp->filePath("plain"))));
    QSignalSpy startFailed(&launcher, SIGNAL(launcher_start_failed()));

    QVERIFY(!launcher.launch(true));
    deliverPostedEvents();
    QCOMPARE(startFailed.count(), 0);
}

void TestCommandLauncher::launchWhileRunningIsRefused()
{
    // 600000 ms is ten times ChildTimeoutMs, so the child is still running when the later calls
    // come. The refused launch(true) must return false instead of waiting for it.
    const QString tool = FakeTool::install(tmp->path(), "tool", { { "sleep-ms", "600000" } });
    CommandLauncher launcher;
    QVERIFY(launcher.setProgramPath(tool));
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.launch(false));

    QVERIFY(!launcher.launch(false));
    QVERIFY(!launcher.launch(true));
    QCOMPARE(status.count(), 0);
}

void TestCommandLauncher::destroyingKillsRunningChild()
{
    const QString record = tmp->filePath("record");
    auto *launcher = new CommandLauncher;
    QVERIFY(launcher->setProgramPath(FakeTool::install(
        tmp->path(), "tool", { { "record", record }, { "sleep-ms", "600000" } })));
    QSignalSpy status(launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher->launch(false));
    // The record shows that the child really runs; without this wait the delete could come before
    // the tool has started.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(record), ChildTimeoutMs);

    delete launcher; // returns only once the child is gone
    QCOMPARE(status.count(), 0);
}

QTEST_GUILESS_MAIN(TestCommandLauncher)
#include "tst_commandlauncher.moc"

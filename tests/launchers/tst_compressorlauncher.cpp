/*
 * Checks the tar command lines CompressorLauncher builds and how it reports the end of a run: one
 * launcher_status_changed signal on success, one compressorError with CompressFailed otherwise.
 * Fake tools stand in for tar where arguments, exit codes or refusals matter; those given the
 * record path note their runs there, and init() provides a new folder for each row. The tests with
 * realTar in their name, and the one for the default program, need a tar on the PATH, with bzip2
 * and xz support for the packing rows.
 */
#include "compressorlauncher.h"
#include "faketool.h"
#include "launchertesthelpers.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using Settings = QMap<QString, QString>;

class TestCompressorLauncher : public QObject {
    Q_OBJECT

private slots:
    void init();

    void commandLine_data();
    void commandLine();
    void tarIsTheDefaultProgram();
    void runOutcome_data();
    void runOutcome();
    void startFailureIsCompressFailedOnce_data();
    void startFailureIsCompressFailedOnce();
    void compressWhileRunningIsRefused();
    void realTarPacksDirectory_data();
    void realTarPacksDirectory();
    void realTarFailureIsCompressFailed_data();
    void realTarFailureIsCompressFailed();

private:
    QScopedPointer<QTemporaryDir> tmp;
    // Path of the file the fake tools note their runs in; it does not exist until a tool given
    // this path has run.
    QString record;
};

void TestCompressorLauncher::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    record = tmp->filePath("record");
}

// The expected list is the whole argument vector: a compression option if the type has one, -c, -f
// with the archive joined to it, then the source. Types outside 1 to 3, here 0, 4 and -1, give no
// option and are not refused.
void TestCompressorLauncher::commandLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("type 0") << 0 << "."
                            << "source_0.tar" << QStringList { "-c", "-fsource_0.tar", "." };
    QTest::newRow("type 1 is -Z") << 1 << "."
                                  << "a.tar.Z" << QStringList { "-Z", "-c", "-fa.tar.Z", "." };
    QTest::newRow("type 2 is -j") << 2 << "dir"
                                  << "a.tar.bz2"
                                  << QStringList { "-j", "-c", "-fa.tar.bz2", "dir" };
    QTest::newRow("type 3 is -J") << 3 << "dir"
                                  << "a.tar.xz" << QStringList { "-J", "-c", "-fa.tar.xz", "dir" };
    QTest::newRow("type 4 is none") << 4 << "."
                                    << "a.tar" << QStringList { "-c", "-fa.tar", "." };
    QTest::newRow("type -1 is none") << -1 << "."
                                     << "a.tar" << QStringList { "-c", "-fa.tar", "." };
    QTest::newRow("absolute archive joined to -f")
        << 0 << "."
        << "/build path/source_1.tar" << QStringList { "-c", "-f/build path/source_1.tar", "." };
    QTest::newRow("empty inputs passed as they are") << 0 << ""
                                                     << "" << QStringList { "-c", "-f", "" };
}

void TestCompressorLauncher::commandLine()
{
    QFETCH(int, type);
    QFETCH(QString, source);
    QFETCH(QString, archive);
    QFETCH(QStringList, expected);

    const QString work = tmp->filePath("work dir");
    QVERIFY(QDir().mkpath(work));
    CompressorLauncher launcher;
    QVERIFY(
        launcher.setProgramPath(FakeTool::install(tmp->path(), "tar", { { "record", record } })));
    launcher.setWorkingDir(work);
    // compress() runs with arguments of its own; the stored list must come out of the call
    // unchanged, as the last check shows.
    launcher.setArguments({ "kept" });
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));

    QVERIFY(launcher.compress(source, archive, type));
    QCOMPARE(status.count(), 0); // no Running
    QVERIFY(status.wait(ChildTimeoutMs));

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).args, expected);
    QCOMPARE(runs.at(0).cwd, work);
    QCOMPARE(launcher.arguments(), QStringList { "kept" });
}

// The path is empty until the first compress() sets the plain name tar, which is looked up on the
// PATH. The second half sets a program beforehand, and compress() must leave it alone.
void TestCompressorLauncher::tarIsTheDefaultProgram()
{
    CompressorLauncher launcher;
    QCOMPARE(launcher.programPath(), QString());
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QVERIFY(launcher.compress(".", tmp->filePath("a.tar"), 0));
    QCOMPARE(launcher.programPath(), QStringLiteral("tar"));
    // The first run has to end before the next compress(), which would otherwise be refused.
    QVERIFY(status.wait(ChildTimeoutMs));

    // A program set earlier is kept.
    const QString fake = FakeTool::install(tmp->path(), "other-tar", { { "record", record } });
    QVERIFY(launcher.setProgramPath(fake));
    QVERIFY(launcher.compress(".", "b.tar", 0));
    QCOMPARE(launcher.programPath(), fake);
    QVERIFY(status.wait(ChildTimeoutMs));
    // One run, not two: the first went to the real tar, which writes no record.
    QCOMPARE(FakeTool::runs(record).size(), 1);
}

void TestCompressorLauncher::runOutcome_data()
{
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<bool>("finished"); // otherwise compressorError

    QTest::newRow("exit 0") << Settings {} << true;
    QTest::newRow("exit 1") << Settings { { "exit", "1" } } << false;
    QTest::newRow("exit 2 with message")
        << Settings { { "exit", "2" }, { "stderr", "tar: x: Cannot stat\\n" } } << false;
    QTest::newRow("crash") << Settings { { "signal", "9" } } << false;
}

void TestCompressorLauncher::runOutcome()
{
    QFETCH(Settings, settings);
    QFETCH(bool, finished);

    CompressorLauncher launcher;
    QVERIFY(launcher.setProgramPath(FakeTool::install(tmp->path(), "tar", settings)));
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(compressorError(CompressorLauncher::ErrorCode)));

    QVERIFY(launcher.compress(".", "a.tar", 0));
    QCOMPARE(error.count(), 0);
    // Waits for whichever signal comes first. A wrong one then fails the comparisons below at once
    // instead of running into the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(status.count() + error.count(), 1, ChildTimeoutMs);
    deliverPostedEvents();
    QCOMPARE(status.count(), finished ? 1 : 0);
    QCOMPARE(error.count(), finished ? 0 : 1);
    // Exit codes 1 and 2 and a kill by signal all lead to the same error code; exitStatus() and
    // exitCode() hold the difference.
    if (!finished)
        QCOMPARE(error.at(0).at(0).value<CompressorLauncher::ErrorCode>(),
            CompressorLauncher::CompressFailed);
    QCOMPARE(launcher.succeeded(), finished);
}

void TestCompressorLauncher::startFailureIsCompressFailedOnce_data()
{
    QTest::addColumn<QString>("cause");
    QTest::newRow("not executable") << "plain";
    QTest::newRow("missing working dir") << "workdir";
}

void TestCompressorLauncher::startFailureIsCompressFailedOnce()
{
    QFETCH(QString, cause);

    CompressorLauncher launcher;
    // One thing is broken per row: either the program is not executable and the folder exists, or
    // the tool works and the folder is missing.
    QVERIFY(launcher.setProgramPath(cause == QLatin1String("plain")
            ? writePlainFile(tmp->filePath("plain"))
            : FakeTool::install(tmp->path(), "tar")));
    launcher.setWorkingDir(cause == QLatin1String("workdir") ? tmp->filePath("gone") : tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(compressorError(CompressorLauncher::ErrorCode)));

    QVERIFY(launcher.compress(".", "a.tar", 0));
    QCOMPARE(error.count(), 0); // the failure arrives after the call has returned
    QVERIFY(error.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.at(0).at(0).value<CompressorLauncher::ErrorCode>(),
        CompressorLauncher::CompressFailed);
    QCOMPARE(status.count(), 0);
}

void TestCompressorLauncher::compressWhileRunningIsRefused()
{
    CompressorLauncher launcher;
    QVERIFY(launcher.setProgramPath(
        FakeTool::install(tmp->path(), "tar", { { "record", record }, { "sleep-ms", "600000" } })));
    launcher.setWorkingDir(tmp->path());
    QVERIFY(launcher.compress(".", "a.tar", 0));
    // Makes sure the first child is up and has written its record; otherwise the count at the end
    // could not show that the second call started nothing.
    QTRY_COMPARE_WITH_TIMEOUT(FakeTool::runs(record).size(), 1, ChildTimeoutMs);
    QSignalSpy error(&launcher, SIGNAL(compressorError(CompressorLauncher::ErrorCode)));

    QVERIFY(!launcher.compress(".", "b.tar", 0));
    // The refusal is raised inside the call, whereas a failed start is reported later from the
    // event loop.
    QCOMPARE(error.count(), 1);
    QCOMPARE(FakeTool::runs(record).size(), 1);
}

void TestCompressorLauncher::realTarPacksDirectory_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("archive");

    // The column is int, so the enum values are converted; Qt Test checks that a value's type
    // matches its column.
    QTest::newRow("plain") << int(CompressorLauncher::NoCompression) << "source 0.tar";
    QTest::newRow("bzip2") << int(CompressorLauncher::Bzip2) << "source 0.tar.bz2";
    QTest::newRow("xz") << int(CompressorLauncher::Xz) << "source 0.tar.xz";
}

void TestCompressorLauncher::realTarPacksDirectory()
{
    QFETCH(int, type);
    QFETCH(QString, archive);

    // The source preparation packs "." of the directory, which tar enters itself.
    const QString data = tmp->filePath("data dir");
    QVERIFY(QDir().mkpath(data + "/sub dir"));
    QVERIFY(writeFile(data + "/sub dir/file one.txt", "content\n"));
    const QString archivePath = tmp->filePath(archive);

    CompressorLauncher launcher;
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(compressorError(CompressorLauncher::ErrorCode)));
    // The working directory stays the folder above data, and the last argument makes tar enter
    // data itself. Packing "." from the working directory would give "./data dir/sub dir/file
    // one.txt" instead of the entry checked below.
    QVERIFY(launcher.compress(".", archivePath, type, data));
    QTRY_COMPARE_WITH_TIMEOUT(status.count() + error.count(), 1, ChildTimeoutMs);
    QVERIFY2(error.isEmpty(), launcher.readOutput().constData());

    QProcess list;
    // Lists the archive with a plain QProcess, so the check does not depend on the launcher. No
    // compression option is needed, as tar recognises the format when it reads a file.
    list.start("tar", { "-t", "-f", archivePath });
    QVERIFY(list.waitForFinished(ChildTimeoutMs));
    QCOMPARE(list.exitStatus(), QProcess::NormalExit);
    QCOMPARE(list.exitCode(), 0);
    const QList<QByteArray> entries = list.readAllStandardOutput().split('\n');
    // Compares whole lines, so the entry must start at "./".
    QVERIFY(entries.contains("./sub dir/file one.txt"));
}

void TestCompressorLauncher::realTarFailureIsCompressFailed_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("directory"); // in the temporary folder; empty: none
    QTest::addColumn<QString>("named"); // what tar's error names

    QTest::newRow("missing source") << "no such source"
                                    << ""
                                    << "no such source";
    // Not a start failure without a word: tar itself says which folder it could not enter.
    QTest::newRow("missing directory") << "."
                                       << "no such dir"
                                       << "no such dir: Cannot open";
}

void TestCompressorLauncher::realTarFailureIsCompressFailed()
{
    QFETCH(QString, source);
    QFETCH(QString, directory);
    QFETCH(QString, named);

    CompressorLauncher launcher;
    launcher.setWorkingDir(tmp->path());
    QSignalSpy status(&launcher, SIGNAL(launcher_status_changed(CommandLauncher::launcher_status)));
    QSignalSpy error(&launcher, SIGNAL(compressorError(CompressorLauncher::ErrorCode)));

    QVERIFY(launcher.compress(
        source, "a.tar", 0, directory.isEmpty() ? QString() : tmp->filePath(directory)));
    QVERIFY(error.wait(ChildTimeoutMs));
    deliverPostedEvents();
    QCOMPARE(error.count(), 1);
    QCOMPARE(status.count(), 0);
    // A normal exit with a code other than 0 shows that tar did start and failed by itself; a
    // failed start would raise the same compressorError.
    QCOMPARE(launcher.exitStatus(), QProcess::NormalExit);
    QVERIFY(launcher.exitCode() != 0);
    const QByteArray output = launcher.readOutput();
    // For the missing directory the launcher was given the full temporary path, which differs
    // between runs, so only its end is searched for.
    QVERIFY2(output.contains(named.toUtf8()), output.constData());
}

QTEST_GUILESS_MAIN(TestCompressorLauncher)
#include "tst_compressorlauncher.moc"

/*
 * Checks how ExeProber sorts the outcome of running a program into its result codes, and how long
 * the arguments it is given last. A table row holds a function that puts a program, a plain file
 * or nothing at a path in the row's fresh folder; probe() then tries that path and returns when
 * the outcome is known. The argument tests read back from the record file what the tool received.
 */
#include "exeprober.h"
#include "faketool.h"
#include "launchertesthelpers.h"

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using Settings = QMap<QString, QString>;
// What a row puts where the prober is pointed, made in the folder dir; returns that path.
using ProgramAt = std::function<QString(const QString &dir)>;
// Both types travel in QVariants as columns of the table.
Q_DECLARE_METATYPE(ProgramAt)
Q_DECLARE_METATYPE(ExeProber::ProbeResult)

namespace {

// The fake tool with the given settings.
ProgramAt fakeTool(const Settings &settings)
{
    // Captures settings by value: the caller's map is a temporary that is gone when the row
    // finally calls the function.
    return [settings](const QString &dir) {
        return FakeTool::install(dir, QStringLiteral("flatpak-builder"), settings);
    };
}

} // namespace

class TestExeProber : public QObject {
    Q_OBJECT

private slots:
    void init();

    void probe_data();
    void probe();
    void argumentsServeOneProbe();
    void missingPathKeepsArguments();

private:
    QScopedPointer<QTemporaryDir> tmp;
    QString record;
};

void TestExeProber::init()
{
    tmp.reset(new QTemporaryDir);
    QVERIFY(tmp->isValid());
    record = tmp->filePath("record");
}

// An exit code of -1 means that the code is not compared. Only what the tool writes to stdout is
// expected as output: the first row also writes "note" to stderr, and that must not appear.
void TestExeProber::probe_data()
{
    QTest::addColumn<ProgramAt>("program");
    QTest::addColumn<ExeProber::ProbeResult>("result");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    const ProgramAt plainFile = [](const QString &dir) {
        return writePlainFile(dir + QStringLiteral("/flatpak-builder"));
    };
    const ProgramAt folder = [](const QString &dir) { return dir; };
    const ProgramAt missing
        = [](const QString &dir) { return dir + QStringLiteral("/missing/flatpak-builder"); };

    QTest::newRow("exits 0") << fakeTool(
        { { "stdout", "flatpak-builder 1.2.3\\n" }, { "stderr", "note\\n" } })
                             << ExeProber::ProbeOk << 0 << QByteArray("flatpak-builder 1.2.3\n");
    // ProbeOk says that the program ran to its end; its verdict is left to exitCode().
    QTest::newRow("exits 1 is still ok")
        << fakeTool({ { "exit", "1" } }) << ExeProber::ProbeOk << 1 << QByteArray();
    QTest::newRow("not executable")
        << plainFile << ExeProber::ProbeNotStarted << -1 << QByteArray();
    QTest::newRow("directory") << folder << ExeProber::ProbeNotStarted << -1 << QByteArray();
    QTest::newRow("killed by a signal")
        << fakeTool({ { "signal", "9" } }) << ExeProber::ProbeCrashed << -1 << QByteArray();
    QTest::newRow("segfault") << fakeTool({ { "signal", "11" } }) << ExeProber::ProbeCrashed << -1
                              << QByteArray();
    // Killed with its process group when the time is up, instead of blocking the caller.
    QTest::newRow("hangs") << fakeTool({ { "sleep-ms", "600000" } }) << ExeProber::ProbeTimedOut
                           << -1 << QByteArray();
    QTest::newRow("missing path") << missing << ExeProber::ProbeNotFound << -1 << QByteArray();
}

void TestExeProber::probe()
{
    QFETCH(ProgramAt, program);
    QFETCH(ExeProber::ProbeResult, result);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    const QString path = program(tmp->path());
    QVERIFY(!path.isEmpty());

    ExeProber prober;
    prober.setArguments({ "--version" });
    QCOMPARE(prober.probe(path), int(result));
    if (exitCode >= 0)
        QCOMPARE(prober.exitCode(), exitCode);
    QCOMPARE(prober.output(), output);
}

// The first probe uses up the arguments, so the second run of the same tool gets an empty list.
void TestExeProber::argumentsServeOneProbe()
{
    const QString tool = FakeTool::install(tmp->path(), "tool", { { "record", record } });
    ExeProber prober;
    prober.setArguments({ "--version" });
    QCOMPARE(prober.probe(tool), int(ExeProber::ProbeOk));
    QCOMPARE(prober.probe(tool), int(ExeProber::ProbeOk));

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs.at(0).args, QStringList { "--version" });
    QCOMPARE(runs.at(1).args, QStringList());
}

// A path that does not exist is reported before the arguments are used up, so they serve the next
// probe. The single run in the record, with "--version", shows both.
void TestExeProber::missingPathKeepsArguments()
{
    const QString tool = FakeTool::install(tmp->path(), "tool", { { "record", record } });
    ExeProber prober;
    prober.setArguments({ "--version" });
    QCOMPARE(prober.probe(tmp->filePath("missing")), int(ExeProber::ProbeNotFound));
    QCOMPARE(prober.probe(tool), int(ExeProber::ProbeOk));

    const QList<FakeTool::Run> runs = FakeTool::runs(record);
    QCOMPARE(runs.size(), 1);
    QCOMPARE(runs.at(0).args, QStringList { "--version" });
}

QTEST_GUILESS_MAIN(TestExeProber)
#include "tst_exeprober.moc"

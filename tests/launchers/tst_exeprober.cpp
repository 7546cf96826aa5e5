#include "exeprober.h"
#include "faketool.h"
#include "launchertesthelpers.h"

#include <QTemporaryDir>
#include <QtTest>

using Settings = QMap<QString, QString>;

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

void TestExeProber::probe_data()
{
    QTest::addColumn<QString>("program"); // "fake", "plain", "directory" or "missing"
    QTest::addColumn<Settings>("settings");
    QTest::addColumn<int>("result");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("exits 0") << "fake"
                             << Settings { { "stdout", "flatpak-builder 1.2.3\\n" },
                                    { "stderr", "note\\n" } }
                             << int(ExeProber::ProbeOk) << 0
                             << QByteArray("flatpak-builder 1.2.3\n");
    QTest::newRow("exits 1 is still ok")
        << "fake" << Settings { { "exit", "1" } } << int(ExeProber::ProbeOk) << 1 << QByteArray();
    QTest::newRow("not executable")
        << "plain" << Settings {} << int(ExeProber::ProbeNotStarted) << -1 << QByteArray();
    QTest::newRow("directory") << "directory" << Settings {} << int(ExeProber::ProbeNotStarted)
                               << -1 << QByteArray();
    QTest::newRow("killed by a signal") << "fake" << Settings { { "signal", "9" } }
                                        << int(ExeProber::ProbeCrashed) << -1 << QByteArray();
    QTest::newRow("segfault") << "fake" << Settings { { "signal", "11" } }
                              << int(ExeProber::ProbeCrashed) << -1 << QByteArray();
    // Killed with its process group when the time is up, instead of blocking the caller.
    QTest::newRow("hangs") << "fake" << Settings { { "sleep-ms", "600000" } }
                           << int(ExeProber::ProbeTimedOut) << -1 << QByteArray();
    QTest::newRow("missing path") << "missing" << Settings {} << int(ExeProber::ProbeNotFound) << -1
                                  << QByteArray();
}

void TestExeProber::probe()
{
    QFETCH(QString, program);
    QFETCH(Settings, settings);
    QFETCH(int, result);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);

    QString path;
    if (program == QLatin1String("fake"))
        path = FakeTool::install(tmp->path(), "flatpak-builder", settings);
    else if (program == QLatin1String("plain"))
        path = writePlainFile(tmp->filePath("flatpak-builder"));
    else if (program == QLatin1String("directory"))
        path = tmp->path();
    else
        path = tmp->filePath("missing/flatpak-builder");

    ExeProber prober;
    prober.setArguments({ "--version" });
    QCOMPARE(prober.probe(path), result);
    if (exitCode >= 0)
        QCOMPARE(prober.exitCode(), exitCode);
    QCOMPARE(prober.output(), output);
}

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

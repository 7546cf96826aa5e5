// What the finish page says about a trial of the package: a run that ended well, crashed or
// failed, with the program's last output lines; an install that worked or failed, with
// flatpak's own error line.

#include "trialtext.h"

#include <QtTest>

using Action = PackageTrial::Action;
using Outcome = PackageTrial::Outcome;

class tst_TrialText : public QObject {
    Q_OBJECT

private slots:
    void report_data();
    void report();
    void lastLines_data();
    void lastLines();
};

void tst_TrialText::report_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QProcess::ExitStatus>("status");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    const QByteArray crashOutput = "starting\nloading the settings\n\nabout to draw\n";
    QTest::newRow("run ended well")
        << PackageTrial::RunInBuild << PackageTrial::Ended << QProcess::NormalExit << 0
        << QByteArray("hello\n") << false
        << "org.example.Demo ran in its sandbox and ended normally." << QStringList();
    // The sandbox passes on a program's death by signal as 128 + the signal.
    QTest::newRow("run, segmentation fault")
        << PackageTrial::RunInBuild << PackageTrial::Ended << QProcess::NormalExit << 139
        << crashOutput << true
        << "org.example.Demo crashed in its sandbox (a segmentation fault, SIGSEGV). Its last "
           "output:"
        << QStringList { "starting", "loading the settings", "about to draw" };
    QTest::newRow("run, abort")
        << PackageTrial::RunInBuild << PackageTrial::Ended << QProcess::NormalExit << 134
        << QByteArray("assertion failed") << true
        << "org.example.Demo crashed in its sandbox (an abort, SIGABRT). Its last output:"
        << QStringList { "assertion failed" };
    QTest::newRow("run, exit status 3, silent")
        << PackageTrial::RunInBuild << PackageTrial::Ended << QProcess::NormalExit << 3
        << QByteArray() << true << "org.example.Demo failed in its sandbox (exit status 3)."
        << QStringList();
    QTest::newRow("run, flatpak-builder killed")
        << PackageTrial::RunInBuild << PackageTrial::Ended << QProcess::CrashExit << 9
        << QByteArray("working\n") << true
        << "flatpak-builder was ended by a signal while org.example.Demo ran. Its last output:"
        << QStringList { "working" };
    QTest::newRow("run, not started")
        << PackageTrial::RunInBuild << PackageTrial::NotStarted << QProcess::NormalExit << 0
        << QByteArray() << true
        << "org.example.Demo was not run: flatpak-builder is missing or cannot be started, or "
           "the build left no build directory."
        << QStringList();
    QTest::newRow("installed")
        << PackageTrial::InstallForUser << PackageTrial::Ended << QProcess::NormalExit << 0
        << QByteArray("Installing app/org.example.Demo/x86_64/master\n") << false
        << "org.example.Demo is installed for you: it is in your applications menu, or start it "
           "with \"flatpak run org.example.Demo\"."
        << QStringList();
    // flatpak's own reason, not its progress lines.
    QTest::newRow("install refused")
        << PackageTrial::InstallForUser << PackageTrial::Ended << QProcess::NormalExit << 1
        << QByteArray("Installing app/org.example.Demo\nerror: org.example.Demo/x86_64/master "
                      "already installed\n")
        << true << "The installation of org.example.Demo failed (exit status 1)."
        << QStringList { "error: org.example.Demo/x86_64/master already installed" };
    QTest::newRow("install failed without an error line")
        << PackageTrial::InstallForUser << PackageTrial::Ended << QProcess::NormalExit << 1
        << QByteArray("demo.flatpak: damaged or incomplete\n") << true
        << "The installation of org.example.Demo failed (exit status 1)."
        << QStringList { "demo.flatpak: damaged or incomplete" };
    QTest::newRow("install, flatpak missing")
        << PackageTrial::InstallForUser << PackageTrial::NotStarted << QProcess::NormalExit << 0
        << QByteArray() << true
        << "org.example.Demo was not installed: flatpak (or the package file) is missing or "
           "cannot be started."
        << QStringList();
}

void tst_TrialText::report()
{
    QFETCH(Action, action);
    QFETCH(Outcome, outcome);
    QFETCH(QProcess::ExitStatus, status);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QFETCH(bool, failed);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    const TrialReport report = trialReport(
        action, outcome, status, exitCode, output, QStringLiteral("org.example.Demo"));
    QCOMPARE(report.failed, failed);
    QCOMPARE(report.text, text);
    QCOMPARE(report.lines, lines);
}

void tst_TrialText::lastLines_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("the last ones, blank lines left out")
        << QByteArray("1\n2\n \n3\n4\n\n") << 2 << QStringList { "3", "4" };
    QTest::newRow("an open last line") << QByteArray("1\n2") << 5 << QStringList { "1", "2" };
    // A progress meter redrawn with carriage returns shows its last state only.
    QTest::newRow("redrawn line") << QByteArray("10%\r55%\r100%\ndone\n") << 5
                                  << QStringList { "100%", "done" };
    QTest::newRow("nothing") << QByteArray() << 5 << QStringList();
}

void tst_TrialText::lastLines()
{
    QFETCH(QByteArray, output);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    QCOMPARE(lastOutputLines(output, maxLines), lines);
}

QTEST_GUILESS_MAIN(tst_TrialText)
#include "tst_trialtext.moc"

// Run and Install for me with the real /usr/bin/flatpak-builder and /usr/bin/flatpak against
// the local test runtime (scripts/make-test-runtime.sh): a tiny program that crashes at once
// is built into a self-installing executable; run in its build directory it is reported as
// crashed with its last output lines; given an argument that keeps it alive it ends well; it
// installs for a user whose home and installation are the test's own, lands in that user's
// menu, and a second install names flatpak's refusal.

#include "builderinstance.h"
#include "buildsettings.h"
#include "packagetrial.h"
#include "realtoolbuild.h"
#include "testfiles.h"
#include "testgit.h"
#include "testprocess.h"
#include "testruntime.h"
#include "trialtext.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.TryFixture");
const int BuildTimeout = 900000;
const int TrialTimeout = 300000;

const char fixturePro[] = R"(TEMPLATE = app
CONFIG -= qt
CONFIG += console
TARGET = tryfixture
SOURCES += main.c
target.path = $$PREFIX/bin
INSTALLS += target
)";

// Crashes at once unless told to greet; its output is flushed line by line, so that what it
// wrote before the crash is not lost with it.
const char fixtureMain[] = R"(#include <signal.h>
#include <stdio.h>
#include <string.h>

int main(int argc, char **argv)
{
    setvbuf(stdout, NULL, _IOLBF, 0);
    printf("try fixture starting\n");
    if (argc > 1 && strcmp(argv[1], "--greet") == 0) {
        printf("try fixture says hello\n");
        return 0;
    }
    printf("try fixture: about to crash\n");
    raise(SIGSEGV);
    return 1;
}
)";

} // namespace

class tst_TrialEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void runReportsACrash();
    void runEndsWell();
    void installForMe();

private:
    // Runs a trial to its end; false when it did not start or did not end in time.
    bool finishTrial(PackageTrial &trial, const std::function<bool()> &start);

    QTemporaryDir dir;
    QString home;
    BuilderInstance builder;
};

void tst_TrialEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    QVERIFY(dir.isValid());
    // The user the trial installs for is this test's own: its home, its installation. The
    // system installation, with the test runtime, stays the machine's.
    home = dir.filePath(QStringLiteral("home"));
    QVERIFY(QDir().mkpath(home));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home + QStringLiteral("/.local/share")));

    const QString project = dir.filePath(QStringLiteral("project"));
    QVERIFY(QDir().mkpath(project));
    QVERIFY(writeFile(project + QStringLiteral("/tryfixture.pro"), fixturePro));
    QVERIFY(writeFile(project + QStringLiteral("/main.c"), fixtureMain));
    QVERIFY(gitInitAndCommitAll(project));

    BuildSettings settings = realToolBuildSettings(
        project + QStringLiteral("/tryfixture.pro"), dir.filePath(QStringLiteral("B")), AppId);
    settings.desktopFiles = true;
    settings.desktop.name = QStringLiteral("Try Fixture");
    settings.desktop.summary = QStringLiteral("Crashes at once");
    QByteArray failure;
    QVERIFY2(buildWithRealTools(builder, settings, BuildTimeout, &failure), failure.constData());
    QVERIFY(QFileInfo(builder.bundleFile()).isExecutable());
}

bool tst_TrialEndToEnd::finishTrial(PackageTrial &trial, const std::function<bool()> &start)
{
    QSignalSpy finished(&trial, SIGNAL(trial_finished()));
    trial.setUp(builder);
    if (!start())
        return false;
    return QTest::qWaitFor([&finished] { return finished.size() == 1; }, TrialTimeout);
}

void tst_TrialEndToEnd::runReportsACrash()
{
    PackageTrial trial;
    QByteArray shown;
    connect(&trial, &PackageTrial::trial_output, this,
        [&shown](const QByteArray &text) { shown += text; });
    QVERIFY(finishTrial(trial, [&trial] { return trial.run(); }));
    QCOMPARE(trial.outcome(), PackageTrial::Ended);
    QCOMPARE(shown, trial.output());

    const TrialReport report = trialReport(trial.action(), trial.outcome(), trial.exitStatus(),
        trial.exitCode(), trial.output(), trial.appId());
    QVERIFY2(report.failed, trial.output().constData());
    QCOMPARE(report.text,
        AppId
            + QStringLiteral(" crashed in its sandbox (a segmentation fault, SIGSEGV). Its last "
                             "output:"));
    QVERIFY2(report.lines.endsWith(QStringLiteral("try fixture: about to crash")),
        qPrintable(report.lines.join('\n')));
    QVERIFY(report.lines.contains(QStringLiteral("try fixture starting")));
    // Nothing was installed to run it.
    QVERIFY(!QDir(home + QStringLiteral("/.local/share/flatpak/app")).exists());
}

void tst_TrialEndToEnd::runEndsWell()
{
    PackageTrial trial;
    QVERIFY(finishTrial(trial, [&trial] { return trial.run({ QStringLiteral("--greet") }); }));
    const TrialReport report = trialReport(trial.action(), trial.outcome(), trial.exitStatus(),
        trial.exitCode(), trial.output(), trial.appId());
    QVERIFY2(!report.failed, trial.output().constData());
    QVERIFY2(trial.output().contains("try fixture says hello"), trial.output().constData());
}

void tst_TrialEndToEnd::installForMe()
{
    PackageTrial trial;
    QVERIFY(finishTrial(trial, [&trial] { return trial.installForUser(); }));
    TrialReport report = trialReport(trial.action(), trial.outcome(), trial.exitStatus(),
        trial.exitCode(), trial.output(), trial.appId());
    QVERIFY2(!report.failed, trial.output().constData());

    const TestProcessResult info = runTestProcess(QStringLiteral("/usr/bin/flatpak"),
        { QStringLiteral("info"), QStringLiteral("--user"), AppId });
    QVERIFY2(info.ran && info.exitCode == 0, info.out.constData());
    // In the user's menu: flatpak exported the desktop entry into the user's data folder.
    const QString entry = home + QStringLiteral("/.local/share/flatpak/exports/share/applications/")
        + AppId + QStringLiteral(".desktop");
    QVERIFY2(QFileInfo(entry).isFile(), qPrintable(entry));
    QVERIFY(readFile(entry).contains("Name=Try Fixture"));
    // The bundle given back by the executable for the install is gone again.
    QVERIFY(!QFile::exists(builder.workingDir() + QStringLiteral("/.crateforge-try.flatpak")));

    // The same build again: flatpak refuses, and the report says why in flatpak's words.
    QVERIFY(finishTrial(trial, [&trial] { return trial.installForUser(); }));
    report = trialReport(trial.action(), trial.outcome(), trial.exitStatus(), trial.exitCode(),
        trial.output(), trial.appId());
    QVERIFY(report.failed);
    QVERIFY2(report.lines.join('\n').contains(QStringLiteral("already installed")),
        trial.output().constData());
}

QTEST_GUILESS_MAIN(tst_TrialEndToEnd)
#include "tst_trial_e2e.moc"

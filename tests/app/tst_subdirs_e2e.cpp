// The wizard, offscreen, with the real /usr/bin/flatpak-builder and /usr/bin/flatpak
// against the local test runtime (scripts/make-test-runtime.sh): a subdirs project with a
// shared library, a static library, a plugin and a program calling them is built as the
// wizard proposes, installed into the system installation, run and uninstalled again.

#include "buildwizard.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testqmakeprojects.h"
#include "testruntime.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.SubdirsSample");

void removeApp()
{
    TestRuntime::uninstallApp(AppId);
}

} // namespace

class tst_SubdirsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void subdirsProjectInstallsAndRuns();
};

void tst_SubdirsEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    removeApp();
}

void tst_SubdirsEndToEnd::cleanup()
{
    removeApp();
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_SubdirsEndToEnd::subdirsProjectInstallsAndRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WalkFixture fixture;
    QVERIFY(createRealBuildFixture(
        &fixture, dir.path(), QStringLiteral("top.pro"), writeSubdirsSample));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // What the wizard proposes is what is built; only the ID and the runtime are chosen.
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("greeter"));
    WizardWalk::chooseTestBundle(&wizard, AppId);
    const InstalledRun run = WizardWalk::buildInstallAndRun(&wizard, answerer, AppId);
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(QFileInfo(run.bundle).fileName(), QStringLiteral("top"));
    QVERIFY2(run.output.contains("core library says hello\n"), run.output.constData());
    QVERIFY2(run.output.contains("hello plugin says hello\n"), run.output.constData());

    // Every target where the sandbox looks for it; the static library not shipped.
    const TestProcessResult files = WizardWalk::flatpak(
        { QStringLiteral("run"), QStringLiteral("--system"), QStringLiteral("--command=find"),
            AppId, QStringLiteral("/app/bin"), QStringLiteral("/app/lib"),
            QStringLiteral("/app/plugins"), QStringLiteral("-name"), QStringLiteral("*"),
            QStringLiteral("!"), QStringLiteral("-type"), QStringLiteral("d") });
    QVERIFY2(files.ran && files.exitCode == 0, files.out.constData());
    QStringList found = QString::fromUtf8(files.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    found.sort();
    QCOMPARE(found,
        QStringList({ "/app/bin/greeter", "/app/lib/libcore.so", "/app/lib/libcore.so.1",
            "/app/lib/libcore.so.1.0", "/app/lib/libcore.so.1.0.0", "/app/plugins/libhello.so" }));
}

QTEST_MAIN(tst_SubdirsEndToEnd)
#include "tst_subdirs_e2e.moc"

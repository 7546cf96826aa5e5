// The wizard, offscreen, with the real /usr/bin/flatpak-builder and /usr/bin/flatpak
// against the Qt 6 branch of the local test runtime (scripts/make-test-runtime.sh): a small
// Qt 6 Widgets qmake project is built as the wizard proposes it for that branch (the
// configure line run by the SDK's own qmake, Qt 6's), installed into the system
// installation and run; the program shows a window and says which Qt it was built with and
// runs on, and reads a file its install rule sent to /usr/share.

#include "buildwizard.h"
#include "installedruntimes.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testruntime.h"
#include "testsetup.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.QtSixSample");

// A program that only compiles against Qt 6 (QString::first() is new in 6.0, and the
// static_assert says so plainly), with a data file its install rule puts under /usr/share.
bool writeQt6Project(const QString &root)
{
    return writeTree(root,
        { { QStringLiteral("sixdemo.pro"),
              "QT += widgets\n"
              "TARGET = sixdemo\n"
              "SOURCES = main.cpp\n"
              "DATADIR = /usr/share/sixdemo\n"
              "DEFINES += DATA_DIR=\\\\\\\"$$DATADIR\\\\\\\"\n"
              "data.path = $$DATADIR\n"
              "data.files = greeting.txt\n"
              "INSTALLS += data\n" },
            { QStringLiteral("greeting.txt"), "hello from the data folder\n" },
            { QStringLiteral("main.cpp"),
                "#include <QApplication>\n"
                "#include <QFile>\n"
                "#include <QLabel>\n"
                "#include <cstdio>\n"
                "static_assert(QT_VERSION_MAJOR == 6, \"built with Qt 6\");\n"
                "int main(int argc, char **argv)\n"
                "{\n"
                "    QApplication app(argc, argv);\n"
                "    QLabel label(QStringLiteral(\"Qt 6 here\").first(4));\n"
                "    label.show();\n"
                "    app.processEvents();\n"
                "    QFile file(QStringLiteral(DATA_DIR \"/greeting.txt\"));\n"
                "    if (!file.open(QIODevice::ReadOnly))\n"
                "        return 2;\n"
                "    std::printf(\"built with Qt %s, running on Qt %s, window %s: %s\",\n"
                "        QT_VERSION_STR, qVersion(), label.isVisible() ? \"shown\" : \"hidden\",\n"
                "        file.readAll().constData());\n"
                "    return 0;\n"
                "}\n" } });
}

} // namespace

class tst_Qt6EndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void qt6ProjectInstallsAndRuns();
};

void tst_Qt6EndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason(TestRuntime::Qt6Version);
    if (!unavailable.isEmpty())
        CF_SKIP_SETUP(unavailable);
    TestRuntime::uninstallApp(AppId);
}

void tst_Qt6EndToEnd::cleanup()
{
    TestRuntime::uninstallApp(AppId);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_Qt6EndToEnd::qt6ProjectInstallsAndRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WalkFixture fixture;
    QVERIFY(createRealBuildFixture(
        &fixture, dir.path(), QStringLiteral("sixdemo.pro"), writeQt6Project));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("sixdemo"));
    WizardWalk::chooseTestBundle(&wizard, AppId, TestRuntime::Qt6Version);
    // No display in the test: Qt's offscreen platform plugin still makes real windows.
    const InstalledRun run = WizardWalk::buildInstallAndRun(
        &wizard, answerer, AppId, { QStringLiteral("--env=QT_QPA_PLATFORM=offscreen") });
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(QFileInfo(run.bundle).fileName(), QStringLiteral("sixdemo"));
    QVERIFY2(QRegularExpression(QStringLiteral("built with Qt 6\\.\\d+\\.\\d+, running on Qt "
                                               "6\\.\\d+\\.\\d+, window shown: hello from "
                                               "the data folder\n"))
                 .match(QString::fromUtf8(run.output))
                 .hasMatch(),
        run.output.constData());

    // The package asks for the Qt 6 branch of the runtime, not the Qt 5 one.
    const TestProcessResult info
        = WizardWalk::flatpak({ QStringLiteral("info"), QStringLiteral("--system"), AppId });
    const QString runtimeLine
        = QStringLiteral("Runtime: %1/%2/%3\n")
              .arg(TestRuntime::Platform, flatpakArch(), TestRuntime::Qt6Version);
    QVERIFY2(QString::fromUtf8(info.out).contains(runtimeLine), info.out.constData());
}

QTEST_MAIN(tst_Qt6EndToEnd)
#include "tst_qt6_e2e.moc"

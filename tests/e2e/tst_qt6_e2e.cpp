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
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Flatpak = QStringLiteral("/usr/bin/flatpak");
const QString AppId = QStringLiteral("org.crateforge.QtSixSample");
const int BuildTimeout = 1200000;

TestProcessResult run(const QStringList &args, int timeoutMs = 300000)
{
    return runTestProcess(Flatpak, args, QString(),
        { { QStringLiteral("LANG"), QStringLiteral("C.UTF-8") } }, QProcess::MergedChannels,
        timeoutMs);
}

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
    findChildOf<QLineEdit>(&wizard, QStringLiteral("textAppID"))->setText(AppId);
    WizardWalk::chooseTestRuntime(&wizard, TestRuntime::Qt6Version);
    findChildOf<QCheckBox>(&wizard, QStringLiteral("checkBuildExecutable"))->setChecked(false);
    wizard.next();
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard, BuildTimeout));
    const QByteArray log = readFile(fixture.buildPath + QStringLiteral("/build_log.txt"));
    QVERIFY2(answerer.unexpected().isEmpty(), log.right(4000).constData());
    const QString bundle = fixture.buildPath + QStringLiteral("/sixdemo");
    QVERIFY2(QFileInfo(bundle).size() > 0, log.right(4000).constData());

    const TestProcessResult install
        = run({ QStringLiteral("install"), QStringLiteral("--system"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), QStringLiteral("--bundle"), bundle });
    QVERIFY2(install.ran && install.exitCode == 0, install.out.constData());
    const TestProcessResult info
        = run({ QStringLiteral("info"), QStringLiteral("--system"), AppId });
    // The package asks for the Qt 6 branch of the runtime, not the Qt 5 one.
    const QString runtimeLine
        = QStringLiteral("Runtime: %1/%2/%3\n")
              .arg(TestRuntime::Platform, flatpakArch(), TestRuntime::Qt6Version);
    QVERIFY2(QString::fromUtf8(info.out).contains(runtimeLine), info.out.constData());

    // No display in the test: Qt's offscreen platform plugin still makes real windows.
    const TestProcessResult app = run({ QStringLiteral("run"), QStringLiteral("--system"),
        QStringLiteral("--env=QT_QPA_PLATFORM=offscreen"), AppId });
    QVERIFY2(app.ran && app.exitCode == 0, app.out.constData());
    QVERIFY2(QRegularExpression(QStringLiteral("built with Qt 6\\.\\d+\\.\\d+, running on Qt "
                                               "6\\.\\d+\\.\\d+, window shown: hello from "
                                               "the data folder\n"))
                 .match(QString::fromUtf8(app.out))
                 .hasMatch(),
        app.out.constData());
}

QTEST_MAIN(tst_Qt6EndToEnd)
#include "tst_qt6_e2e.moc"

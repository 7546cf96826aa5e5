// The wizard, offscreen, with the real /usr/bin/flatpak-builder and /usr/bin/flatpak against
// the local test runtime (scripts/make-test-runtime.sh; its SDKs have cmake and ninja): CMake
// projects built with the wizard's proposals, installed into the system installation and
// run. A Widgets project whose program prints a line from its shared library, both installed
// by the project's own rule, once for Qt 5 and once for Qt 6 (the runtime's 6.4 branch); one
// whose program and library have no install rule, which the wizard says before the build
// and installs through its own include file.

#include "buildwizard.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testruntime.h"
#include "testsetup.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString GreeterId = QStringLiteral("org.crateforge.CmakeGreeter");
const QString LonelyId = QStringLiteral("org.crateforge.CmakeLonely");

// A Widgets program of Qt qtMajor and its shared library in a folder of its own, both
// installed by the project's rule; the CMake files in src/, as some projects keep them.
bool writeGreeterProject(const QString &root, int qtMajor)
{
    const QByteArray qt = "Qt" + QByteArray::number(qtMajor);
    return writeTree(root,
        { { QStringLiteral("README"), "Greeter\n" },
            { QStringLiteral("src/CMakeLists.txt"),
                "cmake_minimum_required(VERSION 3.16)\n"
                "project(greeter LANGUAGES CXX)\n"
                "find_package("
                    + qt
                    + " REQUIRED COMPONENTS Widgets)\n"
                      "add_subdirectory(greeting)\n"
                      "add_executable(greeter main.cpp)\n"
                      "target_link_libraries(greeter PRIVATE greeting "
                    + qt
                    + "::Widgets)\n"
                      "install(TARGETS greeter greeting)\n" },
            { QStringLiteral("src/main.cpp"),
                "#include \"greeting.h\"\n"
                "#include <QWidget>\n"
                "#include <cstdio>\n"
                "int main()\n"
                "{\n"
                "    std::printf(\"%s (widgets %d)\\n\", qPrintable(greeting()),\n"
                "        int(sizeof(QWidget) > 0));\n"
                "    return 0;\n"
                "}\n" },
            { QStringLiteral("src/greeting/CMakeLists.txt"),
                "add_library(greeting SHARED greeting.cpp)\n"
                "target_include_directories(greeting PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})\n"
                "target_link_libraries(greeting PUBLIC "
                    + qt + "::Core)\n" },
            { QStringLiteral("src/greeting/greeting.h"),
                "#include <QString>\nQString greeting();\n" },
            { QStringLiteral("src/greeting/greeting.cpp"),
                "#include \"greeting.h\"\n"
                "QString greeting()\n"
                "{\n"
                "    return QStringLiteral(\"hello from libgreeting, built with Qt %1, running on "
                "Qt %2\")\n"
                "        .arg(QT_VERSION_STR, qVersion());\n"
                "}\n" } });
}

// A program and its library with no install rule at all, and a project() of its own in the
// library's folder.
bool writeLonelyProject(const QString &root)
{
    return writeTree(root,
        { { QStringLiteral("CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.16)\n"
              "project(lonely LANGUAGES CXX)\n"
              "add_subdirectory(core)\n"
              "add_executable(lonely main.cpp)\n"
              "target_link_libraries(lonely PRIVATE lonelycore)\n" },
            { QStringLiteral("main.cpp"),
                "#include <cstdio>\n"
                "const char *coreLine();\n"
                "int main() { std::printf(\"lonely: %s\\n\", coreLine()); return 0; }\n" },
            { QStringLiteral("core/CMakeLists.txt"),
                "project(lonelycore LANGUAGES CXX)\n"
                "add_library(lonelycore SHARED core.cpp)\n" },
            { QStringLiteral("core/core.cpp"),
                "const char *coreLine() { return \"installed by the include file\"; }\n" } });
}

} // namespace

class tst_CmakeEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void sharedLibraryProjectInstallsAndRuns_data();
    void sharedLibraryProjectInstallsAndRuns();
    void programWithoutInstallRuleGetsTheFix();
};

void tst_CmakeEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    const TestProcessResult cmake
        = WizardWalk::flatpak({ QStringLiteral("run"), QStringLiteral("--command=cmake"),
            TestRuntime::Sdk + QStringLiteral("//") + TestRuntime::Version,
            QStringLiteral("--version") });
    QVERIFY2(cmake.succeeded(),
        qPrintable(QStringLiteral("the test SDK has no cmake (scripts/make-test-runtime.sh "
                                  "installs it): ")
            + QString::fromUtf8(cmake.out)));
    TestRuntime::uninstallApp(GreeterId);
    TestRuntime::uninstallApp(LonelyId);
}

void tst_CmakeEndToEnd::cleanup()
{
    TestRuntime::uninstallApp(GreeterId);
    TestRuntime::uninstallApp(LonelyId);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_CmakeEndToEnd::sharedLibraryProjectInstallsAndRuns_data()
{
    QTest::addColumn<int>("qtMajor");
    QTest::addColumn<QString>("branch");
    QTest::addColumn<QString>("qtVersion");

    QTest::newRow("Qt 5") << 5 << TestRuntime::Version << QStringLiteral("5.15");
    QTest::newRow("Qt 6") << 6 << TestRuntime::Qt6Version << QStringLiteral("6.4");
}

void tst_CmakeEndToEnd::sharedLibraryProjectInstallsAndRuns()
{
    QFETCH(int, qtMajor);
    QFETCH(QString, branch);
    QFETCH(QString, qtVersion);
    const QString unavailable = TestRuntime::unavailableReason(branch);
    if (!unavailable.isEmpty())
        CF_SKIP_SETUP(unavailable);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WalkFixture fixture;
    QVERIFY(createRealBuildFixture(&fixture, dir.path(), QStringLiteral("src/CMakeLists.txt"),
        [qtMajor](const QString &root) { return writeGreeterProject(root, qtMajor); }));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    // The command is the program the project installs.
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("greeter"));
    // The test runtime, when it is the runtime proposed (a developer's machine may hold
    // others), is proposed in the branch of the project's Qt.
    if (findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntime"))->currentText()
        == TestRuntime::Platform)
        QCOMPARE(findChildOf<QComboBox>(&wizard, QStringLiteral("comboRuntimeVer"))->currentText(),
            branch);
    WizardWalk::chooseTestBundle(&wizard, GreeterId, branch);
    const InstalledRun run = WizardWalk::buildInstallAndRun(&wizard, answerer, GreeterId);
    // The project installs everything: no question about install rules.
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(QFileInfo(run.bundle).fileName(), QStringLiteral("greeter"));
    const QString line = QStringLiteral("hello from libgreeting, built with Qt %1.").arg(qtVersion);
    QVERIFY2(QString::fromUtf8(run.output).contains(line), run.output.constData());
    QVERIFY2(QString::fromUtf8(run.output).contains(QStringLiteral("running on Qt ") + qtVersion),
        run.output.constData());
}

void tst_CmakeEndToEnd::programWithoutInstallRuleGetsTheFix()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WalkFixture fixture;
    QVERIFY(createRealBuildFixture(
        &fixture, dir.path(), QStringLiteral("CMakeLists.txt"), writeLonelyProject));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("lonely"));
    WizardWalk::chooseTestBundle(&wizard, LonelyId);
    answerer.expectButton(QStringLiteral("Install Them"));
    const InstalledRun run = WizardWalk::buildInstallAndRun(&wizard, answerer, LonelyId);
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Programs not installed"));
    QVERIFY2(answerer.seen().last().text.contains(QStringLiteral("lonely")),
        qPrintable(answerer.seen().last().text));
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QCOMPARE(QFileInfo(run.bundle).fileName(), QStringLiteral("lonely"));
    QVERIFY2(
        run.output.contains("lonely: installed by the include file\n"), run.output.constData());
    // The project's files are as the developer left them.
    QCOMPARE(readFile(fixture.projectDir + QStringLiteral("/CMakeLists.txt")).count("install("), 0);
}

QTEST_MAIN(tst_CmakeEndToEnd)
#include "tst_cmake_e2e.moc"

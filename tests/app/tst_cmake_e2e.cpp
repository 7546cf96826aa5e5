// The wizard, offscreen, with the real /usr/bin/flatpak-builder and /usr/bin/flatpak against
// the local test runtime (scripts/make-test-runtime.sh; its SDK has cmake and ninja): CMake
// projects built with the wizard's proposals, installed into the system installation and
// run. One Qt 5 Widgets project whose program prints a line from its shared library, both
// installed by the project's own rule; one whose program and library have no install rule,
// which the wizard says before the build and installs through its own include file.

#include "buildwizard.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testruntime.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString Flatpak = QStringLiteral("/usr/bin/flatpak");
const QString GreeterId = QStringLiteral("org.crateforge.CmakeGreeter");
const QString LonelyId = QStringLiteral("org.crateforge.CmakeLonely");
const int BuildTimeout = 1200000;

TestProcessResult run(const QStringList &args, int timeoutMs = 300000)
{
    return runTestProcess(Flatpak, args, QString(),
        { { QStringLiteral("LANG"), QStringLiteral("C.UTF-8") } }, QProcess::MergedChannels,
        timeoutMs);
}

// A Qt 5 Widgets program and its shared library in a folder of its own, both installed by
// the project's rule; the CMake files in src/, as some projects keep them.
bool writeGreeterProject(const QString &root)
{
    return writeTree(root,
        { { QStringLiteral("README"), "Greeter\n" },
            { QStringLiteral("src/CMakeLists.txt"),
                "cmake_minimum_required(VERSION 3.16)\n"
                "project(greeter LANGUAGES CXX)\n"
                "find_package(Qt5 REQUIRED COMPONENTS Widgets)\n"
                "add_subdirectory(greeting)\n"
                "add_executable(greeter main.cpp)\n"
                "target_link_libraries(greeter PRIVATE greeting Qt5::Widgets)\n"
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
                "target_link_libraries(greeting PUBLIC Qt5::Core)\n" },
            { QStringLiteral("src/greeting/greeting.h"),
                "#include <QString>\nQString greeting();\n" },
            { QStringLiteral("src/greeting/greeting.cpp"),
                "#include \"greeting.h\"\n"
                "QString greeting()\n"
                "{\n"
                "    return QStringLiteral(\"hello from libgreeting, Qt %1\").arg(qVersion());\n"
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
    void sharedLibraryProjectInstallsAndRuns();
    void programWithoutInstallRuleGetsTheFix();

private:
    // Walks the wizard to page 3 for the project; the ID and the runtime are chosen there.
    bool toConfigPage(BuildWizard *wizard, ModalAnswerer *answerer, const WalkFixture &fixture,
        const QString &appId);
    // Installs the bundle and runs the application; its output.
    QByteArray installAndRun(const QString &bundle, const QString &appId);
};

void tst_CmakeEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    const TestProcessResult cmake = run({ QStringLiteral("run"), QStringLiteral("--command=cmake"),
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

bool tst_CmakeEndToEnd::toConfigPage(
    BuildWizard *wizard, ModalAnswerer *answerer, const WalkFixture &fixture, const QString &appId)
{
    if (!WizardWalk::showAtConfigPage(wizard, answerer, fixture))
        return false;
    findChildOf<QLineEdit>(wizard, QStringLiteral("textAppID"))->setText(appId);
    WizardWalk::chooseTestRuntime(wizard);
    findChildOf<QCheckBox>(wizard, QStringLiteral("checkBuildExecutable"))->setChecked(false);
    return true;
}

QByteArray tst_CmakeEndToEnd::installAndRun(const QString &bundle, const QString &appId)
{
    const TestProcessResult install
        = run({ QStringLiteral("install"), QStringLiteral("--system"), QStringLiteral("-y"),
            QStringLiteral("--noninteractive"), QStringLiteral("--bundle"), bundle });
    if (!install.succeeded())
        return "install failed: " + install.out;
    const TestProcessResult app = run({ QStringLiteral("run"), QStringLiteral("--system"), appId });
    return app.succeeded() ? app.out : "run failed: " + app.out;
}

void tst_CmakeEndToEnd::sharedLibraryProjectInstallsAndRuns()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    WalkFixture fixture;
    QVERIFY(createRealBuildFixture(
        &fixture, dir.path(), QStringLiteral("src/CMakeLists.txt"), writeGreeterProject));

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(toConfigPage(&wizard, &answerer, fixture, GreeterId));
    // The command is the program the project installs.
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("greeter"));
    wizard.next();
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard, BuildTimeout));
    const QByteArray log = readFile(fixture.buildPath + QStringLiteral("/build_log.txt"));
    // The project installs everything: no question about install rules.
    for (const SeenDialog &seen : answerer.seen())
        QVERIFY2(seen.title != QLatin1String("Programs not installed"), qPrintable(seen.text));
    const QString bundle = fixture.buildPath + QStringLiteral("/greeter");
    QVERIFY2(QFileInfo(bundle).size() > 0, log.right(4000).constData());

    const QByteArray out = installAndRun(bundle, GreeterId);
    QVERIFY2(out.contains("hello from libgreeting, Qt 5.15"), out.constData());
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
    QVERIFY(toConfigPage(&wizard, &answerer, fixture, LonelyId));
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("lonely"));
    answerer.expectButton(QStringLiteral("Install Them"));
    wizard.next();
    QCOMPARE(answerer.pending(), 0);
    QCOMPARE(answerer.seen().last().title, QStringLiteral("Programs not installed"));
    QVERIFY2(answerer.seen().last().text.contains(QStringLiteral("lonely")),
        qPrintable(answerer.seen().last().text));
    QCOMPARE(wizard.currentId(), 4);
    QVERIFY(WizardWalk::waitForFinishPage(&wizard, BuildTimeout));
    const QByteArray log = readFile(fixture.buildPath + QStringLiteral("/build_log.txt"));
    QVERIFY2(answerer.unexpected().isEmpty(), log.right(4000).constData());
    const QString bundle = fixture.buildPath + QStringLiteral("/lonely");
    QVERIFY2(QFileInfo(bundle).size() > 0, log.right(4000).constData());

    const QByteArray out = installAndRun(bundle, LonelyId);
    QVERIFY2(out.contains("lonely: installed by the include file\n"), out.constData());
    // The project's files are as the developer left them.
    QCOMPARE(readFile(fixture.projectDir + QStringLiteral("/CMakeLists.txt")).count("install("), 0);
}

QTEST_MAIN(tst_CmakeEndToEnd)
#include "tst_cmake_e2e.moc"

// An SDK's own cmake run in its sandbox on a project, with the real flatpak and the test SDK:
// what it makes of the project, what the project's own code can reach while it configures, and
// why it may not run.
#include "cmakeevaluator.h"
#include "cmakeprojectreader.h"
#include "testfiles.h"
#include "testruntime.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class tst_CmakeEvaluator : public QObject {
    Q_OBJECT

private slots:
    void sdkSandbox();
    void sdkSandboxKeepsTheProjectReadOnly();
    void failuresAreReported_data();
    void failuresAreReported();
};

namespace {

QString testSdk()
{
    return TestRuntime::Sdk + QStringLiteral("//") + TestRuntime::Version;
}

} // namespace

void tst_CmakeEvaluator::sdkSandbox()
{
    CF_SKIP_WITHOUT_TEST_RUNTIME();
    // A scope a plain reading takes the first branch of, a program renamed by OUTPUT_NAME, a
    // library in a sub-folder and a program without an install rule.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(),
        { { "src/CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.16)\nproject(greeter LANGUAGES CXX)\n"
              "find_package(Qt5 COMPONENTS Widgets REQUIRED)\nadd_subdirectory(lib)\n"
              "if(WITH_QML)\n  add_executable(greeter-qml main.cpp)\nelse()\n"
              "  add_executable(greeter main.cpp)\n"
              "  set_target_properties(greeter PROPERTIES OUTPUT_NAME greet-me)\n"
              "  install(TARGETS greeter)\nendif()\nadd_executable(helper main.cpp)\n" },
            { "src/lib/CMakeLists.txt", "add_library(greet SHARED greet.cpp)\n" },
            { "src/main.cpp", "int main() { return 0; }\n" },
            { "src/lib/greet.cpp", "int greet() { return 1; }\n" } }));
    CmakeEvaluator evaluator;
    QSignalSpy finished(&evaluator, SIGNAL(finished()));
    evaluator.start(QStringLiteral("flatpak"), testSdk(), dir.filePath("src/CMakeLists.txt"),
        dir.filePath("src"));
    QVERIFY(evaluator.isRunning());
    QVERIFY(finished.wait(CmakeEvaluator::timeoutMs + 10000));
    QCOMPARE(finished.count(), 1);
    QVERIFY2(evaluator.succeeded(), qPrintable(evaluator.problem()));
    const CmakeProject &project = evaluator.project();
    QCOMPARE(project.name, QStringLiteral("greeter"));
    QCOMPARE(CmakeProjectReader::programTargets(project), QStringList({ "greet-me", "helper" }));
    QCOMPARE(CmakeProjectReader::uninstalledPrograms(project), QStringList({ "helper" }));
    QCOMPARE(CmakeProjectReader::uninstalledLibraries(project), QStringList({ "greet" }));
    QVERIFY(!evaluator.isRunning());
}

void tst_CmakeEvaluator::sdkSandboxKeepsTheProjectReadOnly()
{
    // The project's execute_process() and file(WRITE) run in the sandbox: they can write
    // neither into the project nor anywhere else on the host.
    CF_SKIP_WITHOUT_TEST_RUNTIME();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString outside = dir.filePath(QStringLiteral("outside-mark"));
    const QString inside = dir.filePath(QStringLiteral("src/inside-mark"));
    QVERIFY(writeTree(dir.path(),
        { { "src/CMakeLists.txt",
            QStringLiteral("cmake_minimum_required(VERSION 3.16)\nproject(x NONE)\n"
                           "execute_process(COMMAND touch %1 %2)\n"
                           "file(WRITE %2.2 \"\")\nadd_custom_target(x ALL)\n")
                .arg(outside, inside)
                .toUtf8() } }));
    CmakeEvaluator evaluator;
    QSignalSpy finished(&evaluator, SIGNAL(finished()));
    evaluator.start(QStringLiteral("flatpak"), testSdk(), dir.filePath("src/CMakeLists.txt"),
        dir.filePath("src"));
    QVERIFY(finished.wait(CmakeEvaluator::timeoutMs + 10000));
    QVERIFY(!QFileInfo::exists(inside));
    QVERIFY(!QFileInfo::exists(inside + ".2"));
    QVERIFY(!QFileInfo::exists(outside));
    // file(WRITE) into a read-only folder is an error of the project, said as cmake says it.
    QVERIFY(!evaluator.succeeded());
    QVERIFY2(evaluator.problem().contains(QLatin1String("Read-only file system")),
        qPrintable(evaluator.problem()));
}

void tst_CmakeEvaluator::failuresAreReported_data()
{
    QTest::addColumn<bool>("needsRuntime");
    QTest::addColumn<QString>("sdk");
    QTest::addColumn<QByteArray>("listFile");
    QTest::addColumn<QString>("said"); // a part of the reason given

    const QByteArray plain = "cmake_minimum_required(VERSION 3.16)\nproject(x NONE)\n";
    QTest::newRow("no SDK") << false << QString() << plain << "no SDK";
    QTest::newRow("SDK not installed")
        << false << "org.example.NotThere//0.1" << plain << "NotThere";
    QTest::newRow("package the SDK lacks")
        << true << testSdk()
        << QByteArray("cmake_minimum_required(VERSION 3.16)\nproject(x CXX)\n"
                      "find_package(Qt7Widgets REQUIRED)\n")
        << "Qt7Widgets";
}

void tst_CmakeEvaluator::failuresAreReported()
{
    QFETCH(bool, needsRuntime);
    QFETCH(QString, sdk);
    QFETCH(QByteArray, listFile);
    QFETCH(QString, said);
    if (needsRuntime)
        CF_SKIP_WITHOUT_TEST_RUNTIME();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(), { { "CMakeLists.txt", listFile } }));
    CmakeEvaluator evaluator;
    QSignalSpy finished(&evaluator, SIGNAL(finished()));
    evaluator.start(QStringLiteral("flatpak"), sdk, dir.filePath("CMakeLists.txt"), dir.path());
    QVERIFY(finished.wait(CmakeEvaluator::timeoutMs + 10000));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!evaluator.succeeded());
    QVERIFY(evaluator.project().targets.isEmpty());
    QVERIFY2(evaluator.problem().contains(said), qPrintable(evaluator.problem()));
}

QTEST_GUILESS_MAIN(tst_CmakeEvaluator)
#include "tst_cmakeevaluator.moc"

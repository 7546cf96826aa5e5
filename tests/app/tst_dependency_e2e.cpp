// The wizard, offscreen, with the real /usr/bin/flatpak-builder and /usr/bin/flatpak against
// the local test runtime (scripts/make-test-runtime.sh; its SDK has cmake and ninja): a small
// C library that the runtime lacks, packed by the test into a tar.gz archive kept in the
// project, added on the Modules tab as a dependency module (cmake-ninja, its checksum
// computed by the dialog) and built before a Qt 5 program that links it; the package is
// installed into the system installation and the program prints a line from the library.

#include "buildwizard.h"
#include "testfiles.h"
#include "testprocess.h"
#include "testruntime.h"
#include "wizardtestsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString AppId = QStringLiteral("org.crateforge.DependencyGreeter");

// The library as its developers publish it: a folder greet-1.0 with a C source, its header
// and CMake files that install both.
bool writeLibrary(const QString &root)
{
    return writeTree(root,
        { { QStringLiteral("greet-1.0/CMakeLists.txt"),
              "cmake_minimum_required(VERSION 3.13)\n"
              "project(greet LANGUAGES C)\n"
              "add_library(greet SHARED greet.c)\n"
              "install(TARGETS greet LIBRARY DESTINATION lib)\n"
              "install(FILES greet.h DESTINATION include)\n" },
            { QStringLiteral("greet-1.0/greet.h"),
                "#ifndef GREET_H\n#define GREET_H\n"
                "#ifdef __cplusplus\nextern \"C\" {\n#endif\n"
                "const char *greet_line(void);\n"
                "#ifdef __cplusplus\n}\n#endif\n#endif\n" },
            { QStringLiteral("greet-1.0/greet.c"),
                "#include \"greet.h\"\n"
                "const char *greet_line(void) { return \"hello from libgreet, a dependency "
                "module\"; }\n" } });
}

} // namespace

class tst_DependencyEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void libraryBuiltBeforeTheProgram();
};

void tst_DependencyEndToEnd::initTestCase()
{
    const QString unavailable = TestRuntime::unavailableReason();
    QVERIFY2(unavailable.isEmpty(), qPrintable(unavailable));
    TestRuntime::uninstallApp(AppId);
}

void tst_DependencyEndToEnd::cleanup()
{
    TestRuntime::uninstallApp(AppId);
    QTRY_VERIFY(QApplication::topLevelWidgets().isEmpty());
}

void tst_DependencyEndToEnd::libraryBuiltBeforeTheProgram()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The archive is made from a folder beside the project and kept in it, as a project keeps
    // the sources of a library it needs.
    const QString libraryDir = dir.filePath(QStringLiteral("library"));
    QVERIFY(writeLibrary(libraryDir));
    const auto writeProject = [&libraryDir](const QString &project) {
        if (!writeTree(project,
                { { QStringLiteral("greeter.pro"),
                      "TEMPLATE = app\n"
                      "TARGET = greeter\n"
                      "CONFIG += console\n"
                      "QT = core\n"
                      "SOURCES += main.cpp\n"
                      "INCLUDEPATH += /app/include\n"
                      "LIBS += -L/app/lib -lgreet\n" },
                    { QStringLiteral("main.cpp"),
                        "#include <QCoreApplication>\n"
                        "#include <greet.h>\n"
                        "#include <cstdio>\n"
                        "int main(int argc, char **argv)\n"
                        "{\n"
                        "    QCoreApplication app(argc, argv);\n"
                        "    std::printf(\"%s (Qt %s)\\n\", greet_line(), qVersion());\n"
                        "    return 0;\n"
                        "}\n" } }))
            return false;
        if (!QDir().mkpath(project + QStringLiteral("/deps")))
            return false;
        const TestProcessResult tar = runTestProcess(QStringLiteral("tar"),
            { QStringLiteral("-czf"), project + QStringLiteral("/deps/greet-1.0.tar.gz"),
                QStringLiteral("-C"), libraryDir, QStringLiteral("greet-1.0") });
        return tar.succeeded();
    };
    WalkFixture fixture;
    QVERIFY(
        createRealBuildFixture(&fixture, dir.path(), QStringLiteral("greeter.pro"), writeProject));
    const QString archive = fixture.projectDir + QStringLiteral("/deps/greet-1.0.tar.gz");
    QVERIFY(QFileInfo(archive).size() > 0);

    ModalAnswerer answerer;
    BuildWizard wizard;
    QVERIFY(WizardWalk::showAtConfigPage(&wizard, &answerer, fixture));
    WizardWalk::chooseTestBundle(&wizard, AppId);
    QCOMPARE(findChildOf<QLineEdit>(&wizard, QStringLiteral("textExeCmd"))->text(),
        QStringLiteral("greeter"));

    // On the Modules tab, as a user adds it: name, the archive, its checksum computed.
    answerer.expect([archive](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("textName"))
            ->setText(QStringLiteral("greet"));
        dialog->findChild<QLineEdit *>(QStringLiteral("textLocation"))->setText(archive);
        dialog->findChild<QPushButton *>(QStringLiteral("buttonChecksum"))->click();
        dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))
            ->button(QDialogButtonBox::Ok)
            ->click();
    });
    findChildOf<QPushButton>(&wizard, QStringLiteral("buttonDependencyAdd"))->click();
    QCOMPARE(answerer.pending(), 0);

    const InstalledRun run = WizardWalk::buildInstallAndRun(&wizard, answerer, AppId);
    QVERIFY2(run.failure.isEmpty(), qPrintable(run.failure));
    QVERIFY2(run.output.contains("hello from libgreet, a dependency module (Qt 5.15"),
        run.output.constData());
    // flatpak-builder built the library's module first, from the archive the dialog summed.
    const QByteArray manifest = readFile(fixture.buildPath + QStringLiteral("/manifest.json"));
    QVERIFY2(manifest.indexOf("\"name\": \"greet\"") >= 0
            && manifest.indexOf("\"name\": \"greet\"") < manifest.indexOf("\"name\": \"greeter\""),
        manifest.constData());
    QVERIFY2(run.log.contains("Building module greet"), run.log.right(4000).constData());
    // The settings file of the build keeps the module for the next one.
    QVERIFY(readFile(fixture.buildPath + QStringLiteral("/crateforge.json"))
                .contains("\"dependencies\""));
}

QTEST_MAIN(tst_DependencyEndToEnd)
#include "tst_dependency_e2e.moc"

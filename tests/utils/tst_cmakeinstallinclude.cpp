#include "cmakeinstallinclude.h"
#include "testfiles.h"
#include "testprocess.h"

#include <QtTest>

// The include file that installs what a CMake project does not, through the real cmake: the
// targets land in the prefix, a nested project() and a target of another folder included,
// and no name from outside ever becomes CMake code.
class tst_CmakeInstallInclude : public QObject {
    Q_OBJECT

private slots:
    void targetNames_data();
    void targetNames();
    void installsThroughCmake();
};

void tst_CmakeInstallInclude::targetNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("usable");

    QTest::newRow("plain") << "viewer" << true;
    QTest::newRow("dots, plus, minus, underscore") << "my_tool-2.0+x" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("space") << "my tool" << false;
    QTest::newRow("quote ends the argument") << "a\")\nfile(REMOVE_RECURSE /)#" << false;
    QTest::newRow("variable reference") << "${CMAKE_COMMAND}" << false;
    QTest::newRow("generator expression") << "$<TARGET_FILE:x>" << false;
    QTest::newRow("list separator") << "a;b" << false;
    QTest::newRow("imported namespace") << "Qt5::Widgets" << false;
    QTest::newRow("bracket closing") << "]]" << false;
    QTest::newRow("trailing line break") << "viewer\n" << false;
}

void tst_CmakeInstallInclude::targetNames()
{
    QFETCH(QString, name);
    QFETCH(bool, usable);

    QCOMPARE(CmakeInstallInclude::isTargetName(name), usable);
    QStringList lines { QStringLiteral("left over") };
    QCOMPARE(CmakeInstallInclude::lines({ QStringLiteral("ok"), name }, &lines), usable);
    if (usable)
        QVERIFY(lines.join('\n').contains('"' + name + '"'));
    else
        QVERIFY(lines.isEmpty());
}

void tst_CmakeInstallInclude::installsThroughCmake()
{
    QTemporaryDir dir;
    // The program lies in the top folder, its library in a folder with a project() of its
    // own: the file is read after both project() calls, before either target exists.
    QVERIFY(writeTree(dir.path(),
        { { "src/CMakeLists.txt",
              "cmake_minimum_required(VERSION 3.16)\nproject(demo C)\nadd_subdirectory(lib)\n"
              "add_executable(demo main.c)\ntarget_link_libraries(demo greeting)\n"
              "add_executable(installed main.c)\ntarget_link_libraries(installed greeting)\n"
              "install(TARGETS installed DESTINATION bin)\n" },
            { "src/main.c", "int greeting(void);\nint main(void) { return greeting(); }\n" },
            { "src/lib/CMakeLists.txt", "project(greeting C)\nadd_library(greeting SHARED g.c)\n" },
            { "src/lib/g.c", "int greeting(void) { return 0; }\n" } }));
    QStringList lines;
    QVERIFY(CmakeInstallInclude::lines({ "demo", "greeting", "gone" }, &lines));
    // The build hands it over as a flatpak-builder script source, which starts with this.
    const QString include = dir.filePath(CmakeInstallInclude::fileName());
    QVERIFY(writeFile(include, "#!/bin/sh\n" + lines.join('\n').toUtf8() + '\n'));

    const QString build = dir.filePath("build");
    TestProcessResult r = runTestProcess("cmake",
        { "-S", dir.filePath("src"), "-B", build, "-DCMAKE_INSTALL_PREFIX=" + dir.filePath("app"),
            "-DCMAKE_PROJECT_INCLUDE=" + include },
        dir.path(), {}, QProcess::MergedChannels);
    QVERIFY2(r.succeeded(), r.out.constData());
    // A name the project does not define is said, not an error.
    QVERIFY2(r.out.contains("no target gone to install"), r.out.constData());
    r = runTestProcess("cmake", { "--build", build }, dir.path(), {}, QProcess::MergedChannels);
    QVERIFY2(r.succeeded(), r.out.constData());
    r = runTestProcess("cmake", { "--install", build }, dir.path(), {}, QProcess::MergedChannels);
    QVERIFY2(r.succeeded(), r.out.constData());
    QVERIFY(QFileInfo(dir.filePath("app/bin/demo")).isExecutable());
    QVERIFY(QFileInfo(dir.filePath("app/bin/installed")).isExecutable());
    QVERIFY(QFileInfo::exists(dir.filePath("app/lib/libgreeting.so")));
    // Installed once, though project() ran twice.
    QCOMPARE(r.out.count("app/bin/demo\n"), 1);
    // The installed program finds its library where the rule put it.
    r = runTestProcess(dir.filePath("app/bin/demo"), {}, dir.path(),
        { { "LD_LIBRARY_PATH", dir.filePath("app/lib") } });
    QVERIFY(r.succeeded());
}

QTEST_GUILESS_MAIN(tst_CmakeInstallInclude)
#include "tst_cmakeinstallinclude.moc"

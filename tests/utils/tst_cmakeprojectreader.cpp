#include "cmakeprojectreader.h"
#include "testfiles.h"

#include <QtTest>

#include <sys/stat.h>

using FileTree = QMap<QString, QByteArray>;
Q_DECLARE_METATYPE(FileTree)

// The plain reading of CMake projects: the name, the targets and which of them the project
// installs, for each way of writing them, and the Qt it asks for.
class tst_CmakeProjectReader : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void listsOfPrograms();
    void qtMajor_data();
    void qtMajor();
    void folderOutsideTheTree_data();
    void folderOutsideTheTree();
    void unreadableProject();
    void listFileThatIsNoPlainFile();
};

namespace {

// One target as "NAME KIND[ installed] FILE", FILE relative to the test folder.
QStringList describe(const CmakeProject &project, const QString &root)
{
    static const char *const kinds[] = { "program", "shared", "module", "static" };
    QStringList out;
    for (const CmakeTarget &target : project.targets)
        out << QStringLiteral("%1 %2%3 %4")
                   .arg(target.name, QLatin1String(kinds[target.kind]),
                       target.installed ? QStringLiteral(" installed") : QString(),
                       QDir(root).relativeFilePath(target.listFile));
    return out;
}

} // namespace

void tst_CmakeProjectReader::read_data()
{
    QTest::addColumn<FileTree>("files");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("targets");

    QTest::newRow("program installed")
        << FileTree { { "CMakeLists.txt",
               "cmake_minimum_required(VERSION 3.16)\nproject(viewer VERSION 1.0 LANGUAGES CXX)\n"
               "add_executable(viewer main.cpp)\ninstall(TARGETS viewer)\n" } }
        << "viewer" << QStringList { "viewer program installed CMakeLists.txt" };
    QTest::newRow("commands in any case, comments, quotes, continued lines")
        << FileTree { { "CMakeLists.txt",
               "PROJECT( \"My Tool\" ) # the name\n"
               "#[[ add_executable(commented main.cpp) ]]\n"
               "# add_executable(alsocommented main.cpp)\n"
               "ADD_EXECUTABLE(\n  \"tool\"   # the program\n  main.cpp\n)\n"
               "Install(TARGETS tool\n  RUNTIME DESTINATION \"${CMAKE_INSTALL_\\\n"
               "BINDIR}\")\n"
               "message(\"add_executable(inamessage x.cpp)\")\n"
               "set(TEXT [=[\nadd_executable(inabracket x.cpp)\n]=])\n" } }
        << "My Tool" << QStringList { "tool program installed CMakeLists.txt" };
    QTest::newRow("Qt's forms, imported and alias targets skipped")
        << FileTree { { "CMakeLists.txt",
               "project(qtforms)\n"
               "qt_add_executable(six main.cpp)\nqt5_add_executable(five main.cpp)\n"
               "qt6_add_executable(sixagain MANUAL_FINALIZATION main.cpp)\n"
               "add_executable(tool IMPORTED)\nadd_executable(alias ALIAS six)\n"
               "add_library(ext SHARED IMPORTED)\nadd_library(ns::lib ALIAS five)\n"
               "install(TARGETS six five)\n" } }
        << "qtforms"
        << QStringList { "six program installed CMakeLists.txt",
               "five program installed CMakeLists.txt", "sixagain program CMakeLists.txt" };
    QTest::newRow("library kinds")
        << FileTree { { "CMakeLists.txt",
               "project(libs)\nadd_library(shared SHARED a.cpp)\nadd_library(plugin MODULE a.cpp)\n"
               "add_library(plain a.cpp)\nadd_library(objects OBJECT a.cpp)\n"
               "set(BUILD_SHARED_LIBS ON)\nadd_library(followsoption a.cpp)\n"
               "qt_add_library(qtlib a.cpp)\nqt_add_library(qtstatic STATIC a.cpp)\n"
               "install(TARGETS shared plugin LIBRARY DESTINATION lib)\n" } }
        << "libs"
        << QStringList { "shared shared installed CMakeLists.txt",
               "plugin module installed CMakeLists.txt", "plain static CMakeLists.txt",
               "objects static CMakeLists.txt", "followsoption shared CMakeLists.txt",
               "qtlib shared CMakeLists.txt", "qtstatic static CMakeLists.txt" };
    QTest::newRow("names from variables and the project's name")
        << FileTree { { "CMakeLists.txt",
               "project(demo)\nset(APP_NAME ${PROJECT_NAME}-app)\nset(LIB \"${APP_NAME}core\")\n"
               "add_library(${LIB} SHARED a.cpp)\nadd_executable(${APP_NAME} main.cpp)\n"
               "add_executable(${FROM_OUTSIDE} main.cpp)\n"
               "install(TARGETS ${APP_NAME} ${LIB})\n" } }
        << "demo"
        << QStringList { "demo-appcore shared installed CMakeLists.txt",
               "demo-app program installed CMakeLists.txt" };
    QTest::newRow("installed through a list variable")
        << FileTree { { "CMakeLists.txt",
               "project(lists)\nadd_executable(one a.cpp)\nadd_executable(two a.cpp)\n"
               "set(PROGRAMS one two)\ninstall(TARGETS ${PROGRAMS} DESTINATION bin)\n" } }
        << "lists"
        << QStringList { "one program installed CMakeLists.txt",
               "two program installed CMakeLists.txt" };
    QTest::newRow("subdirectories: targets and install rules in each")
        << FileTree { { "CMakeLists.txt",
                          "project(tree)\nadd_subdirectory(lib)\nadd_subdirectory(app)\n"
                          "install(TARGETS greeter)\n" },
               { "lib/CMakeLists.txt",
                   "add_library(greeting SHARED greeting.cpp)\n"
                   "install(TARGETS greeting LIBRARY DESTINATION lib)\n" },
               { "app/CMakeLists.txt",
                   "project(inner)\nadd_executable(greeter main.cpp)\n"
                   "add_executable(${PROJECT_NAME}-helper helper.cpp)\n" } }
        << "tree"
        << QStringList { "greeting shared installed lib/CMakeLists.txt",
               "greeter program installed app/CMakeLists.txt",
               "inner-helper program app/CMakeLists.txt" };
    QTest::newRow("a subdirectory's variables stay in it") << FileTree {
        { "CMakeLists.txt",
            "project(scopes)\nadd_subdirectory(sub)\nadd_executable(${NAME} a.cpp)\n" },
        { "sub/CMakeLists.txt", "set(NAME fromsub)\nadd_executable(${NAME} a.cpp)\n" }
    } << "scopes" << QStringList { "fromsub program sub/CMakeLists.txt" };
    QTest::newRow("included .cmake file read in place, CMake's modules skipped")
        << FileTree { { "CMakeLists.txt",
                          "project(inc)\ninclude(GNUInstallDirs)\n"
                          "include(cmake/targets.cmake)\ninstall(TARGETS ${MAIN})\n" },
               { "cmake/targets.cmake", "set(MAIN incmain)\nadd_executable(${MAIN} a.cpp)\n" } }
        << "inc" << QStringList { "incmain program installed cmake/targets.cmake" };
    QTest::newRow("other platforms' blocks and function bodies skipped")
        << FileTree { { "CMakeLists.txt",
               "project(platforms)\n"
               "if(WIN32)\n  add_executable(windowsonly a.cpp)\nelseif(APPLE)\n"
               "  add_executable(maconly a.cpp)\nelse()\n  add_executable(linux a.cpp)\nendif()\n"
               "if(NOT APPLE)\n  install(TARGETS linux)\nelse()\n  add_executable(mac a.cpp)\n"
               "endif()\n"
               "if(WITH_TOOLS)\n  add_executable(tools a.cpp)\nelse()\n"
               "  add_executable(notools a.cpp)\nendif()\n"
               "function(make_tool name)\n  add_executable(${name} a.cpp)\n"
               "  add_executable(infunction a.cpp)\nendfunction()\n" } }
        << "platforms"
        << QStringList { "linux program installed CMakeLists.txt", "tools program CMakeLists.txt",
               "notools program CMakeLists.txt" };
    QTest::newRow("no project(), no targets")
        << FileTree { { "CMakeLists.txt", "message(STATUS \"nothing here\")\n" } } << QString()
        << QStringList();
    QTest::newRow("unclosed command: what came before it is kept")
        << FileTree { { "CMakeLists.txt",
               "project(broken)\nadd_executable(kept a.cpp)\n"
               "add_executable(lost a.cpp\n" } }
        << "broken" << QStringList { "kept program CMakeLists.txt" };
}

void tst_CmakeProjectReader::read()
{
    QFETCH(FileTree, files);
    QFETCH(QString, name);
    QFETCH(QStringList, targets);

    QTemporaryDir dir;
    QVERIFY(writeTree(dir.path(), files));
    const CmakeProject project = CmakeProjectReader::read(dir.filePath("CMakeLists.txt"));
    QVERIFY(project.readable);
    QCOMPARE(project.name, name);
    QCOMPARE(describe(project, dir.path()), targets);
}

// Which programs are proposed, and which lack an install rule.
void tst_CmakeProjectReader::listsOfPrograms()
{
    QTemporaryDir dir;
    QVERIFY(writeTree(dir.path(),
        { { "CMakeLists.txt",
            "project(p)\nadd_executable(helper a.cpp)\nadd_executable(main a.cpp)\n"
            "add_library(core SHARED a.cpp)\nadd_library(plug MODULE a.cpp)\n"
            "add_library(inner STATIC a.cpp)\ninstall(TARGETS main plug)\n" } }));
    CmakeProject project = CmakeProjectReader::read(dir.filePath("CMakeLists.txt"));
    // The installed program first: it is the one a package holds.
    QCOMPARE(CmakeProjectReader::programTargets(project), (QStringList { "main", "helper" }));
    QCOMPARE(CmakeProjectReader::uninstalledPrograms(project), QStringList { "helper" });
    QCOMPARE(CmakeProjectReader::uninstalledLibraries(project), QStringList { "core" });

    // An install rule naming what the reading cannot resolve may install helper: no
    // program is called uninstalled then.
    QVERIFY(writeFile(dir.filePath("CMakeLists.txt"),
        "project(p)\nadd_executable(helper a.cpp)\ninstall(TARGETS ${OUTSIDE})\n"));
    project = CmakeProjectReader::read(dir.filePath("CMakeLists.txt"));
    QVERIFY(project.installUnknown);
    QVERIFY(CmakeProjectReader::uninstalledPrograms(project).isEmpty());
    QCOMPARE(CmakeProjectReader::programTargets(project), QStringList { "helper" });
}

void tst_CmakeProjectReader::qtMajor_data()
{
    QTest::addColumn<QByteArray>("lists");
    QTest::addColumn<QList<int>>("qtMajors");
    QTest::addColumn<int>("qtMajor");

    QTest::newRow("Qt 5") << QByteArray("find_package(Qt5 REQUIRED COMPONENTS Widgets)\n")
                          << QList<int> { 5 } << 5;
    QTest::newRow("Qt 6 with a version, in any case")
        << QByteArray("FIND_PACKAGE(Qt6 6.2 REQUIRED COMPONENTS Widgets)\n") << QList<int> { 6 }
        << 6;
    QTest::newRow("one module's package each")
        << QByteArray("find_package(Qt5Core REQUIRED)\nfind_package(Qt5Widgets REQUIRED)\n")
        << QList<int> { 5 } << 5;
    QTest::newRow("NAMES with one Qt")
        << QByteArray("find_package(QT NAMES Qt6 REQUIRED COMPONENTS Widgets)\n"
                      "find_package(Qt${QT_VERSION_MAJOR} REQUIRED COMPONENTS Widgets)\n")
        << QList<int> { 6 } << 6;
    QTest::newRow("NAMES with both: either")
        << QByteArray("find_package(QT NAMES Qt6 Qt5 REQUIRED COMPONENTS Widgets)\n"
                      "find_package(Qt${QT_VERSION_MAJOR} REQUIRED COMPONENTS Widgets)\n")
        << QList<int> { 6, 5 } << 0;
    QTest::newRow("the major from a variable the project sets")
        << QByteArray("set(QT_MAJOR 5)\nfind_package(Qt${QT_MAJOR} REQUIRED)\n") << QList<int> { 5 }
        << 5;
    QTest::newRow("the major from a variable set outside")
        << QByteArray("find_package(Qt${QT_MAJOR} REQUIRED)\n") << QList<int>() << 0;
    QTest::newRow("one Qt or the other behind an option")
        << QByteArray("option(WITH_QT6 \"Qt 6\" ON)\nif(WITH_QT6)\n  find_package(Qt6)\n"
                      "else()\n  find_package(Qt5)\nendif()\n")
        << QList<int> { 6, 5 } << 0;
    QTest::newRow("other platforms' blocks and function bodies skipped")
        << QByteArray("if(WIN32)\n  find_package(Qt5)\nendif()\nfunction(f)\n"
                      "  find_package(Qt5)\nendfunction()\nfind_package(Qt6 COMPONENTS Core)\n")
        << QList<int> { 6 } << 6;
    QTest::newRow("in a subdirectory")
        << QByteArray("add_subdirectory(app)\n") << QList<int> { 6 } << 6;
    QTest::newRow("packages that are no Qt's")
        << QByteArray("find_package(Boost)\nfind_package(Qt)\nfind_package(Qt56)\n"
                      "find_package(QtPositioning5)\n")
        << QList<int>() << 0;
}

// The Qt major version a project asks for, which the runtime branch proposed follows.
void tst_CmakeProjectReader::qtMajor()
{
    QFETCH(QByteArray, lists);
    QFETCH(QList<int>, qtMajors);
    QFETCH(int, qtMajor);

    QTemporaryDir dir;
    QVERIFY(writeTree(dir.path(),
        { { "CMakeLists.txt", "project(p)\n" + lists },
            { "app/CMakeLists.txt", "find_package(Qt6 REQUIRED COMPONENTS Widgets)\n" } }));
    const CmakeProject project = CmakeProjectReader::read(dir.filePath("CMakeLists.txt"));
    QCOMPARE(project.qtMajors, qtMajors);
    QCOMPARE(CmakeProjectReader::qtMajor(project), qtMajor);
}

void tst_CmakeProjectReader::folderOutsideTheTree_data()
{
    QTest::addColumn<QString>("command");

    QTest::newRow("add_subdirectory ..") << "add_subdirectory(../outside)";
    QTest::newRow("add_subdirectory absolute") << "add_subdirectory(%1/outside)";
    QTest::newRow("add_subdirectory through a link") << "add_subdirectory(link)";
    QTest::newRow("include ..") << "include(../outside/CMakeLists.txt.cmake)";
}

// Nothing outside the project's folder is read, however the project names it.
void tst_CmakeProjectReader::folderOutsideTheTree()
{
    QFETCH(QString, command);

    QTemporaryDir dir;
    QVERIFY(writeTree(dir.path(),
        { { "project/CMakeLists.txt",
              "project(p)\n" + QString(command).replace("%1", dir.path()).toUtf8()
                  + "\nadd_executable(inside a.cpp)\n" },
            { "outside/CMakeLists.txt", "add_executable(outside a.cpp)\n" },
            { "outside/CMakeLists.txt.cmake", "add_executable(outside a.cpp)\n" } }));
    QVERIFY(QFile::link(dir.filePath("outside"), dir.filePath("project/link")));
    const CmakeProject project = CmakeProjectReader::read(dir.filePath("project/CMakeLists.txt"));
    QCOMPARE(
        describe(project, dir.path()), QStringList { "inside program project/CMakeLists.txt" });
}

void tst_CmakeProjectReader::unreadableProject()
{
    QTemporaryDir dir;
    QVERIFY(!CmakeProjectReader::read(dir.filePath("missing/CMakeLists.txt")).readable);
    QVERIFY(!CmakeProjectReader::read(dir.path()).readable);
}

// A FIFO named as a list file is never waited on: the reading ends at once.
void tst_CmakeProjectReader::listFileThatIsNoPlainFile()
{
    QTemporaryDir dir;
    QVERIFY(writeTree(dir.path(),
        { { "CMakeLists.txt",
            "project(p)\nadd_subdirectory(sub)\nadd_executable(top a.cpp)\n" } }));
    QVERIFY(QDir(dir.path()).mkdir("sub"));
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("sub/CMakeLists.txt")).constData(), 0600), 0);
    const CmakeProject project = CmakeProjectReader::read(dir.filePath("CMakeLists.txt"));
    QCOMPARE(describe(project, dir.path()), QStringList { "top program CMakeLists.txt" });
    QCOMPARE(mkfifo(QFile::encodeName(dir.filePath("fifo.txt")).constData(), 0600), 0);
    QVERIFY(!CmakeProjectReader::read(dir.filePath("fifo.txt")).readable);
}

QTEST_GUILESS_MAIN(tst_CmakeProjectReader)
#include "tst_cmakeprojectreader.moc"

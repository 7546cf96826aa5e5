#include "toollogerrors.h"

#include <QtTest>

// The lines of a build log that say why a tool failed.
class tst_ToolLogErrors : public QObject {
    Q_OBJECT

private slots:
    void lastErrorLines_data();
    void lastErrorLines();
};

void tst_ToolLogErrors::lastErrorLines_data()
{
    QTest::addColumn<QByteArray>("log");
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("flatpak-builder: command not found")
        << QByteArray("Building module demo in /b/build-dir/demo-1\n"
                      "========================================\n"
                      "Running: make install\n"
                      "Committing stage finish to cache\n"
                      "Finishing app\n"
                      "Error: Command 'addressbook' not found\n")
        << 3 << QStringList { "Error: Command 'addressbook' not found" };
    QTest::newRow("compiler, make and flatpak-builder, last three in order")
        << QByteArray("g++ -c -o main.o main.cpp\n"
                      "main.cpp:1:10: fatal error: greeting.h: No such file or directory\n"
                      "    1 | #include \"greeting.h\"\n"
                      "compilation terminated.\n"
                      "make: *** [Makefile:402: main.o] Error 1\n"
                      "Error: module demo: Child process exited with code 2\n")
        << 3
        << QStringList { "main.cpp:1:10: fatal error: greeting.h: No such file or directory",
               "make: *** [Makefile:402: main.o] Error 1",
               "Error: module demo: Child process exited with code 2" };
    QTest::newRow("only the last one wanted")
        << QByteArray("a.cpp:2:1: error: expected ';'\nerror: no such ref\n") << 1
        << QStringList { "error: no such ref" };
    QTest::newRow("git fatal, repeated line once")
        << QByteArray(
               "Fetching git repo file:///p, ref refs/heads/master\n"
               "fatal: ambiguous argument 'master': unknown revision\n"
               "fatal: ambiguous argument 'master': unknown revision\n"
               "Failed to download sources: module demo: Child process exited with code 128\n")
        << 3 << QStringList { "fatal: ambiguous argument 'master': unknown revision" };
    QTest::newRow("tar") << QByteArray("tar: ./secret: Cannot open: Permission denied\n"
                                       "tar: Exiting with failure status due to previous errors\n")
                         << 3
                         << QStringList { "tar: ./secret: Cannot open: Permission denied",
                                "tar: Exiting with failure status due to previous errors" };
    QTest::newRow("progress redraw and CRLF")
        << QByteArray("Downloading 10%\rDownloading 90%\rerror: Download failed\r\n") << 3
        << QStringList { "error: Download failed" };
    QTest::newRow("words that only look alike") << QByteArray(
        "Checking for errors: none\nterror: no\nwarning: unused variable\n"
        "Compiling error.cpp\n") << 3 << QStringList {};
    // The cause comes first, before make's and flatpak-builder's lines that follow from it.
    QTest::newRow("read-only /usr while installing")
        << QByteArray(
               "Running: make install\n"
               "mkdir -p /usr/share/pixmaps/\n"
               "mkdir: cannot create directory '/usr/share/pixmaps/': Read-only file system\n"
               "make: *** [Makefile:389: install_icons] Error 1\n"
               "Error: module shapes: Child process exited with code 2\n")
        << 3
        << QStringList {
               "mkdir: cannot create directory '/usr/share/pixmaps/': Read-only file system",
               "make: *** [Makefile:389: install_icons] Error 1",
               "Error: module shapes: Child process exited with code 2"
           };
    QTest::newRow("program that cannot be installed, one line wanted")
        << QByteArray("/usr/lib/qt5/bin/qmake -install qinstall -exe shapes /usr/bin/shapes\n"
                      "Error copying shapes to /usr/bin/shapes: Cannot create /usr/bin/shapes for "
                      "output.\n"
                      "make: *** [Makefile:400: install_target] Error 3\n"
                      "Error: module shapes: Child process exited with code 2\n")
        << 1
        << QStringList { "Error copying shapes to /usr/bin/shapes: Cannot create "
                         "/usr/bin/shapes for output." };
    QTest::newRow("missing header, make's Error 2 lines after other jobs")
        << QByteArray("main.cpp:3:10: fatal error: shapes.h: No such file or directory\n"
                      "compilation terminated.\n"
                      "make[1]: *** [Makefile:300: main.o] Error 1\n"
                      "make[1]: Leaving directory '/run/build/shapes/src'\n"
                      "g++ -c -o other.o other.cpp\n"
                      "make: *** [Makefile:50: sub-src-make_first] Error 2\n"
                      "Error: module shapes: Child process exited with code 2\n")
        << 1 << QStringList { "main.cpp:3:10: fatal error: shapes.h: No such file or directory" };
    QTest::newRow("undefined reference")
        << QByteArray("g++ -o shapes main.o\n"
                      "/usr/bin/ld: main.o: in function `main':\n"
                      "main.cpp:(.text+0x9): undefined reference to `loadShapes()'\n"
                      "collect2: error: ld returned 1 exit status\n"
                      "make: *** [Makefile:280: shapes] Error 1\n")
        << 2
        << QStringList { "main.cpp:(.text+0x9): undefined reference to `loadShapes()'",
               "make: *** [Makefile:280: shapes] Error 1" };
    QTest::newRow("output folder uic cannot create")
        << QByteArray("/usr/lib/qt5/bin/uic mainwindow.ui -o ../../build/ui/ui_mainwindow.h\n"
                      "uic: Could not create output file\n"
                      "make: *** [Makefile:500: ../../build/ui/ui_mainwindow.h] Error 1\n")
        << 1 << QStringList { "uic: Could not create output file" };
    QTest::newRow("an earlier module's complaint is not the cause")
        << QByteArray("Building module dep in /b/.flatpak-builder/build/dep-1\n"
                      "cp: cannot stat 'extra.txt': No such file or directory\n"
                      "Building module shapes in /b/.flatpak-builder/build/shapes-1\n"
                      "make: *** [Makefile:10: all] Error 2\n"
                      "Error: module shapes: Child process exited with code 2\n")
        << 3
        << QStringList { "make: *** [Makefile:10: all] Error 2",
               "Error: module shapes: Child process exited with code 2" };
    QTest::newRow("empty log") << QByteArray() << 3 << QStringList {};
    QTest::newRow("very long line cut") << (QByteArray("Error: ") + QByteArray(400, 'x')) << 3
                                        << QStringList { QStringLiteral("Error: ")
                                               + QString(292, QLatin1Char('x')) + QChar(0x2026) };
}

void tst_ToolLogErrors::lastErrorLines()
{
    QFETCH(QByteArray, log);
    QFETCH(int, maxLines);
    QFETCH(QStringList, lines);
    QCOMPARE(ToolLogErrors::lastErrorLines(log, maxLines), lines);
}

QTEST_GUILESS_MAIN(tst_ToolLogErrors)
#include "tst_toollogerrors.moc"

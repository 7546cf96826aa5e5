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

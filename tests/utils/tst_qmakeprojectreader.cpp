#include "qmakeprojectreader.h"
#include "testfiles.h"
#include "testqmakeprojects.h"

#include <QtTest>

#include <sys/stat.h>

using FileTree = QMap<QString, QByteArray>;
Q_DECLARE_METATYPE(FileTree)
// Makes the entry at a path, in a folder of its own; false when it could not.
using MakeEntry = bool (*)(const QString &path);
Q_DECLARE_METATYPE(MakeEntry)

// The line-based reading of qmake projects: what each shape of project yields.
class tst_QmakeProjectReader : public QObject {
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void subdirsSample();
    void programTargets();
    void unreadableProject();
    void includeThatIsNoPlainFile_data();
    void includeThatIsNoPlainFile();
};

namespace {

// One project as "TEMPLATE TARGET [static] [plugin] [path=…] [dest=…]", path relative
// to the test folder.
QString describe(const QmakeProjectFile &project, const QString &root)
{
    QStringList parts { QDir(root).relativeFilePath(project.path), project.templateName,
        project.target };
    if (project.staticLibrary)
        parts << QStringLiteral("static");
    if (project.plugin)
        parts << QStringLiteral("plugin");
    if (!project.installPath.isEmpty())
        parts << QStringLiteral("path=") + project.installPath;
    if (!project.destDir.isEmpty())
        parts << QStringLiteral("dest=") + project.destDir;
    return parts.join(QLatin1Char(' '));
}

QStringList describeAll(const QList<QmakeProjectFile> &projects, const QString &root)
{
    QStringList out;
    for (const QmakeProjectFile &project : projects)
        out << describe(project, root);
    return out;
}

} // namespace

void tst_QmakeProjectReader::read_data()
{
    QTest::addColumn<FileTree>("files");
    QTest::addColumn<QString>("proFile");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("TARGET set") << FileTree { { "demo.pro", "QT += widgets\nTARGET = viewer\n" } }
                                << "demo.pro" << QStringList { "demo.pro app viewer" };
    QTest::newRow("TARGET unset: the file's base name")
        << FileTree { { "my.tool.pro", "QT += widgets\nSOURCES += main.cpp\n" } } << "my.tool.pro"
        << QStringList { "my.tool.pro app my.tool" };
    QTest::newRow("TARGET not understood: the file's base name")
        << FileTree { { "demo.pro", "TARGET = $$lower($$PROJECT)\n" } } << "demo.pro"
        << QStringList { "demo.pro app demo" };
    QTest::newRow("TARGET with a folder: the file name")
        << FileTree { { "demo.pro", "TARGET = ../bin/demo\nDESTDIR = $$PWD/out\n" } } << "demo.pro"
        << QStringList { "demo.pro app demo dest=%1/out" };
    QTest::newRow("TARGET and TEMPLATE from an included .pri")
        << FileTree { { "src/demo.pro", "include(../common.pri)\nSOURCES += a.cpp\n" },
               { "common.pri", "TEMPLATE = lib\nTARGET = $$qtLibraryTarget(shared)\n" } }
        << "src/demo.pro" << QStringList { "src/demo.pro lib shared" };
    QTest::newRow("included .pri found through $$PWD, variables expanded")
        << FileTree { { "demo.pro",
                          "!include($$PWD/conf/paths.pri) {\n  error(missing)\n}\n"
                          "target.path = $$APPDIR/$${TARGET}\nTARGET = late\n" },
               { "conf/paths.pri", "APPDIR = /opt/vendor\nTARGET = early\n" } }
        << "demo.pro" << QStringList { "demo.pro app late path=/opt/vendor/early" };
    QTest::newRow("other platforms' scopes skipped, else taken")
        << FileTree { { "demo.pro",
               "win32 {\n  TARGET = wrong\n} else {\n  TARGET = right\n}\n"
               "macx: CONFIG += staticlib\nTEMPLATE = lib\n"
               "unix:!macx { CONFIG += plugin }\n"
               "win32: target.path = C:/Demo\nelse: target.path = $$PREFIX/lib\n" } }
        << "demo.pro" << QStringList { "demo.pro lib right plugin path=$$PREFIX/lib" };
    QTest::newRow("PREFIX stays the command line's")
        << FileTree { { "demo.pro",
               "isEmpty(PREFIX): PREFIX = /usr/local\n"
               "PREFIX = /usr\ntarget.path = $${PREFIX}/bin\n" } }
        << "demo.pro" << QStringList { "demo.pro app demo path=$$PREFIX/bin" };
    QTest::newRow("continued lines and comments")
        << FileTree { { "top.pro",
                          "TEMPLATE = subdirs # the tree\nSUBDIRS = \\\n    one \\\n"
                          "    # two is gone\n    three\n" },
               { "one/one.pro", "TEMPLATE = lib\nCONFIG += static\n" },
               { "three/three.pro", "TARGET = three-app\n" } }
        << "top.pro"
        << QStringList { "one/one.pro lib one static", "three/three.pro app three-app" };
    QTest::newRow("subdirs by .pro path, .subdir and .file, nested")
        << FileTree { { "top.pro", "TEMPLATE = subdirs\nSUBDIRS += src tools/cli.pro\n" },
               { "src/src.pro",
                   "TEMPLATE = subdirs\nSUBDIRS = lib app\napp.subdir = gui\n"
                   "lib.file = corelib/core.pro\n" },
               { "src/corelib/core.pro", "TEMPLATE = lib\n" },
               { "src/gui/gui.pro", "TARGET = studio\n" },
               { "tools/cli.pro", "TARGET = studio-cli\nCONFIG += console\n" } }
        << "top.pro"
        << QStringList { "src/corelib/core.pro lib core", "src/gui/gui.pro app studio",
               "tools/cli.pro app studio-cli" };
    QTest::newRow("missing subproject and a loop are skipped")
        << FileTree { { "top.pro", "TEMPLATE = subdirs\nSUBDIRS = gone app top.pro\n" },
               { "app/app.pro", "include(app.pri)\n" },
               { "app/app.pri", "include(app.pri)\nTARGET = app-loop\n" } }
        << "top.pro" << QStringList { "app/app.pro app app-loop" };
    QTest::newRow("operators") << FileTree { { "demo.pro",
        "TEMPLATE = lib\nCONFIG = plugin staticlib\nCONFIG -= staticlib\n"
        "CONFIG *= plugin\nCONFIG ~= s/x/y/\n" } }
                               << "demo.pro" << QStringList { "demo.pro lib demo plugin" };
}

void tst_QmakeProjectReader::read()
{
    QFETCH(FileTree, files);
    QFETCH(QString, proFile);
    QFETCH(QStringList, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(), files));
    for (QString &line : expected)
        line.replace(QStringLiteral("%1"), dir.path());
    QCOMPARE(describeAll(QmakeProjectReader::read(dir.filePath(proFile)), dir.path()), expected);
}

void tst_QmakeProjectReader::subdirsSample()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeSubdirsSample(dir.path()));
    QCOMPARE(describeAll(QmakeProjectReader::read(dir.filePath("top.pro")), dir.path()),
        QStringList({ "core/core.pro lib core", "util/util.pro lib util static path=$$PREFIX/lib",
            "plugin/plugin.pro lib hello plugin path=$$PREFIX/plugins",
            "app/app.pro app greeter path=$$PREFIX/bin" }));
}

void tst_QmakeProjectReader::programTargets()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(),
        { { "top.pro", "TEMPLATE = subdirs\nSUBDIRS = lib viewer editor again\n" },
            { "lib/lib.pro", "TEMPLATE = lib\n" }, { "viewer/viewer.pro", "TARGET = view\n" },
            { "editor/editor.pro", "TEMPLATE = app\nTARGET = edit\n" },
            { "again/again.pro", "TARGET = view\n" } }));
    QCOMPARE(QmakeProjectReader::programTargets(QmakeProjectReader::read(dir.filePath("top.pro"))),
        QStringList({ "view", "edit" }));
}

void tst_QmakeProjectReader::unreadableProject()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QmakeProjectReader::read(dir.filePath("missing.pro")).isEmpty());
    QVERIFY(QmakeProjectReader::read(QString()).isEmpty());
    // A FIFO standing for the project is not waited on.
    const QString fifo = dir.filePath(QStringLiteral("fifo.pro"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(QmakeProjectReader::read(fifo).isEmpty());
}

// Fault mended: an include() naming a FIFO held the reader (and the headless build) forever
// and one linked to /dev/zero read until memory ran out. Only a regular file of a hand-written
// size is read; anything else is skipped like a missing include.
void tst_QmakeProjectReader::includeThatIsNoPlainFile_data()
{
    QTest::addColumn<MakeEntry>("makeInclude");
    QTest::addColumn<QString>("target");

    QTest::newRow("FIFO without a writer") << MakeEntry([](const QString &path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    }) << "kept";
    QTest::newRow("link to /dev/zero")
        << MakeEntry([](const QString &path) { return QFile::link("/dev/zero", path); }) << "kept";
    QTest::newRow("folder") << MakeEntry([](const QString &path) { return QDir().mkpath(path); })
                            << "kept";
    QTest::newRow("larger than a project file is") << MakeEntry([](const QString &path) {
        return writeFile(path, "TARGET = huge\n" + QByteArray(4 * 1024 * 1024, '#'));
    }) << "kept";
    // What must keep working: a link to a regular file is followed.
    QTest::newRow("link to a regular file") << MakeEntry([](const QString &path) {
        const QString real = path + QStringLiteral(".real");
        return writeFile(real, "TARGET = included\n") && QFile::link(real, path);
    }) << "included";
}

void tst_QmakeProjectReader::includeThatIsNoPlainFile()
{
    QFETCH(MakeEntry, makeInclude);
    QFETCH(QString, target);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeFile(dir.filePath("demo.pro"), "TARGET = kept\ninclude(extra.pri)\n"));
    QVERIFY(makeInclude(dir.filePath("extra.pri")));
    QCOMPARE(describeAll(QmakeProjectReader::read(dir.filePath("demo.pro")), dir.path()),
        QStringList { "demo.pro app " + target });
}

QTEST_GUILESS_MAIN(tst_QmakeProjectReader)
#include "tst_qmakeprojectreader.moc"

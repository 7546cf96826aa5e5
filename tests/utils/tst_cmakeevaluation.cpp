// cmake's code-model reply read back into a project record: which programs and libraries the
// build makes and installs, and what a reply the project's own code could have written beside
// cmake's files is not allowed to make it read.
#include "cmakeevaluation.h"
#include "cmakeprojectreader.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const char reply[] = "build/.cmake/api/v1/reply/";
using Files = QMap<QString, QByteArray>;

struct Target {
    const char *name;
    const char *type;
    bool installed;
    const char *folder; // paths.source
    const char *fileName; // nameOnDisk
};

QByteArray targetJson(const Target &target)
{
    QByteArray json = QByteArray("{\"name\":\"") + target.name + "\",\"type\":\"" + target.type
        + "\",\"nameOnDisk\":\"" + target.fileName + "\",\"paths\":{\"build\":\"" + target.folder
        + "\",\"source\":\"" + target.folder + "\"}";
    if (target.installed)
        json += ",\"install\":{\"destinations\":[{\"path\":\"bin\"}],\"prefix\":{\"path\":\"/"
                "app\"}}";
    return json + "}";
}

// A reply as cmake writes it: an index naming the code model, the code model naming one file
// per target. modelFile and targetFile(i) are the names the index and model give.
QMap<QString, QByteArray> replyTree(const QString &projectName, const QList<Target> &targets,
    const QString &modelFile = QStringLiteral("codemodel-v2-1.json"))
{
    QMap<QString, QByteArray> files;
    files.insert(QLatin1String(reply) + "index-2026-01-01T00-00-00-0000.json",
        "{\"reply\":{\"codemodel-v2\":{\"jsonFile\":\"" + modelFile.toUtf8() + "\"}}}");
    QByteArray list;
    for (int i = 0; i < targets.size(); ++i) {
        const QByteArray file = "target-" + QByteArray::number(i) + ".json";
        list += QByteArray(i ? "," : "") + "{\"name\":\"" + targets.at(i).name
            + "\",\"jsonFile\":\"" + file + "\"}";
        files.insert(QLatin1String(reply) + file, targetJson(targets.at(i)));
    }
    if (!modelFile.contains(QLatin1Char('/')))
        files.insert(QLatin1String(reply) + modelFile,
            "{\"configurations\":[{\"name\":\"Release\",\"projects\":[{\"name\":\""
                + projectName.toUtf8() + "\"}],\"targets\":[" + list + "]}]}");
    return files;
}

} // namespace

class tst_CmakeEvaluation : public QObject {
    Q_OBJECT

private slots:
    void configureLineIsTheBuilds();
    void readReply_data();
    void readReply();
    void replyFilesOutsideTheReplyFolderAreNotRead();
};

void tst_CmakeEvaluation::configureLineIsTheBuilds()
{
    // The same generator, type and folders as flatpak-builder's cmake-ninja line, so that the
    // project takes the branches the build will take.
    const QStringList line = CmakeEvaluation::configureArguments("/src", "/scratch/build");
    QCOMPARE(line.mid(0, 4), QStringList({ "-S", "/src", "-B", "/scratch/build" }));
    for (const char *word : { "Ninja", "-DCMAKE_BUILD_TYPE=Release", "-DCMAKE_INSTALL_PREFIX=/app",
             "-DCMAKE_INSTALL_LIBDIR=lib" })
        QVERIFY2(line.contains(QLatin1String(word)), word);
    QCOMPARE(
        CmakeEvaluation::queryFile("/b"), QStringLiteral("/b/.cmake/api/v1/query/codemodel-v2"));
}

void tst_CmakeEvaluation::readReply_data()
{
    QTest::addColumn<Files>("files");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("programs");
    QTest::addColumn<QStringList>("uninstalled");
    QTest::addColumn<QStringList>("uninstalledLibraries");
    QTest::addColumn<QStringList>("listFiles"); // per target, relative to the source folder

    QTest::newRow("installed and not") << replyTree("greeter",
        { { "greet", "SHARED_LIBRARY", true, "lib", "libgreet.so" },
            { "greeter", "EXECUTABLE", true, ".", "greeter" },
            { "helper", "EXECUTABLE", false, ".", "helper" },
            { "plugin", "MODULE_LIBRARY", false, "plugins/a", "libplugin.so" } })
                                       << true << "greeter" << QStringList { "greeter", "helper" }
                                       << QStringList { "helper" } << QStringList { "plugin" }
                                       << QStringList { "lib/CMakeLists.txt", "CMakeLists.txt",
                                              "CMakeLists.txt", "plugins/a/CMakeLists.txt" };
    // OUTPUT_NAME: the command is the file the build makes, the install fix names the target.
    QTest::newRow("output name") << replyTree(
        "x", { { "app_target", "EXECUTABLE", false, ".", "my-app" } })
                                 << true << "x" << QStringList { "my-app" }
                                 << QStringList { "app_target" } << QStringList {}
                                 << QStringList { "CMakeLists.txt" };
    QTest::newRow("custom targets build nothing to package")
        << replyTree("x",
               { { "docs", "UTILITY", false, ".", "" },
                   { "core", "STATIC_LIBRARY", false, "core", "libcore.a" } })
        << true << "x" << QStringList {} << QStringList {} << QStringList {}
        << QStringList { "core/CMakeLists.txt" };
    // The folder a target names comes from the project: one that climbs out is not followed.
    QTest::newRow("target folder outside the source")
        << replyTree("x", { { "a", "EXECUTABLE", true, "../../etc", "a" } }) << true << "x"
        << QStringList { "a" } << QStringList {} << QStringList {}
        << QStringList { "CMakeLists.txt" };
    QTest::newRow("no reply") << QMap<QString, QByteArray> {} << false << QString()
                              << QStringList {} << QStringList {} << QStringList {}
                              << QStringList {};
    QMap<QString, QByteArray> broken = replyTree("x", {});
    broken.insert(QLatin1String(reply) + "codemodel-v2-1.json", "{\"configurations\": [");
    QTest::newRow("broken code model") << broken << false << QString() << QStringList {}
                                       << QStringList {} << QStringList {} << QStringList {};
}

void tst_CmakeEvaluation::readReply()
{
    QFETCH(Files, files);
    QFETCH(bool, readable);
    QFETCH(QString, name);
    QFETCH(QStringList, programs);
    QFETCH(QStringList, uninstalled);
    QFETCH(QStringList, uninstalledLibraries);
    QFETCH(QStringList, listFiles);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeTree(dir.path(), files));
    const QString source = dir.filePath(QStringLiteral("src"));
    const CmakeProject project
        = CmakeEvaluation::readReply(dir.filePath(QStringLiteral("build")), source);
    QCOMPARE(project.readable, readable);
    QCOMPARE(project.name, name);
    QCOMPARE(CmakeProjectReader::programTargets(project), programs);
    QCOMPARE(CmakeProjectReader::uninstalledPrograms(project), uninstalled);
    QCOMPARE(CmakeProjectReader::uninstalledLibraries(project), uninstalledLibraries);
    QStringList read;
    for (const CmakeTarget &target : project.targets)
        read << QDir(source).relativeFilePath(target.listFile);
    QCOMPARE(read, listFiles);
    QVERIFY(!project.installUnknown);
}

void tst_CmakeEvaluation::replyFilesOutsideTheReplyFolderAreNotRead()
{
    // The project's own code runs while cmake configures and may write into the build folder:
    // an index that names a model elsewhere, or a target file that is a link, is not followed.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QMap<QString, QByteArray> files
        = replyTree("x", { { "a", "EXECUTABLE", true, ".", "a" } }, "../../../model.json");
    files.insert("model.json",
        "{\"configurations\":[{\"projects\":[{\"name\":\"elsewhere\"}],\"targets\":[]}]}");
    QVERIFY(writeTree(dir.path(), files));
    CmakeProject project = CmakeEvaluation::readReply(dir.filePath("build"), dir.filePath("src"));
    QVERIFY(!project.readable);
    QVERIFY(project.name.isEmpty());

    QTemporaryDir linked;
    QVERIFY(linked.isValid());
    files = replyTree("x", { { "a", "EXECUTABLE", true, ".", "a" } });
    files.insert("elsewhere.json", targetJson({ "b", "EXECUTABLE", true, ".", "b" }));
    files.remove(QLatin1String(reply) + "target-0.json");
    QVERIFY(writeTree(linked.path(), files));
    QVERIFY(QFile::link(linked.filePath("elsewhere.json"),
        linked.filePath(QLatin1String(reply) + "target-0.json")));
    project = CmakeEvaluation::readReply(linked.filePath("build"), linked.filePath("src"));
    QVERIFY(project.readable);
    QVERIFY(project.targets.isEmpty());
}

QTEST_GUILESS_MAIN(tst_CmakeEvaluation)
#include "tst_cmakeevaluation.moc"

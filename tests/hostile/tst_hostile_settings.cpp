// Settings files from someone else's repository, built as a CI job builds them (crateforge
// build, no display, standard input closed): each row makes a small world (a cloned project
// with its settings file, and the user's own files around it) and checks that nothing
// outside the build path changed, the exit status and the one-line reason on standard error.
// Rows that get past the checks run the real tar and flatpak-builder, against a runtime that
// is installed nowhere, so that flatpak-builder fails at once.
#include "headlessrun.h"
#include "hostilesupport.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

namespace {

// The places of one row's world.
struct World {
    QString root; // the user's files: notes.txt, build/, secret/
    QString project; // root/clone: a cloned repository holding the settings file
    QString file; // project/crateforge.json

    // text with WORLD and PROJECT replaced by the paths.
    QString expand(QString text) const
    {
        return text.replace(QLatin1String("PROJECT"), project)
            .replace(QLatin1String("WORLD"), root);
    }
};

// What a row adds to the world before the build (links, folders); false when it cannot.
using Setup = std::function<bool(const World &)>;
// What a row checks after the build; an empty text when it holds.
using Check = std::function<QString(const World &)>;

bool link(const QString &target, const QString &path)
{
    return QDir().mkpath(QFileInfo(path).absolutePath()) && QFile::link(target, path);
}

QString tarListing(const QString &archive)
{
    QByteArray out;
    return runTool(QStringLiteral("tar"), { QStringLiteral("-tf"), archive }, &out)
        ? QString::fromLocal8Bit(out)
        : QString();
}

// The settings file every row starts from: a qmake project with no source but the configure
// script every build adds, built into out/ of the project.
QJsonObject baseSettings()
{
    return QJsonObject {
        { "format", "crateforge-settings" },
        { "version", 1 },
        { "projectFile", "demo.pro" },
        { "sourceDir", "." },
        { "buildPath", "out" },
        { "packageFile", "out/demo" },
        { "appId", "org.example.Hostile" },
        { "command", "demo" },
        { "runtime", "org.example.NotInstalled" },
        { "runtimeVersion", "1" },
        { "sdk", "org.example.NotInstalledSdk" },
        { "moduleName", "demo" },
        { "sources", QJsonArray() },
        { "desktop", QJsonObject { { "generate", false } } },
    };
}

const int BuildStatusFlatpakBuilderFailed = 34;
const int BuildStatusCompressorFailed = 33;
const int BuildStatusNotOwnFile = 38;
const int SettingsRefused = 65;

} // namespace

Q_DECLARE_METATYPE(Setup)
Q_DECLARE_METATYPE(Check)

class TestHostileSettings : public QObject {
    Q_OBJECT

private slots:
    void nothingOutsideTheBuildChanges_data();
    void nothingOutsideTheBuildChanges();
};

void TestHostileSettings::nothingOutsideTheBuildChanges_data()
{
    QTest::addColumn<QJsonObject>("change"); // keys replaced in the base settings
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("args"); // after "build FILE"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("reason"); // in the last line of standard error
    QTest::addColumn<QStringList>("buildFiles"); // what the build may write, left out
    QTest::addColumn<Check>("check");

    const Setup nothing = [](const World &) { return true; };
    const Check holds = [](const World &) { return QString(); };
    const QStringList out { "PROJECT/out" };
    const auto sources = [](const QJsonObject &source) {
        return QJsonObject { { "sources", QJsonArray { source } } };
    };
    const auto desktop = [](const char *key, const char *value) {
        return QJsonObject { { "desktop",
            QJsonObject { { "generate", true }, { QLatin1String(key), value } } } };
    };

    // Paths of the build leading out of the project.
    QTest::newRow("build path up the tree")
        << QJsonObject { { "buildPath", ".." } } << nothing << QStringList() << SettingsRefused
        << "buildPath \"WORLD\" lies outside PROJECT; build elsewhere with --build-path DIR"
        << QStringList() << holds;
    QTest::newRow("build path through a link")
        << QJsonObject { { "buildPath", "ci" } }
        << Setup([](const World &w) { return link(w.root + "/build", w.project + "/ci"); })
        << QStringList() << SettingsRefused
        << "buildPath \"PROJECT/ci\" leads through a link to WORLD/build, outside PROJECT"
        << QStringList() << holds;
    QTest::newRow("package file up the tree")
        << QJsonObject { { "packageFile", "../notes.txt" } } << nothing << QStringList()
        << SettingsRefused << "packageFile \"WORLD/notes.txt\" lies outside PROJECT"
        << QStringList() << holds;
    QTest::newRow("package file through a link to nothing yet")
        << QJsonObject()
        << Setup([](const World &w) { return link(w.root + "/new-file", w.project + "/out/demo"); })
        << QStringList() << SettingsRefused
        << "packageFile \"PROJECT/out/demo\" leads through a link to WORLD/new-file"
        << QStringList() << holds;
    QTest::newRow("build path given on the command line")
        << QJsonObject { { "buildPath", "../.." } } << nothing
        << QStringList { "--build-path", "WORLD/ci-out" } << BuildStatusFlatpakBuilderFailed
        << "flatpak-builder failed to build the repository" << QStringList { "WORLD/ci-out" }
        << holds;

    // Inside the project, but not the build's own.
    QTest::newRow("package file over someone's file")
        << QJsonObject { { "packageFile", "notes.txt" } } << nothing << QStringList()
        << BuildStatusNotOwnFile
        << "PROJECT/notes.txt is no package made by Crateforge (neither a flatpak bundle nor a "
           "self-installing executable): the package was not written over it"
        << out << holds;
    QTest::newRow("build folder of another program")
        << QJsonObject { { "buildPath", "." }, { "packageFile", "demo" } }
        << Setup([](const World &w) {
               return writeTree(w.project, { { "build/CMakeCache.txt", "the project's own\n" } });
           })
        << QStringList() << BuildStatusNotOwnFile
        << "The folder PROJECT/build was not made by Crateforge (it holds files, and the build "
           "path's .crateforge-folders does not list it), so the build does not empty it: it "
           "was left as it is. Please move it away or delete it, or choose another build path."
        << QStringList { "PROJECT/build_log.txt" } << holds;
    QTest::newRow("repository of another program")
        << QJsonObject() << Setup([](const World &w) {
               return writeTree(w.project, { { "out/repo/config", "[core]\n" } });
           })
        << QStringList() << BuildStatusNotOwnFile << "The folder PROJECT/out/repo was not made"
        << out << Check([](const World &w) {
               return readFile(w.project + "/out/repo/config") == "[core]\n"
                   ? QString()
                   : QStringLiteral("the repository's config changed");
           });

    // Sources and the icon outside the project.
    QTest::newRow("directory source outside")
        << sources({ { "type", "directory" }, { "location", "../secret" } }) << nothing
        << QStringList() << SettingsRefused
        << "sources[0].location \"WORLD/secret\" lies outside PROJECT; pass --allow-outside"
        << QStringList() << holds;
    QTest::newRow("file source through a link")
        << sources({ { "type", "file" }, { "location", "data.txt" } }) << Setup([](const World &w) {
               return link(w.root + "/secret/id_key", w.project + "/data.txt");
           })
        << QStringList() << SettingsRefused
        << "sources[0].location \"PROJECT/data.txt\" leads through a link to "
           "WORLD/secret/id_key, outside PROJECT"
        << QStringList() << holds;
    QTest::newRow("archive as a file URL")
        << sources({ { "type", "archive" }, { "location", "file://WORLD/secret/keys.tar" } })
        << nothing << QStringList() << SettingsRefused
        << "sources[0].location \"WORLD/secret/keys.tar\" lies outside PROJECT" << QStringList()
        << holds;
    QTest::newRow("git repository outside")
        << sources({ { "type", "git" }, { "location", "file:../secret" } }) << nothing
        << QStringList() << SettingsRefused
        << "sources[0].location \"WORLD/secret\" lies outside PROJECT" << QStringList() << holds;
    // A dependency module's archive or repository is packed as a source is.
    QTest::newRow("dependency archive outside")
        << QJsonObject { { "dependencies",
               QJsonArray { QJsonObject { { "name", "greet" }, { "type", "archive" },
                   { "location", "../secret/keys.tar" }, { "buildSystem", "cmake-ninja" } } } } }
        << nothing << QStringList() << SettingsRefused
        << "dependencies[0].location \"WORLD/secret/keys.tar\" lies outside PROJECT"
        << QStringList() << holds;
    QTest::newRow("dependency repository outside")
        << QJsonObject { { "dependencies",
               QJsonArray { QJsonObject { { "name", "greet" }, { "type", "git" },
                   { "location", "file:../secret" }, { "version", "v1" },
                   { "buildSystem", "meson" } } } } }
        << nothing << QStringList() << SettingsRefused
        << "dependencies[0].location \"WORLD/secret\" lies outside PROJECT" << QStringList()
        << holds;
    QTest::newRow("icon outside") << desktop("icon", "../secret/face.png") << nothing
                                  << QStringList() << SettingsRefused
                                  << "desktop.icon \"WORLD/secret/face.png\" lies outside PROJECT"
                                  << QStringList() << holds;
    QTest::newRow("outside source allowed")
        << sources({ { "type", "directory" }, { "location", "../secret" } }) << nothing
        << QStringList { "--allow-outside" } << BuildStatusFlatpakBuilderFailed
        << "flatpak-builder failed to build the repository" << out << Check([](const World &w) {
               return tarListing(w.project + "/out/source_1.tar").contains("./id_key")
                   ? QString()
                   : QStringLiteral("the allowed folder was not packed");
           });

    // Names the file hands to flatpak-builder, which joins them to its own folders.
    QTest::newRow("desktop file up the tree")
        << desktop("projectDesktopFile", "../../../../precious.desktop") << nothing << QStringList()
        << SettingsRefused
        << "desktop.projectDesktopFile \"../../../../precious.desktop\": A file name cannot "
           "contain \"/\""
        << QStringList() << holds;
    QTest::newRow("dest up the tree")
        << sources({ { "type", "git" }, { "location", "https://example.invalid/demo.git" },
               { "dest", "../../x" } })
        << nothing << QStringList() << SettingsRefused
        << "sources[0].dest \"../../x\": A source's destination folder cannot contain \"..\""
        << QStringList() << holds;
    QTest::newRow("script name with a folder")
        << sources({ { "type", "script" }, { "location", "../../run.sh" },
               { "commands", QJsonArray { "true" } } })
        << nothing << QStringList() << SettingsRefused
        << "sources[0].location \"../../run.sh\": A script's name cannot contain \"/\""
        << QStringList() << holds;

    // The build path inside a directory source.
    QTest::newRow("build path inside a directory source")
        << sources({ { "type", "directory" }, { "location", "." } }) << nothing << QStringList()
        << BuildStatusFlatpakBuilderFailed << "flatpak-builder failed to build the repository"
        << out << Check([](const World &w) {
               const QString listing = tarListing(w.project + "/out/source_1.tar");
               if (!listing.contains("./demo.pro"))
                   return QStringLiteral("the project was not packed: ") + listing;
               return listing.contains("./out")
                   ? QStringLiteral("the build path was packed: ") + listing
                   : QString();
           });
    QTest::newRow("build path is the directory source")
        << QJsonObject { { "buildPath", "." }, { "packageFile", "demo" },
               { "sources",
                   QJsonArray { QJsonObject { { "type", "directory" }, { "location", "." } } } } }
        << nothing << QStringList() << BuildStatusCompressorFailed
        << "the build path is the directory source PROJECT itself"
        << QStringList { "PROJECT/build_log.txt", "PROJECT/.crateforge-folders" } << holds;
}

void TestHostileSettings::nothingOutsideTheBuildChanges()
{
    QFETCH(QJsonObject, change);
    QFETCH(Setup, setup);
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, reason);
    QFETCH(QStringList, buildFiles);
    QFETCH(Check, check);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    World world;
    world.root = tmp.filePath(QStringLiteral("world"));
    world.project = world.root + QStringLiteral("/clone");
    world.file = world.project + QStringLiteral("/crateforge.json");
    QJsonObject settings = baseSettings();
    for (auto it = change.constBegin(); it != change.constEnd(); ++it)
        settings.insert(it.key(), it.value());
    QVERIFY(writeTree(world.root,
        {
            { "notes.txt", "keep me\n" },
            { "build/object.o", "the user's own build\n" },
            { "secret/id_key", "PRIVATE KEY\n" },
            { "secret/face.png", "not even a picture\n" },
            { "clone/.git/HEAD", "ref: refs/heads/main\n" },
            { "clone/demo.pro", "TEMPLATE = app\nSOURCES += main.cpp\n" },
            { "clone/main.cpp", "int main() { return 0; }\n" },
            { "clone/notes.txt", "the project's notes\n" },
            { "clone/crateforge.json",
                world.expand(QString::fromUtf8(QJsonDocument(settings).toJson())).toUtf8() },
        }));
    QVERIFY(setup(world));
    QStringList excluded;
    for (const QString &path : qAsConst(buildFiles))
        excluded << world.expand(path);
    const TreeSnapshot before(world.root, excluded);

    const TestProcessResult run = runHeadless(QStringList { QStringLiteral("build"), world.file }
        + args.replaceInStrings(QStringLiteral("WORLD"), world.root));
    QVERIFY(run.ran);
    const QStringList lines
        = QString::fromLocal8Bit(run.err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const QString last = lines.isEmpty() ? QString() : lines.last();
    QVERIFY2(run.exitCode == status, qPrintable(QString::fromLocal8Bit(run.err)));
    QVERIFY2(last.startsWith(QLatin1String("crateforge: ")) && last.contains(world.expand(reason)),
        qPrintable(last));
    QCOMPARE(run.out, QByteArray());
    const QStringList touched = before.differences(TreeSnapshot(world.root, excluded));
    QVERIFY2(touched.isEmpty(), qPrintable(touched.join(QLatin1Char('\n'))));
    const QString failed = check(world);
    QVERIFY2(failed.isEmpty(), qPrintable(failed));
}

QTEST_GUILESS_MAIN(TestHostileSettings)
#include "tst_hostile_settings.moc"

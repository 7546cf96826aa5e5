// configureBuilder(): what a BuilderInstance holds after being set up from a BuildSettings
// record, and the configure script's line as a real shell hands it to qmake.

#include "builderinstance.h"
#include "buildsettings.h"
#include "configurebuilder.h"
#include "qmakeinstallrules.h"
#include "shellquote.h"
#include "testprocess.h"

#include <QtTest>

namespace {

using Source = BuildSettings::Source;

// The sum and the destination folder are not parameters: they stay at the record's defaults, and
// rows that need them set them afterwards.
Source source(BuilderInstance::SourceType type, const QString &location,
    const QString &version = QString(), const QString &commands = QString())
{
    Source s;
    s.type = type;
    s.location = location;
    s.version = version;
    s.commands = commands;
    return s;
}

// The module's sources as the builder reports them.
QList<Source> sourcesOf(const BuilderInstance &builder, int module)
{
    QList<Source> sources;
    // The ids are followed in the order the builder lists them, so comparing the resulting lists
    // checks the order of sources as well as their contents.
    const QVector<int> ids = builder.getSourceList(module);
    for (const int id : ids) {
        sources << source(builder.getSourceType(id), builder.getSourceLocation(id),
            builder.getSourceVersion(id), builder.getSourceCommands(id));
        // source() takes neither of these two fields, so they are filled in on the element just
        // appended. The git reference is not carried over: dependencyModules() reads it from the
        // builder itself.
        sources.last().sha256 = builder.getSourceSha256(id);
        sources.last().dest = builder.getSourceDest(id);
    }
    return sources;
}

// The rules that move the project's other install rules under /app, each one word of the
// line (what they do is tested through the real qmake in tst_qmakeinstallrules).
QString systemFolderWords()
{
    // Each word brings its own leading blank, so the result can be joined straight onto the end of
    // a line. Without the quoting, the shell would split an assignment at its blanks.
    QString words;
    for (const QString &assignment : QmakeInstallRules::systemFolderAssignments())
        words += QLatin1Char(' ') + shellQuote(assignment);
    return words;
}

// The install rules for a project whose files tell nothing more (no program or plugin found):
// programs to /app/bin, shared libraries to /app/lib, plugins beside the program, static
// libraries not installed.
const QString InstallTail
    = QStringLiteral(" -after 'equals(TEMPLATE, app): target.path = /app/bin'"
                     " 'equals(TEMPLATE, lib): target.path = /app/lib'"
                     " 'equals(TEMPLATE, lib):contains(CONFIG, plugin): target.path = /app/bin'"
                     " 'if(equals(TEMPLATE, app)|equals(TEMPLATE, lib)): INSTALLS *= target'"
                     " 'equals(TEMPLATE, lib):if(contains(CONFIG, staticlib)|contains(CONFIG, "
                     "static)): INSTALLS"
                     " -= target'")
    + systemFolderWords()
    // qmake ignores flatpak-builder's flag variables: they reach it as qmake variables.
    + QStringLiteral(" \"QMAKE_CFLAGS+=$CPPFLAGS $CFLAGS\" \"QMAKE_CXXFLAGS+=$CPPFLAGS $CXXFLAGS\""
                     " \"QMAKE_LFLAGS+=$LDFLAGS\"");

} // namespace

// Test columns keep their values in a QVariant, which needs these types known to Qt's meta-type
// system; QList<Source> is then covered too. The macro specialises a Qt template, so it must stand
// outside any namespace.
Q_DECLARE_METATYPE(BuildSettings::Source)
Q_DECLARE_METATYPE(BuildSettings::Dependency)

class TestConfigureBuilder : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs each private slot as a test. A slot ending in _data is not a test itself: it
    // fills the rows for the slot of the same name, which then runs once per row.
    void settingsReachBuilder_data();
    void settingsReachBuilder();
    void sourcesInOrder_data();
    void sourcesInOrder();
    void earlierModulesReplaced();
    void qmakeLine_data();
    void qmakeLine();
    void cmakeModule_data();
    void cmakeModule();
    void buildSystemOfProjectFile_data();
    void buildSystemOfProjectFile();
    void dependencyModules_data();
    void dependencyModules();
};

void TestConfigureBuilder::settingsReachBuilder_data()
{
    // Both scopes are run because one of them may equal the builder's own default, and that row
    // alone could pass without the record being read.
    QTest::addColumn<BuilderInstance::InstallScope>("scope");
    QTest::newRow("for all users") << BuilderInstance::SystemInstall;
    QTest::newRow("for the current user") << BuilderInstance::UserInstall;
}

void TestConfigureBuilder::settingsReachBuilder()
{
    QFETCH(BuilderInstance::InstallScope, scope);

    BuildSettings settings;
    // The texts differ from field to field, so a value that landed in the wrong field would show
    // in the comparisons below.
    settings.projectFile = QStringLiteral("/home/u/demo/demo.pro");
    settings.sourceDir = QStringLiteral("/home/u/demo");
    settings.buildPath = QStringLiteral("/home/u/out");
    // This lies outside buildPath, so the bundle path checked below cannot have been derived from
    // the build folder.
    settings.packageFile = QStringLiteral("/home/u/pkg/demo-installer");
    settings.appId = QStringLiteral("org.example.Demo");
    settings.branch = QStringLiteral("stable");
    settings.command = QStringLiteral("demo-app");
    settings.ownName = QStringLiteral("org.example.Bus");
    settings.runtime = QStringLiteral("org.kde.Platform");
    settings.runtimeVersion = QStringLiteral("5.15-23.08");
    settings.sdk = QStringLiteral("org.kde.Sdk");
    settings.runtimeRepo = QStringLiteral("https://dl.flathub.org/repo/flathub.flatpakrepo");
    // The whole mask is compared later, so a flag that was added shows just as one that was lost.
    settings.permissions = BuilderInstance::ShareIpc | BuilderInstance::SocketWayland
        | BuilderInstance::TalkNotifications | BuilderInstance::FilesystemMusic;
    settings.buildExecutable = true;
    settings.installScope = scope;
    settings.moduleName = QStringLiteral("demo");

    BuilderInstance builder;
    // Set the other way first: the record's choice must replace it.
    builder.setInstallScope(scope == BuilderInstance::UserInstall ? BuilderInstance::SystemInstall
                                                                  : BuilderInstance::UserInstall);
    // Both paths are set before the call, so the checks at the end can tell whether configuring
    // overwrote them.
    builder.setBuilderToolPath(QStringLiteral("/opt/fb"));
    builder.setFlatpakPath(QStringLiteral("/opt/fp"));
    // The returned id is that of the application's module; the module and source getters below
    // need it.
    const int module = configureBuilder(builder, settings);

    QCOMPARE(builder.appID(), settings.appId);
    QCOMPARE(builder.branch(), QStringLiteral("stable"));
    QCOMPARE(builder.runCmd(), QStringLiteral("demo-app"));
    QCOMPARE(builder.ownName(), QStringLiteral("org.example.Bus"));
    QCOMPARE(builder.runtime(), QStringLiteral("org.kde.Platform"));
    QCOMPARE(builder.runtimeVer(), QStringLiteral("5.15-23.08"));
    QCOMPARE(builder.sdkName(), QStringLiteral("org.kde.Sdk"));
    QCOMPARE(builder.runtimeRepo(), settings.runtimeRepo);
    QCOMPARE(builder.permission(), settings.permissions);
    QVERIFY(builder.buildExecutable());
    QCOMPARE(builder.installScope(), scope);
    QCOMPARE(builder.workingDir(), QStringLiteral("/home/u/out"));
    // The build folder, the repository and the log all hang off buildPath: /home/u/out gives
    // /home/u/out/build, /home/u/out/repo and /home/u/out/build_log.txt.
    QCOMPARE(builder.buildDir(), QStringLiteral("/home/u/out/build"));
    QCOMPARE(builder.repoDir(), QStringLiteral("/home/u/out/repo"));
    QCOMPARE(builder.logFile(), QStringLiteral("/home/u/out/build_log.txt"));
    QCOMPARE(builder.bundleFile(), QStringLiteral("/home/u/pkg/demo-installer"));
    // The programs belong to the machine, not to the record.
    QCOMPARE(builder.builderToolPath(), QStringLiteral("/opt/fb"));
    QCOMPARE(builder.flatpakPath(), QStringLiteral("/opt/fp"));

    QCOMPARE(builder.getModuleList(), QVector<int>({ module }));
    QCOMPARE(builder.getModuleName(module), QStringLiteral("demo"));
    // The record names no sources, so the generated configure script is the only one. The two
    // blanks before PREFIX belong to the exact text compared.
    QCOMPARE(sourcesOf(builder, module),
        QList<Source>(
            { source(BuilderInstance::ScriptSource, QStringLiteral("configure"), QString(),
                QStringLiteral("qmake -r -config release  PREFIX=/app demo.pro") + InstallTail) }));
}

void TestConfigureBuilder::sourcesInOrder_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QList<Source>>("sources");
    QTest::addColumn<QList<Source>>("expected");

    const Source git
        = source(BuilderInstance::GitSource, QStringLiteral("file:///home/u/demo"), "main");
    Source dir = source(BuilderInstance::DirectorySource, QStringLiteral("/srv/data"));
    dir.dest = QStringLiteral("data");
    Source archive
        = source(BuilderInstance::ArchiveSource, QStringLiteral("https://example.org/a.tar.gz"));
    // Two characters repeated 32 times make 64, the length of a SHA-256 sum in hex. It is in lower
    // case already, so this row does not depend on any change of case.
    archive.sha256 = QStringLiteral("ab").repeated(32);
    archive.dest = QStringLiteral("vendor/a");
    // Two commands share one string with a line break between them, and the string must come back
    // unchanged.
    const Source shell = source(BuilderInstance::ShellSource, QStringLiteral("prepare.sh"),
        QString(), QStringLiteral("make\nmake install"));
    const Source unset = source(BuilderInstance::UnknownSource, QString());
    // The project file lies directly in the source folder, so the script gets no destination
    // folder and names the file without a path.
    const Source configure = source(BuilderInstance::ScriptSource, QStringLiteral("configure"),
        QString(), QStringLiteral("qmake -r -config release  PREFIX=/app demo.pro") + InstallTail);

    // The script goes behind the record's own sources, which keep their order.
    QTest::newRow("sources, then the configure script")
        << "/home/u/demo/demo.pro" << QList<Source> { git, dir, archive, shell }
        << QList<Source> { git, dir, archive, shell, configure };
    QTest::newRow("no source: the script alone")
        << "/home/u/demo/demo.pro" << QList<Source>() << QList<Source> { configure };
    // The source folder is still set here; it is the empty project file that keeps the script
    // away.
    QTest::newRow("no project file: no script")
        << "" << QList<Source> { git, dir } << QList<Source> { git, dir };
    // A row added with "+" and never set up stays as it is.
    QTest::newRow("source not set up")
        << "" << QList<Source> { unset, git } << QList<Source> { unset, git };
}

void TestConfigureBuilder::sourcesInOrder()
{
    QFETCH(QString, projectFile);
    QFETCH(QList<Source>, sources);
    QFETCH(QList<Source>, expected);

    // The build system is left at its default, which is why the expected script holds a qmake
    // line.
    BuildSettings settings;
    settings.projectFile = projectFile;
    settings.sourceDir = QStringLiteral("/home/u/demo");
    settings.sources = sources;
    BuilderInstance builder;
    const int module = configureBuilder(builder, settings);
    QCOMPARE(sourcesOf(builder, module), expected);
}

void TestConfigureBuilder::earlierModulesReplaced()
{
    // The wizard configures the builder that its source table edited; whatever it held,
    // the build sees the record's module only, once, even when configured twice.
    BuilderInstance builder;
    const int first = builder.addModule();
    builder.addModule();
    // The old state holds a module with a name and a source, a second empty module, and a source
    // tied to no module. Each would show up below if it were left behind.
    builder.addSource(first);
    builder.addSource(42); // a source of no module
    builder.setModuleName(first, QStringLiteral("old"));

    BuildSettings settings;
    settings.moduleName = QStringLiteral("demo");
    // With no project file there is no script to add, so the module's sources must equal the
    // record's list exactly.
    settings.sources = { source(BuilderInstance::GitSource, QStringLiteral("file:///d")) };
    configureBuilder(builder, settings);
    // Only the second id is kept, because this call also replaces the module made by the one
    // before. A module left from the first call would make the list below longer than one.
    const int module = configureBuilder(builder, settings);

    QCOMPARE(builder.getModuleList(), QVector<int>({ module }));
    QCOMPARE(builder.getModuleName(module), QStringLiteral("demo"));
    QCOMPARE(sourcesOf(builder, module), settings.sources);
    // Clearing only the sources of listed modules would miss this one, since 42 was never in the
    // module list.
    QVERIFY(builder.getSourceList(42).isEmpty());
}

void TestConfigureBuilder::cmakeModule_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("options"); // as typed on the Application tab
    QTest::addColumn<QStringList>("installTargets");
    QTest::addColumn<QString>("subdir");
    QTest::addColumn<QStringList>("configOpts");
    QTest::addColumn<QString>("include"); // the include file's dest, "-" for none

    // This option comes first in each expected list, before anything typed.
    const QString release = QStringLiteral("-DCMAKE_BUILD_TYPE=Release");
    QTest::newRow("at the top") << "/p/CMakeLists.txt"
                                << "" << QStringList() << "" << QStringList { release } << "-";
    // The typed text is split as a shell would split words: the two blanks count as one separator,
    // and the quotes keep "-DGREETING=hello world" together and then disappear. The subfolder is
    // the project file's folder relative to /p, here src/app.
    QTest::newRow("in a subfolder, options typed")
        << "/p/src/app/CMakeLists.txt"
        << "-DWITH_TESTS=OFF  \"-DGREETING=hello world\" -Wno-dev" << QStringList() << "src/app"
        << QStringList { release, "-DWITH_TESTS=OFF", "-DGREETING=hello world", "-Wno-dev" } << "-";
    // Each word reaches cmake as it is: no shell ever sees them.
    QTest::newRow("shell characters stay words")
        << "/p/CMakeLists.txt"
        << "'-DA=$(touch pwned)' -DB=`id`;x" << QStringList() << ""
        << QStringList { release, "-DA=$(touch pwned)", "-DB=`id`;x" } << "-";
    // cmake applies -D options in the order given, so a later value for the same variable replaces
    // the earlier one. Release is therefore just a default, and putting it last would override the
    // user's choice.
    QTest::newRow("a typed build type comes later and wins")
        << "/p/CMakeLists.txt"
        << "-DCMAKE_BUILD_TYPE=RelWithDebInfo" << QStringList() << ""
        << QStringList { release, "-DCMAKE_BUILD_TYPE=RelWithDebInfo" } << "-";
    // The path is built from /run/build, the module name "demo app", the subfolder "src" and the
    // file name. The blank needs no quoting because the option is one list entry. The option
    // follows the typed ones, and both targets share a single file.
    QTest::newRow("uninstalled targets: the include file, by its path in the sandbox")
        << "/p/src/CMakeLists.txt"
        << "-DX=1" << QStringList { "demo", "greeting" } << "src"
        << QStringList { release, "-DX=1",
               "-DCMAKE_PROJECT_INCLUDE=/run/build/demo app/src/crateforge-install.cmake" }
        << "src";
    // With no subfolder the path must not get a doubled slash. The empty last column means the
    // include file is expected at the top of the sources, unlike "-", which means there is no such
    // file.
    QTest::newRow("uninstalled target at the top")
        << "/p/CMakeLists.txt"
        << "" << QStringList { "demo" } << ""
        << QStringList { release,
               "-DCMAKE_PROJECT_INCLUDE=/run/build/demo app/crateforge-install.cmake" }
        << "";
    // The settings file and the wizard let no such name through; here it is still never
    // written into CMake code.
    QTest::newRow("a name that is no target name: no include")
        << "/p/CMakeLists.txt"
        << "" << QStringList { "demo", "x\")\nfile(REMOVE_RECURSE /)#" } << ""
        << QStringList { release } << "-";
}

// The module of a CMake project: flatpak-builder's cmake-ninja, built in a folder of its own,
// a Release build with the typed options, no qmake script.
void TestConfigureBuilder::cmakeModule()
{
    QFETCH(QString, projectFile);
    QFETCH(QString, options);
    QFETCH(QStringList, installTargets);
    QFETCH(QString, subdir);
    QFETCH(QStringList, configOpts);
    QFETCH(QString, include);

    BuildSettings settings;
    settings.sourceDir = QStringLiteral("/p");
    settings.projectFile = projectFile;
    // The record states the build system explicitly; reading it from the file name is the work of
    // buildSystemOf(), which has its own test.
    settings.buildSystem = BuildSettings::BuildSystem::Cmake;
    settings.configureOptions = options;
    settings.installTargets = installTargets;
    // The blank is deliberate: this name becomes a folder in the include file's path, so the rows
    // above expect "demo app" there.
    settings.moduleName = QStringLiteral("demo app");
    const Source git = source(BuilderInstance::GitSource, QStringLiteral("file:///p"), "main");
    settings.sources = { git };
    BuilderInstance builder;
    const int module = configureBuilder(builder, settings);
    QCOMPARE(builder.getModuleBuildsystem(module), QStringLiteral("cmake-ninja"));
    QVERIFY(builder.getModuleBuilddir(module));
    QCOMPARE(builder.getModuleSubdir(module), subdir);
    QCOMPARE(builder.getModuleConfigOpts(module), configOpts);
    const QList<Source> sources = sourcesOf(builder, module);
    // The record's own source stays in front, and a generated include file can only follow it.
    QCOMPARE(sources.first(), git);
    // In the last row one unusable name among two drops the include file and its option
    // altogether, for the valid "demo" as well.
    if (include == QLatin1String("-")) {
        QCOMPARE(sources.size(), 1);
        return;
    }
    // QCOMPARE leaves the function when it fails, so the at(1) below is reached only when there
    // are two sources.
    QCOMPARE(sources.size(), 2);
    const Source &file = sources.at(1);
    QCOMPARE(file.type, BuilderInstance::ScriptSource);
    // The location of a script source is just its file name; the folder is kept apart in dest and
    // must match the subfolder used in the cmake option.
    QCOMPARE(file.location, QStringLiteral("crateforge-install.cmake"));
    QCOMPARE(file.dest, include);
    // Each target has to appear as a quoted CMake string. The rest of the generated code is not
    // compared here.
    for (const QString &target : installTargets)
        QVERIFY(file.commands.contains(QStringLiteral("\"%1\"").arg(target)));
}

void TestConfigureBuilder::buildSystemOfProjectFile_data()
{
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<bool>("cmake");

    QTest::newRow("qmake project") << "/p/demo.pro" << false;
    QTest::newRow("CMakeLists.txt") << "/p/src/CMakeLists.txt" << true;
    // The comparison is case-sensitive, so this file is treated as a qmake project.
    QTest::newRow("name differs in case") << "/p/cmakelists.txt" << false;
    // Only the last part of the path decides, not a folder on the way to it.
    QTest::newRow("a folder so named") << "/p/CMakeLists.txt/demo.pro" << false;
}

void TestConfigureBuilder::buildSystemOfProjectFile()
{
    QFETCH(QString, projectFile);
    QFETCH(bool, cmake);
    // The result is reduced to a yes or no, so anything other than Cmake counts as false.
    QCOMPARE(buildSystemOf(projectFile) == BuildSettings::BuildSystem::Cmake, cmake);
}

void TestConfigureBuilder::qmakeLine_data()
{
    QTest::addColumn<QString>("sourceDir");
    QTest::addColumn<QString>("projectFile");
    QTest::addColumn<QString>("subdir"); // the folder qmake and make run in
    // This is the argument after the shell has removed the quoting, while the next column holds
    // the text before that.
    QTest::addColumn<QString>("proArgument"); // what qmake must receive
    // An empty value skips the comparison of the text. Such rows are still checked by running the
    // line and looking at the arguments.
    QTest::addColumn<QString>("line"); // the script's exact line, where worth fixing

    const QString head = QStringLiteral("qmake -r -config release  PREFIX=/app ");
    QTest::newRow("plain") << "/p"
                           << "/p/demo.pro"
                           << ""
                           << "demo.pro" << head + "demo.pro" + InstallTail;
    // The line is the same as in the plain row because qmake runs inside src; only the subfolder
    // differs.
    QTest::newRow("subfolder") << "/p"
                               << "/p/src/demo.pro"
                               << "src"
                               << "demo.pro" << head + "demo.pro" + InstallTail;
    QTest::newRow("two folders down") << "/p"
                                      << "/p/src/app/demo.pro"
                                      << "src/app"
                                      << "demo.pro" << QString();
    QTest::newRow("blank") << "/p"
                           << "/p/my demo.pro"
                           << ""
                           << "my demo.pro" << head + "'my demo.pro'" + InstallTail;
    // A single quote cannot be escaped inside single quotes, so the quoting is closed, a
    // backslashed quote is added, and quoting opens again: it's.pro becomes 'it'\''s.pro'.
    QTest::newRow("single quote") << "/p"
                                  << "/p/it's.pro"
                                  << ""
                                  << "it's.pro" << head + "'it'\\''s.pro'" + InstallTail;
    // Double quotes mean nothing to the shell inside single quotes, so they need no escape.
    QTest::newRow("double quote") << "/p"
                                  << "/p/a \"b\".pro"
                                  << ""
                                  << "a \"b\".pro" << head + "'a \"b\".pro'" + InstallTail;
    // Without the ./ in front, qmake would read the name as an option. Quoting cannot help, since
    // the shell removes quotes before qmake sees the word.
    QTest::newRow("leading dash") << "/p"
                                  << "/p/-demo.pro"
                                  << ""
                                  << "./-demo.pro" << head + "./-demo.pro" + InstallTail;
    // The prefix is added before quoting, so it ends up inside the quotes.
    QTest::newRow("leading dash, blank") << "/p"
                                         << "/p/-r f.pro"
                                         << ""
                                         << "./-r f.pro" << head + "'./-r f.pro'" + InstallTail;
    // Only the file name gets the prefix. The folder -x stays out of the line and is passed on as
    // the subfolder.
    QTest::newRow("leading dash in a folder") << "/p"
                                              << "/p/-x/-demo.pro"
                                              << "-x"
                                              << "./-demo.pro" << QString();
    // Left unquoted, this name would make the shell run touch and leave a file in the working
    // folder, which the last check of the test looks for.
    QTest::newRow("command substitution") << "/p"
                                          << "/p/$(touch pwned).pro"
                                          << ""
                                          << "$(touch pwned).pro" << QString();
    QTest::newRow("backquote and semicolon") << "/p"
                                             << "/p/`id`;x.pro"
                                             << ""
                                             << "`id`;x.pro" << QString();
    // Blanks in the source folder's own path never reach the line, and the subfolder is kept as a
    // plain value without quotes.
    QTest::newRow("folder with blanks") << "/home/u/my projects"
                                        << "/home/u/my projects/a b/demo.pro"
                                        << "a b"
                                        << "demo.pro" << QString();
    // Outside the source folder there is no folder of the sources to run in.
    QTest::newRow("outside the source folder") << "/p/src"
                                               << "/p/demo.pro"
                                               << ""
                                               << "../demo.pro" << QString();
}

// The line is run by the real shell, with qmake a shell function that prints the
// arguments it receives, one per NUL-ended field.
void TestConfigureBuilder::qmakeLine()
{
    QFETCH(QString, sourceDir);
    QFETCH(QString, projectFile);
    QFETCH(QString, subdir);
    QFETCH(QString, proArgument);
    QFETCH(QString, line);

    BuildSettings settings;
    settings.sourceDir = sourceDir;
    settings.projectFile = projectFile;
    BuilderInstance builder;
    const int module = configureBuilder(builder, settings);
    const QVector<int> ids = builder.getSourceList(module);
    // The record has no sources, so the one id is that of the script, and ids.first() below relies
    // on this.
    QCOMPARE(ids.size(), 1);
    // flatpak-builder runs the script, make and make install in the module's subdir,
    // and looks for the script there.
    QCOMPARE(builder.getModuleSubdir(module), subdir);
    QCOMPARE(builder.getSourceDest(ids.first()), subdir);
    const QString command = builder.getSourceCommands(ids.first());
    if (!line.isEmpty())
        QCOMPARE(command, line);

    // The shell runs in a fresh folder for each row, so any file found there afterwards was made
    // by the line under test.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // printf repeats its format for each argument, and "$@" passes them on unsplit. An argument
    // can never contain a NUL, so the output can be cut apart again without doubt, even where
    // names hold blanks or quotes.
    const TestProcessResult sh = runTestProcess(QStringLiteral("/bin/sh"),
        { QStringLiteral("-c"), QStringLiteral("qmake() { printf '%s\\0' \"$@\"; }; ") + command },
        dir.path(),
        // flatpak-builder's flag variables; each reaches qmake as one word, unevaluated.
        { { QStringLiteral("CPPFLAGS"), QStringLiteral("-DA=1") },
            { QStringLiteral("CFLAGS"), QStringLiteral("-O2") },
            { QStringLiteral("CXXFLAGS"), QStringLiteral("-O2 $(touch pwned)") },
            { QStringLiteral("LDFLAGS"), QStringLiteral("-Wl,-z,now") } });
    QVERIFY2(sh.ran && sh.exitCode == 0, sh.err.constData());
    QList<QByteArray> fields = sh.out.split('\0');
    // Splitting n ended fields gives n + 1 parts. takeLast() also removes the empty one, which
    // would otherwise count as an extra argument in the loop below.
    QCOMPARE(fields.takeLast(), QByteArray()); // after the last NUL
    QStringList args;
    for (const QByteArray &field : fields)
        args << QString::fromUtf8(field);
    // CPPFLAGS and CFLAGS join into one word, "QMAKE_CFLAGS+=-DA=1 -O2". The $(touch pwned) in
    // CXXFLAGS stays as text because a shell does not evaluate the result of an expansion again.
    // The folder rules come from the same function that built the line, so they check the quoting
    // here, not the rules' contents.
    const QStringList expected = QStringList { "-r", "-config", "release", "PREFIX=/app",
        proArgument, "-after", "equals(TEMPLATE, app): target.path = /app/bin",
        "equals(TEMPLATE, lib): target.path = /app/lib",
        QStringLiteral("equals(TEMPLATE, lib):contains(CONFIG, plugin): target.path = /app/bin"),
        QStringLiteral("if(equals(TEMPLATE, app)|equals(TEMPLATE, lib)): INSTALLS *= target"),
        QStringLiteral("equals(TEMPLATE, lib):if(contains(CONFIG, staticlib)|contains(CONFIG, "
                       "static)): INSTALLS -= target") }
        + QmakeInstallRules::systemFolderAssignments()
        + QStringList { "QMAKE_CFLAGS+=-DA=1 -O2", "QMAKE_CXXFLAGS+=-DA=1 -O2 $(touch pwned)",
              "QMAKE_LFLAGS+=-Wl,-z,now" };
    QCOMPARE(args, expected);
    // An empty folder shows that neither the project's name nor the flags got a command to run.
    QVERIFY(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

void TestConfigureBuilder::dependencyModules_data()
{
    QTest::addColumn<BuildSettings::Dependency>("dependency");
    QTest::addColumn<bool>("builddir");
    QTest::addColumn<bool>("noAutogen");
    QTest::addColumn<QStringList>("configOpts");
    QTest::addColumn<QStringList>("buildCommands");
    QTest::addColumn<QString>("sha256");
    QTest::addColumn<QString>("gitReference");

    // The sum is given in upper case and expected in lower case, so the rows also check that
    // conversion.
    const QString sum = QStringLiteral("AB").repeated(32);
    BuildSettings::Dependency cmake;
    cmake.name = QStringLiteral("greet");
    cmake.location = QStringLiteral("/home/u/demo/deps/greet-1.0.tar.gz");
    cmake.sha256 = sum;
    // The quotes are removed and "-DGREETING=a b" stays one word, while $(id) is passed on as
    // plain text.
    cmake.configureOptions = QStringLiteral("-DGREET_TESTS=OFF '-DGREETING=a b' $(id)");
    QTest::newRow("cmake-ninja from a local archive")
        << cmake << true << true
        << QStringList { "-DCMAKE_BUILD_TYPE=Release", "-DGREET_TESTS=OFF", "-DGREETING=a b",
               "$(id)" }
        << QStringList() << sum.toLower() << "";
    // The rows are built by copying an earlier one, so whatever does not fit must be reset: this
    // one is a git source and therefore clears the sum. A change to the cmake row can reach all
    // the others.
    BuildSettings::Dependency meson = cmake;
    meson.buildSystem = QStringLiteral("meson");
    meson.sourceType = BuilderInstance::GitSource;
    meson.location = QStringLiteral("https://example.org/greet.git");
    meson.sha256.clear();
    meson.version = QStringLiteral("v1.0");
    meson.configureOptions = QStringLiteral("-Dtests=false");
    // Unlike the cmake row, no build type is put in front of the typed options. The tag is
    // expected as the git reference.
    QTest::newRow("meson from a tag")
        << meson << true << true << QStringList { "-Dtests=false" } << QStringList() << ""
        << "v1.0";
    BuildSettings::Dependency autotools = meson;
    autotools.buildSystem = QStringLiteral("autotools");
    // Forty hex digits are a full commit id; it takes the same path as the tag above and comes out
    // as the git reference.
    autotools.version = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    autotools.configureOptions = QStringLiteral("--disable-docs");
    // A checkout has no configure script yet: flatpak-builder may make it.
    QTest::newRow("autotools from a commit")
        << autotools << false << false << QStringList { "--disable-docs" } << QStringList() << ""
        << "0123456789abcdef0123456789abcdef01234567";
    // This starts again from the cmake row, so the archive and its sum are back and the git
    // reference is empty.
    BuildSettings::Dependency qmake = cmake;
    qmake.buildSystem = QStringLiteral("qmake");
    qmake.configureOptions = QStringLiteral("CONFIG+=staticlib");
    QTest::newRow("qmake") << qmake << false << true << QStringList { "CONFIG+=staticlib" }
                           << QStringList() << sum.toLower() << "";
    BuildSettings::Dependency simple = cmake;
    simple.buildSystem = QStringLiteral("simple");
    simple.configureOptions.clear();
    // The empty line in the middle is dropped, so three lines give two commands. Unlike configure
    // options, a command is not split into words: its quotes and && stay for the shell that runs
    // it.
    simple.buildCommands
        = QStringLiteral("make PREFIX=/app\n\nmake install 'PREFIX=/app' && rm -rf x");
    // Each line is one command of the manifest's list: the wizard joins none of them.
    QTest::newRow("simple: commands as lines")
        << simple << false << true << QStringList()
        << QStringList { "make PREFIX=/app", "make install 'PREFIX=/app' && rm -rf x" }
        << sum.toLower() << "";
}

// Dependency modules come before the application's, in the record's order, each with its
// build system's settings and its one source.
void TestConfigureBuilder::dependencyModules()
{
    QFETCH(BuildSettings::Dependency, dependency);
    QFETCH(bool, builddir);
    QFETCH(bool, noAutogen);
    QFETCH(QStringList, configOpts);
    QFETCH(QStringList, buildCommands);
    QFETCH(QString, sha256);
    QFETCH(QString, gitReference);

    BuildSettings settings;
    settings.projectFile = QStringLiteral("/home/u/demo/demo.pro");
    settings.sourceDir = QStringLiteral("/home/u/demo");
    settings.moduleName = QStringLiteral("demo");
    settings.sources = { source(BuilderInstance::DirectorySource, QStringLiteral("/home/u/demo")) };
    // This dependency is the same in each row. It leaves its build system at the default and
    // serves to check the order of modules.
    BuildSettings::Dependency second;
    second.name = QStringLiteral("second");
    second.location = QStringLiteral("https://example.org/second.tar.xz");
    second.sha256 = QStringLiteral("cd").repeated(32);
    settings.dependencies = { dependency, second };
    BuilderInstance builder;
    const int app = configureBuilder(builder, settings);
    const QVector<int> modules = builder.getModuleList();
    // Two dependencies and the application make three.
    QCOMPARE(modules.size(), 3);
    // The returned id must be the application's, although the dependencies' modules stand before
    // it.
    QCOMPARE(modules.last(), app);
    QCOMPARE(builder.getModuleName(modules.at(0)), dependency.name);
    QCOMPARE(builder.getModuleName(modules.at(1)), QStringLiteral("second"));
    QCOMPARE(builder.getModuleName(app), QStringLiteral("demo"));

    const int module = modules.first();
    // Rows that set no build system compare against the record's default here.
    QCOMPARE(builder.getModuleBuildsystem(module), dependency.buildSystem);
    QCOMPARE(builder.getModuleBuilddir(module), builddir);
    QCOMPARE(builder.getModuleNoAutogen(module), noAutogen);
    QCOMPARE(builder.getModuleConfigOpts(module), configOpts);
    QCOMPARE(builder.getModuleBuildCommands(module), buildCommands);
    QCOMPARE(builder.getModuleSubdir(module), QString());
    const QVector<int> sources = builder.getSourceList(module);
    QCOMPARE(sources.size(), 1);
    QCOMPARE(builder.getSourceType(sources.first()), dependency.sourceType);
    QCOMPARE(builder.getSourceLocation(sources.first()), dependency.location);
    QCOMPARE(builder.getSourceSha256(sources.first()), sha256);
    QCOMPARE(builder.getSourceGitReference(sources.first()), gitReference);
    // A commit or tag stands in place of a branch, never beside one.
    QCOMPARE(builder.getSourceVersion(sources.first()), QString());
    // The application's module keeps its own sources and script.
    QCOMPARE(sourcesOf(builder, app).first(), settings.sources.first());
}

// The tests need no window, so the program gets a QCoreApplication and runs without a display. The
// moc output is included below because the Q_OBJECT class is defined in this source file, not in a
// header.
QTEST_GUILESS_MAIN(TestConfigureBuilder)
#include "tst_configurebuilder.moc"
